#pragma once
// The six-column poster grid of the personal lists (watch history, favourites): laid out right
// to left (index 0 at the right), rows built lazily as they come into range and destroyed as
// they leave it. The built range reaches at least one row beyond the viewport on both sides, so
// the down arrow always finds the next row's cards to move to.
//
// Sizes are design units: widths scale with the window's width, the grid follows its own box.

#include "ui/focus/focusable_widget.h"
#include "ui/network_image.h"
#include "views/view_style.h"

#include "kit/rx.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {
class ScrollView;
class ScrollController;
}  // namespace ui

class PosterGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kColumns = 6;
    // Builds the cell of one index; the grid sizes and places it.
    using CellBuilder = std::function<QWidget*(int index, QWidget* parent)>;

    explicit PosterGrid(QWidget* parent = nullptr);

    // Gaps in design units (scaled by the window's width).
    void setGaps(double rowGap, double columnGap);
    // Width over height of a cell.
    void setCellAspect(double aspect);
    double cellAspect() const { return aspect_; }
    void setCellBuilder(CellBuilder builder);
    // Keeps the built rows that stay (an appended page keeps the focus where it is).
    void setCount(int count);
    int count() const { return count_; }
    // Every cell anew (the cells' look changed).
    void rebuild();
    void setController(ui::ScrollController* controller);

    ui::ScrollView* view() const { return view_; }
    int rowCount() const { return (count_ + kColumns - 1) / kColumns; }
    // The cell of an index while its row is built, else nullptr.
    QWidget* cell(int index) const;
    QSizeF cellSize() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    double rowExtent(double width) const;
    QWidget* buildRow(int row);
    void updateCacheExtent();

    ui::ScrollView* view_;
    CellBuilder builder_;
    double rowGap_ = 26;
    double columnGap_ = 26;
    double aspect_ = 0.55;
    int count_ = 0;
};

// A card of the grid: a rounded frame (gold border while its index is the focused index) with
// the poster inside, and the title in one line under it.
class PosterGridCard : public ui::FocusableWidget {
    Q_OBJECT
  public:
    struct Look {
        double frameHeight = 380;  // design units (height-scaled)
        double maxFrameWidth = 0;  // 0: the cell's width
        views::ImageFit fit = views::ImageFit::Cover;
    };

    PosterGridCard(int index, ui::FocusNode* node, const kit::Rx<int>& focusedIndex,
                   const QString& thumb, const QString& title, Look look,
                   QWidget* parent = nullptr);

    int index() const { return index_; }
    QString title() const { return title_; }
    bool highlighted() const { return focused_.value() == index_; }
    // The poster is shown, or there is none to load.
    bool posterSettled() const {
        return picture_.hasImage() || !thumb_.startsWith(QLatin1String("http"));
    }
    QRectF frameRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int index_;
    const kit::Rx<int>& focused_;
    QString thumb_;
    QString title_;
    Look look_;
    ui::NetworkImage picture_;
};

// One kind tab of the personal lists: gold with a black label while focused, else a white
// label; under the label a gold bar 100 x 12 while its kind is the selected one and it is not
// focused.
class KindTab : public ui::FocusableWidget {
    Q_OBJECT
  public:
    KindTab(const QString& label, int code, ui::FocusNode* node, const kit::Rx<int>& selectedType,
            QWidget* parent = nullptr);
    QString label() const { return label_; }
    int code() const { return code_; }
    bool barShown() const { return selected_.value() == code_ && !isFocused(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    int code_;
    const kit::Rx<int>& selected_;
};
