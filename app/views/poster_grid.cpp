#include "views/poster_grid.h"

#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

// The cells of one grid row, placed right to left.
class PosterGridRow : public QWidget {
  public:
    PosterGridRow(int first, int count, PosterGrid* grid, const PosterGrid::CellBuilder& build,
            QWidget* parent)
        : QWidget(parent), grid_(grid) {
        setFocusPolicy(Qt::NoFocus);
        for (int i = 0; i < count; ++i) cells_.push_back(build(first + i, this));
    }
    QWidget* cell(int column) const {
        return column >= 0 && column < int(cells_.size()) ? cells_[size_t(column)] : nullptr;
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const QSizeF size = grid_->cellSize();
        const double gap =
            (width() - size.width() * PosterGrid::kColumns) / (PosterGrid::kColumns - 1);
        for (int i = 0; i < int(cells_.size()); ++i) {
            if (!cells_[size_t(i)]) continue;
            // Column 0 stands at the right edge; edges are rounded, not sizes.
            const double right = width() - i * (size.width() + gap);
            const int l = ui::Screen::edge(right - size.width());
            const int r = ui::Screen::edge(right);
            cells_[size_t(i)]->setGeometry(l, 0, r - l, ui::Screen::edge(size.height()));
        }
    }

  private:
    PosterGrid* grid_;
    std::vector<QPointer<QWidget>> cells_;
};

}  // namespace

PosterGrid::PosterGrid(QWidget* parent)
    : QWidget(parent), view_(new ui::ScrollView(ui::AxisDirection::Down, this)) {
    setFocusPolicy(Qt::NoFocus);
    view_->setItemBuilder([this](int, double cross) { return rowExtent(cross); },
                          [this](int row) { return buildRow(row); });
}

void PosterGrid::setGaps(double rowGap, double columnGap) {
    rowGap_ = rowGap;
    columnGap_ = columnGap;
    view_->invalidateExtents();
}

void PosterGrid::setCellAspect(double aspect) {
    if (aspect == aspect_) return;
    aspect_ = aspect;
    updateCacheExtent();
    view_->invalidateExtents();
    view_->rebuildItems();
}

void PosterGrid::setCellBuilder(CellBuilder builder) {
    builder_ = std::move(builder);
}

void PosterGrid::setCount(int count) {
    count_ = count;
    view_->setItemCount(rowCount());
    // The last row may have grown by cells.
    view_->invalidateExtents();
}

void PosterGrid::rebuild() {
    view_->setItemCount(rowCount());
    view_->rebuildItems();
}

void PosterGrid::setController(ui::ScrollController* controller) {
    view_->setController(controller);
}

QWidget* PosterGrid::cell(int index) const {
    auto* row = dynamic_cast<PosterGridRow*>(view_->itemWidget(index / kColumns));
    return row ? row->cell(index % kColumns) : nullptr;
}

QSizeF PosterGrid::cellSize() const {
    const double gap = ui::w(columnGap_);
    const double width = std::max(0.0, (view_->width() - gap * (kColumns - 1)) / kColumns);
    return {width, aspect_ > 0 ? width / aspect_ : width};
}

double PosterGrid::rowExtent(double width) const {
    const double gap = ui::w(columnGap_);
    const double cellWidth = std::max(0.0, (width - gap * (kColumns - 1)) / kColumns);
    return (aspect_ > 0 ? cellWidth / aspect_ : cellWidth) + ui::w(rowGap_);
}

QWidget* PosterGrid::buildRow(int row) {
    const int first = row * kColumns;
    const int n = std::min(kColumns, count_ - first);
    return new PosterGridRow(first, std::max(0, n), this, builder_, view_->contentWidget());
}

void PosterGrid::updateCacheExtent() {
    // One whole row beyond each edge at the least.
    view_->setCacheExtent(std::max(250.0, rowExtent(view_->width()) * 1.25));
}

void PosterGrid::resizeEvent(QResizeEvent*) {
    view_->setGeometry(rect());
    updateCacheExtent();
}

// ---- PosterGridCard ----

PosterGridCard::PosterGridCard(int index, ui::FocusNode* node, const kit::Rx<int>& focusedIndex,
                               const QString& thumb, const QString& title, Look look,
                               QWidget* parent)
    : ui::FocusableWidget(node, parent),
      index_(index),
      focused_(focusedIndex),
      thumb_(thumb),
      title_(title),
      look_(look) {
    focused_.listen(this, [this] { update(); });
    connect(&picture_, &ui::NetworkImage::ready, this, [this] { update(); });
}

QRectF PosterGridCard::frameRect() const {
    double w = width();
    if (look_.maxFrameWidth > 0) w = std::min(w, ui::w(look_.maxFrameWidth));
    const double h = std::min(double(height()), ui::h(look_.frameHeight));
    return QRectF((width() - w) / 2, 0, w, h);
}

void PosterGridCard::resizeEvent(QResizeEvent*) {
    if (thumb_.startsWith(QLatin1String("http")) && width() > 0)
        picture_.load(thumb_, frameRect().width(), ui::NetworkImage::Fit::Width);
}

void PosterGridCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = frameRect();
    const double border = ui::w(3);
    const double radius = ui::w(20);
    if (picture_.hasImage())
        views::drawPicture(p, frame.adjusted(border, border, -border, -border), radius - border,
                           picture_.image(), look_.fit);
    views::drawFrame(p, frame, border, radius, highlighted());
    const QRectF titleBox(0, frame.bottom() + ui::w(6), width(),
                          height() - frame.bottom() - ui::w(6));
    views::drawLine(p, titleBox, title_, 34, Qt::AlignHCenter | Qt::AlignTop);
}

// ---- KindTab ----

KindTab::KindTab(const QString& label, int code, ui::FocusNode* node,
                 const kit::Rx<int>& selectedType, QWidget* parent)
    : ui::FocusableWidget(node, parent), label_(label), code_(code), selected_(selectedType) {
    selected_.listen(this, [this] { update(); });
}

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
