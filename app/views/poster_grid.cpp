/*
 * Turns a count of cards into the items of a vertical scroll list and paints the cards and kind
 * tabs that go in it. The list asks for items by index: item 0 is the header when one is set, and
 * the others are Row widgets, which call the page's cell builder for their own slice of indices
 * and place the cells from the right edge. Row heights come from rowExtent, so a change of gap,
 * aspect or count has to invalidate the extents. Cards and tabs listen to a shared observable
 * value and repaint when it changes.
 */
#include "views/poster_grid.h"

#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <vector>

// The cells of one grid row, placed right to left.
class PosterGrid::Row : public QWidget {
  public:
    // Only makes the cells; their geometry waits for the row's first resize, as the list sizes the
    // row.
    Row(int row, PosterGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid), row_(row) {
        setFocusPolicy(Qt::NoFocus);
        build();
    }
    QWidget* cell(int column) const {
        return column >= 0 && column < int(cells_.size()) ? cells_[size_t(column)] : nullptr;
    }

    // With a key the row is remade whole when its keys differ; without one it only gains cells. At
    // 6 columns, row 1 of 8 cards holds 6 and 7; when the count becomes 15 the loop adds 8 to 11
    // and leaves the first two, with their focus, alone.
    void sync() {
        if (grid_->key_) {
            if (keys() != keys_ || cells_.empty()) {
                for (auto& cell : cells_) {
                    if (!cell) continue;
                    // Hidden at once so old and new cells never show together, but deleted later,
                    // since the refresh may have been started from a handler of that very cell.
                    cell->hide();
                    cell->deleteLater();
                }
                cells_.clear();
                build();
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                for (auto& cell : cells_)
                    if (cell) cell->show();
            }
        } else {
            for (int i = int(cells_.size()); i < shown(); ++i) {
                QWidget* cell = make(first() + i);
                cells_.push_back(cell);
                if (cell) cell->show();
            }
        }
        relayout();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

  private:
    int first() const { return row_ * grid_->columns(); }
    // The last row may be short: 8 cards in 6 columns give row 1 two cells. A row past the count
    // gets 0 instead of a negative number.
    int shown() const { return std::max(0, std::min(grid_->columns(), grid_->count_ - first())); }
    QWidget* make(int index) { return grid_->builder_ ? grid_->builder_(index, this) : nullptr; }
    std::vector<QVariant> keys() const {
        std::vector<QVariant> out;
        for (int i = 0; i < shown(); ++i) out.push_back(grid_->key_(first() + i));
        return out;
    }
    // A null from the builder is stored too, so that positions in cells_ keep matching columns.
    // The keys are taken here for the next sync to compare with.
    void build() {
        for (int i = 0; i < shown(); ++i) cells_.push_back(make(first() + i));
        if (grid_->key_) keys_ = keys();
    }

    void relayout() {
        const Layout& layout = grid_->layout_;
        const int columns = layout.columns;
        const QSizeF size = grid_->cellSize();
        for (int i = 0; i < int(cells_.size()); ++i) {
            QWidget* cell = cells_[size_t(i)];
            if (!cell) continue;
            // Column 0 stands at the right edge; edges are rounded, not sizes.
            if (layout.fit == CellFit::Aspect) {
                // The cell width is fixed by cellSize and the gap takes what is left of the row's
                // real width, so the last column ends at the left edge. A 1000 pixel row with six
                // 150 pixel cells gets gaps of 100 / 5 = 20, and column 1 has its right edge at
                // 830. One column has no gap to divide by.
                const double gap =
                    columns > 1 ? (width() - size.width() * columns) / (columns - 1) : 0.0;
                const double right = width() - i * (size.width() + gap);
                const int l = ui::Screen::edge(right - size.width());
                const int r = ui::Screen::edge(right);
                cell->setGeometry(l, 0, r - l, ui::Screen::edge(size.height()));
                continue;
            }
            const double gap = ui::w(layout.columnGap);
            // Here the gap is fixed and the cells share the rest, the reverse of the Aspect case.
            const double cellW = (width() - (columns - 1) * gap) / columns;
            const double right = width() - i * (cellW + gap);
            if (layout.fit == CellFit::Row) {
                cell->setGeometry(ui::edgeRect(right - cellW, 0, cellW, height()));
            } else {
                const double cardW = ui::w(layout.cardSize.width());
                const double cardH = ui::w(layout.cardSize.height());
                // The cell's left edge plus half the spare width; a card wider than its cell
                // overhangs equally on both sides.
                const double left = right - cellW + (cellW - cardW) / 2;
                cell->setGeometry(ui::edgeRect(left, (size.height() - cardH) / 2, cardW, cardH));
            }
        }
    }

    PosterGrid* grid_;
    int row_;
    // Guarded pointers: a cell destroyed elsewhere reads as null, and the loops skip it.
    std::vector<QPointer<QWidget>> cells_;
    std::vector<QVariant> keys_;
};

PosterGrid::PosterGrid(QWidget* parent) : PosterGrid(Layout{}, parent) {}

PosterGrid::PosterGrid(const Layout& layout, QWidget* parent)
    : ui::ScrollView(ui::AxisDirection::Down, parent), layout_(layout) {
    // The lists lie on their page's flat colour: filled with it (the window colour of the
    // palette the page hands down), the list is opaque and scrolls by copying its pixels.
    setAutoFillBackground(true);
    setItemBuilder(
        [this](int index, double cross) {
            // A header without an extent function gets no height. The build callback needs no such
            // check, because firstRow is 1 only while headerBuild_ is set.
            if (index < firstRow()) return headerExtent_ ? headerExtent_(index, cross) : 0.0;
            return rowExtent(cross);
        },
        [this](int index) -> QWidget* {
            if (index < firstRow()) return headerBuild_(index);
            return buildRow(index - firstRow());
        });
}

// When the row gap is list spacing rather than part of the row, the new value reaches the list
// only through applyScale.
void PosterGrid::setGaps(double rowGap, double columnGap) {
    layout_.rowGap = rowGap;
    layout_.columnGap = columnGap;
    invalidateExtents();
}

void PosterGrid::setCellAspect(double aspect) {
    // An equal number is still a change while an aspect function is set, since the function takes
    // precedence and has to be dropped.
    if (aspect == layout_.aspect && !aspectFn_) return;
    aspectFn_ = nullptr;
    layout_.aspect = aspect;
    updateCacheExtent();
    invalidateExtents();
    rebuildItems();
}

void PosterGrid::setCellAspect(std::function<double()> aspect) {
    aspectFn_ = std::move(aspect);
    invalidateExtents();
}

void PosterGrid::setCellBuilder(CellBuilder builder) {
    builder_ = std::move(builder);
}

void PosterGrid::setHeader(ExtentFn extent, BuildFn build) {
    headerExtent_ = std::move(extent);
    headerBuild_ = std::move(build);
    invalidateExtents();
}

void PosterGrid::applyScale() {
    const QMarginsF& m = layout_.padding;
    setPadding(QMarginsF(ui::w(m.left()), ui::w(m.top()), ui::w(m.right()), ui::w(m.bottom())));
    // A gap counted in rowExtent must not be added again as spacing.
    setSpacing(layout_.gapInRow ? 0.0 : ui::w(layout_.rowGap));
}

void PosterGrid::setCount(int count) {
    count_ = count;
    setItemCount(firstRow() + rowCount());
    // The last row may have grown by cells.
    invalidateExtents();
}

void PosterGrid::rebuild() {
    setItemCount(firstRow() + rowCount());
    rebuildItems();
}

void PosterGrid::refresh(int count, const std::function<void()>& afterCount) {
    count_ = count;
    const int items = firstRow() + rowCount();
    // Rows that are not built have no widget, so the cast gives null and they are passed over;
    // they read the new count when they are built.
    auto syncRows = [this](int end) {
        for (int i = firstRow(); i < end; ++i)
            if (auto* row = dynamic_cast<Row*>(itemWidget(i))) row->sync();
    };
    if (key_) {
        setItemCount(items);
        if (afterCount) afterCount();
        syncRows(items);
        invalidateExtents();
    } else {
        // Only rows present both before and after the change are synced; added ones are built
        // complete, and those about to go get no new cells.
        syncRows(std::min(itemCount(), items));
        setItemCount(items);
        if (afterCount) afterCount();
    }
}

// With a header and 6 columns, index 8 is column 2 of row 1, which is list item 2.
QWidget* PosterGrid::cell(int index) const {
    if (index < 0) return nullptr;
    auto* row = dynamic_cast<Row*>(itemWidget(firstRow() + index / columns()));
    return row ? row->cell(index % columns()) : nullptr;
}

// The gaps come off first: 1330 pixels with six columns and 26 pixel gaps leave 1200, or 200 a
// cell. A width smaller than the gaps gives 0.
double PosterGrid::cellWidth(double width) const {
    const double gap = ui::w(layout_.columnGap);
    return std::max(0.0, (width - gap * (columns() - 1)) / columns());
}

QSizeF PosterGrid::cellSize() const {
    const double width = cellWidth(this->width() - padding().left() - padding().right());
    const double aspect = cellAspect();
    // An aspect of 0 or less means a square cell and also avoids the division; 200 wide at 0.5 is
    // 400 high.
    return {width, aspect > 0 ? width / aspect : width};
}

double PosterGrid::rowExtent(double width) const {
    // The fixed measure includes the padding, so that is taken off before the columns are divided.
    // It replaces the width passed in.
    if (layout_.measureWidth > 0) {
        const QMarginsF& m = layout_.padding;
        width = ui::w(layout_.measureWidth) - (ui::w(m.left()) + ui::w(m.right()));
    }
    const double cellW = cellWidth(width);
    const double aspect = cellAspect();
    const double cellH = aspect > 0 ? cellW / aspect : cellW;
    return layout_.gapInRow ? cellH + ui::w(layout_.rowGap) : cellH;
}

QWidget* PosterGrid::buildRow(int row) {
    return new Row(row, this, contentWidget());
}

void PosterGrid::updateCacheExtent() {
    // One whole row beyond each edge at the least.
    if (layout_.cacheRows) setCacheExtent(std::max(250.0, rowExtent(width()) * 1.25));
}

void PosterGrid::resizeEvent(QResizeEvent* event) {
    ui::ScrollView::resizeEvent(event);
    updateCacheExtent();
}

// ---- PosterGridCard ----

namespace {
// The title: one line this far under the frame.
constexpr double kTitleGap = 6;
constexpr double kTitleSize = 34;
}  // namespace

PosterGridCard::PosterGridCard(int index, ui::FocusNode* node, const kit::Rx<int>& focusedIndex,
                               const QString& thumb, const QString& title, Look look,
                               QWidget* parent)
    : ui::FocusableWidget(node, parent),
      index_(index),
      focused_(focusedIndex),
      thumb_(thumb),
      title_(title),
      look_(look) {
    // Every card hears each focus move, but one whose highlight stays the same has an unchanged
    // cache key. The value is held by reference and must outlive the card.
    focused_.listen(this, [this] { update(); });
    connect(&picture_, &ui::NetworkImage::ready, this, [this] {
        // The picture is not part of the cache key, so without this the pixels drawn before it
        // arrived would stay.
        cache_.invalidate();
        update();
    });
}

// The width follows the window's width scale and the height its height scale. A 200 pixel frame in
// a 300 pixel card starts at x = 50.
QRectF PosterGridCard::frameRect() const {
    double w = width();
    if (look_.maxFrameWidth > 0) w = std::min(w, ui::w(look_.maxFrameWidth));
    const double h = std::min(double(height()), ui::h(look_.frameHeight));
    return QRectF((width() - w) / 2, 0, w, h);
}

QRectF PosterGridCard::titleRect() const {
    const double top = frameRect().bottom() + ui::w(kTitleGap);
    return QRectF(0, top, width(), views::uiLineHeight(kTitleSize));
}

void PosterGridCard::resizeEvent(QResizeEvent*) {
    // The load waits for a real width, which it passes on as the target size. Other strings are
    // never loaded, and posterSettled counts them as settled.
    if (thumb_.startsWith(QLatin1String("http")) && width() > 0)
        picture_.load(thumb_, frameRect().width(), ui::NetworkImage::Fit::Width);
}

void PosterGridCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the frame's colour changes with the focus; the window's scale sizes everything.
    cache_.paint(p, this, {highlighted() ? 1.0 : 0.0, ui::w(1000), ui::h(1000)},
                 [this](QPainter& cp) { paintCard(cp); });
}

