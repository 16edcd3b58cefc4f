#pragma once
// The four entry buttons of the recommend tab, left to right: all categories, the hot list, the
// stars, the albums. Each is a gradient face with an icon and a text, drawn at 0.99 at rest and
// 1.05 while its focus entry is 1.

#include "views/my_focus_node.h"
#include "views/row_button.h"
#include "views/view_style.h"

#include <QMap>
#include <array>
#include <functional>

class Recommand4Button : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kRestScale = 0.99;
    static constexpr double kFocusedScale = views::kFocusedScale;
    // Below its 170 high box the row keeps room for the bottom of a focused face, which the
    // 1.05 scale carries past the box.
    static constexpr double kOverhang = 5;

    struct Entry {
        const char* text;  // the translation key
        char32_t icon;     // code point in "IconFont"
        QRgb from, to;     // the gradient, left to right
    };
    static const std::array<Entry, 4>& entries();

    explicit Recommand4Button(QWidget* parent = nullptr);

    QList<views::RowButton*> buttons() const { return buttons_; }
    MyFocusNode* focusNode(int index) const { return nodes_[size_t(index)]; }
    // Translated button text to 1 (focused, or selected) or 0.
    const QMap<QString, int>& focusMap() const { return focusMap_; }
    // Reads the focus map again, as a rebuild of the row does.
    void rebuild();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void relayout();
    std::array<MyFocusNode*, 4> nodes_{};
    QList<views::RowButton*> buttons_;
    QStringList texts_;
    QMap<QString, int> focusMap_;
};
