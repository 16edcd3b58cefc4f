#pragma once
// The row of coloured category buttons of the film and series tabs. Buttons stand left to right
// in list order, the free space shared between neighbours; a focused button is framed in gold
// and drawn at 1.05. Selecting one opens the category page with that category preset, 200 ms
// later.

#include "views/my_focus_node.h"
#include "views/row_button.h"
#include "views/view_style.h"

#include "models/home_feed_items.h"

#include <QHash>
#include <QMap>
#include <vector>

class Opera6Button : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSelectDelayMs = 200;
    static constexpr double kFocusedScale = views::kFocusedScale;

    // colour: the buttons' fill (ARGB); type: 1 films, 2 series.
    Opera6Button(std::vector<Cattur> data, QRgb colour, int type, QWidget* parent = nullptr);

    const std::vector<Cattur>& data() const { return data_; }
    QList<views::RowButton*> buttons() const { return buttons_; }
    MyFocusNode* focusNode(int index) const { return nodes_.value(index); }
    // Button title to 1 (focused) or 0; buttons with one title share their entry.
    const QMap<QString, int>& focusMap() const { return focusMap_; }

    // What a selection does once its delay has passed: reset the category filters, preset the
    // item's category (or city) and the row's type, open the category page.
    static void applySelection(const Cattur& item, int type);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void relayout();
    void refreshLooks();
    std::vector<Cattur> data_;
    QRgb colour_;
    int type_;
    QHash<int, MyFocusNode*> nodes_;
    QList<views::RowButton*> buttons_;
    QMap<QString, int> focusMap_;
};
