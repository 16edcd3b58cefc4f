#pragma once
// The card grid of the list pages: a vertical list whose rows each hold up to `columns` cards,
// laid out right to left (index 0 at the right), rows built lazily as they come into range and
// destroyed as they leave it. What differs between the pages is a setting, not a branch:
//  - columns, the gaps and the cell's aspect (width over height), in design units;
//  - the width the rows are measured at: the view's own, or a fixed design width (the pages
//    whose rows keep their height while the view's width is rounded);
//  - whether the row gap is part of the row above it (so the built range counts it) or spacing
//    between rows;
//  - where a card stands in its cell: the cell's width at the aspect's height, the whole row's
//    height, or a card of a fixed size centred in the cell;
//  - the card factory, and how a refresh treats the built rows: rebuilt anew, kept by index (a
//    short last row gains the cards of an appended page, so the focus on it stays), or kept while
//    the keys of its cards hold (a row is made anew only when what it shows changed);
//  - an optional header item above the rows (the category page's filter block), which scrolls
//    with them.
// By default the grid is the six-column grid of the personal lists, its built range reaching at
// least one row beyond the viewport on both sides, so the down arrow always finds the next row's
// cards to move to.
//
// Sizes are design units: widths scale with the window's width, the grid follows its own box.

#include "ui/focus/focusable_widget.h"
#include "ui/network_image.h"
#include "ui/paint_cache.h"
#include "ui/scroll/scroll_view.h"
#include "views/titled_card.h"
#include "views/view_style.h"

#include "kit/rx.h"

#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QVariant>
#include <QWidget>
#include <functional>

class PosterGrid : public ui::ScrollView {
    Q_OBJECT
  public:
    static constexpr int kColumns = 6;
    // Builds the cell of one index; the grid sizes and places it.
    using CellBuilder = std::function<QWidget*(int index, QWidget* parent)>;
    // What the cell of an index shows; a built row keeps its cards while their keys hold.
    using CellKey = std::function<QVariant(int index)>;

    enum class CellFit {
        Aspect,  // the column's width, as high as the aspect gives, at the row's top
        Row,     // the column's width and the row's whole height
        Card,    // a card of cardSize centred in the cell of the aspect's height
    };

    struct Layout {
        int columns = kColumns;
        double rowGap = 26;     // design units
        double columnGap = 26;  // design units
        // The row gap belongs to the row above it; else it is the list's spacing between rows.
        bool gapInRow = true;
        double aspect = 0.55;
        // Design units; > 0: rows are measured at this width (less the padding) instead of the
        // view's own.
        double measureWidth = 0;
        QMarginsF padding;  // design units
        CellFit fit = CellFit::Aspect;
        QSizeF cardSize;  // design units, for CellFit::Card
        // The built range reaches a row and a quarter (at least 250) beyond the viewport; false:
        // the cache extent is the page's to set.
        bool cacheRows = true;

        // The list pages' grid: cards as high as their rows, the row gap between the rows, rows
        // measured at a design width, the cache extent the page's own.
        static Layout filledRows(int columns, double columnGap, double rowGap, double measureWidth,
                                 double aspect = 0) {
            Layout layout;
            layout.columns = columns;
            layout.columnGap = columnGap;
            layout.rowGap = rowGap;
            layout.gapInRow = false;
            layout.measureWidth = measureWidth;
            layout.aspect = aspect;
            layout.fit = CellFit::Row;
            layout.cacheRows = false;
            return layout;
        }
    };

    explicit PosterGrid(QWidget* parent = nullptr);
    PosterGrid(const Layout& layout, QWidget* parent = nullptr);

    const Layout& layout() const { return layout_; }
    int columns() const { return layout_.columns; }
    // Gaps in design units (scaled by the window's width).
    void setGaps(double rowGap, double columnGap);
    // Width over height of a cell; a change builds every row anew.
    void setCellAspect(double aspect);
    // Width over height read each time the rows are measured (it follows the page's kind).
    void setCellAspect(std::function<double()> aspect);
    double cellAspect() const { return aspectFn_ ? aspectFn_() : layout_.aspect; }
    void setCellBuilder(CellBuilder builder);
    void setCellKey(CellKey key) { key_ = std::move(key); }
    // A first item above the rows, which scrolls with them; it is there from the next count.
    void setHeader(ExtentFn extent, BuildFn build);
    QWidget* header() const { return headerBuild_ ? itemWidget(0) : nullptr; }
    // The padding and the spacing at the window's scale now; the page calls it where it lays
    // out the grid.
    void applyScale();

    // Keeps the built rows that stay (an appended page keeps the focus where it is).
    void setCount(int count);
    int count() const { return count_; }
    // Every cell anew (the cells' look changed).
    void rebuild();
    void rebuild(int count) {
        count_ = count;
        rebuild();
    }
    // The built rows brought up to date with a new count. Without a cell key a row keeps its
    // cards by index and a short last row gains the added ones (before the count changes);
    // with one, the rows that leave go first (no card is made for a row about to go), then
    // afterCount runs and each built row is made anew where the keys of its cards changed.
    void refresh(int count, const std::function<void()>& afterCount = {});

    ui::ScrollView* view() const { return const_cast<PosterGrid*>(this); }
    int rowCount() const { return (count_ + columns() - 1) / columns(); }
    // The cell of an index while its row is built, else nullptr.
    QWidget* cell(int index) const;
    QSizeF cellSize() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Row;
    int firstRow() const { return headerBuild_ ? 1 : 0; }
    double cellWidth(double width) const;
    double rowExtent(double width) const;
    QWidget* buildRow(int row);
    void updateCacheExtent();

    Layout layout_;
    std::function<double()> aspectFn_;
    CellBuilder builder_;
    CellKey key_;
    ExtentFn headerExtent_;
    BuildFn headerBuild_;
    int count_ = 0;
};

// A card of the grid: a rounded frame (gold border while its index is the focused index) with
// the poster inside, and the title in one line under it. Its drawing is kept as pixels while its
// look holds, so a focus move draws again only the two cards whose frame changed.
class PosterGridCard : public ui::FocusableWidget, public views::TitledCard {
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
    // One line under the frame.
    QRectF titleRect() const override;
    const ui::PaintCache& paintCache() const { return cache_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void paintCard(QPainter& p);

    int index_;
    const kit::Rx<int>& focused_;
    QString thumb_;
    QString title_;
    Look look_;
    ui::NetworkImage picture_;
    ui::PaintCache cache_;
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
    bool chosen() const { return selected_.value() == code_; }
    bool barShown() const { return chosen() && !isFocused(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    int code_;
    const kit::Rx<int>& selected_;
};