void PosterGridCard::paintCard(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = frameRect();
    const double border = ui::w(3);
    const double radius = ui::w(20);
    // The picture sits inside the border, and its radius shrinks by the same amount, 20 - 3 = 17
    // units, to keep the corners concentric.
    if (picture_.hasImage())
        views::drawPicture(p, frame.adjusted(border, border, -border, -border), radius - border,
                           picture_.image(), look_.fit);
    views::drawFrame(p, frame, border, radius, highlighted());
    // The line at the top of what is left below the frame.
    const double top = titleRect().top();
    views::drawLine(p, QRectF(0, top, width(), height() - top), title_, kTitleSize,
                    Qt::AlignHCenter | Qt::AlignTop);
}

// ---- KindTab ----

KindTab::KindTab(const QString& label, int code, ui::FocusNode* node,
                 const kit::Rx<int>& selectedType, QWidget* parent)
    : ui::FocusableWidget(node, parent), label_(label), code_(code), selected_(selectedType) {
    selected_.listen(this, [this] { update(); });
}

// At least the 100 unit bar plus 24. Below the label box come 20 units: a gap of 4, the bar's 12
// and 4 spare, matching paintEvent.
QSize KindTab::sizeHint() const {
    const QFontMetricsF fm(views::uiFont(34));
    const double w = std::max(fm.horizontalAdvance(label_) + ui::w(48), ui::w(100) + ui::w(24));
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() + ui::w(16) + ui::w(12) + ui::w(8))));
}

void KindTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(views::uiFont(34));
    const QRectF labelBox(0, 0, width(), fm.height() + ui::w(16));
    if (isFocused()) {
        QPainterPath path;
        path.addRoundedRect(labelBox, ui::w(8), ui::w(8));
        p.fillPath(path, QColor::fromRgba(views::kGold));
    }
    p.setFont(views::uiFont(34));
    p.setPen(isFocused() ? Qt::black : Qt::white);
    p.drawText(labelBox, Qt::AlignCenter, label_);
    if (barShown()) {
        const QRectF bar((width() - ui::w(100)) / 2, labelBox.bottom() + ui::w(4), ui::w(100),
                         ui::w(12));
        views::drawBar(p, bar, bar.height() / 2);
    }
}
