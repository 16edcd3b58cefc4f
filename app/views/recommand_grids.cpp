/*
 * Builds fixed-width card grids from item lists, paints their cards, and draws a turning ring for
 * the loading state. A concrete grid hands its numbers to CardGrid, wraps its items in cards with
 * addCard and then calls relayout, which turns cellRect into card geometry and fixes the grid's
 * height. A change of window size runs relayout again. The cards derive frame, picture, badge,
 * band and title from their current size when painted, so a grid's cell ratio and its cards' spec
 * have to fit together.
 */
#include "views/recommand_grids.h"

#include "views/destrip_decoration.h"
#include "views/view_style.h"

#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

using ui::w;

namespace views {

GridCard::GridCard(CommonItemVideo item, GridCardSpec layout, QWidget* parent)
    : CardBase(nullptr, parent), item_(std::move(item)), layout_(layout) {
    setOverlays({false, true, false});
    // The handler keeps its own copy of the id; an item without one still takes the tap but opens
    // nothing.
    setOnTap([vid = item_.vid] {
        if (vid) openMovieDetailPage(*vid);
    });
}

// The box is the spec's width, capped at the cell less 12 for the frame. In the six-column grids a
// cell is (1920 - 180 - 125) / 6 = 269.2 wide, so a 274 box shrinks to 257.2 and the frame just
// fills the cell.
QRectF GridCard::frameBlock() const {
    const double cellW = width();
    const double boxW =
        layout_.box.width() > 0 ? std::min(w(layout_.box.width()), cellW - w(12)) : cellW - w(12);
    const double boxH = w(layout_.box.height());
    const double blockW = boxW + w(12), blockH = boxH + w(12);
    const double total = blockH + w(layout_.gap) + uiLineHeight(layout_.titleSize);
    // Block, gap and title are centred as one group. If they are taller than the card, the clamp
    // keeps the frame's top visible and the overflow falls at the bottom.
    const double top = std::max(0.0, (height() - total) / 2);
    return QRectF((cellW - blockW) / 2, top, blockW, blockH);
}

QRectF GridCard::titleRect() const {
    const QRectF block = frameBlock();
    const double titleTop = block.bottom() + w(layout_.gap);
    const double titleH = uiLineHeight(layout_.titleSize);
    if (layout_.titleRight) return QRectF(block.left(), titleTop, block.width(), titleH);
    return QRectF((width() - w(254)) / 2, titleTop, w(254), titleH);
}

void GridCard::paintCard(QPainter& p) {
    const QRectF block = frameBlock();
    const double blockW = block.width();
    drawFrame(p, block, w(views::kFrameWidth), w(views::kInsetFrameRadius), focusedFlag());
    setOverlayShape(block, w(views::kInsetFrameRadius));
    const double inset = w(views::kFrameInset);
    drawPicture(p, block.adjusted(inset, inset, -inset, -inset), w(views::kCardRadius),
                picture().image(), layout_.fit);
    if (item_.isVip && *item_.isVip == 1) {
        drawVipBadge(p, block.topLeft() + QPointF(w(layout_.badge.x()), w(layout_.badge.y())));
    }
    if (layout_.band) {
        const QRectF r = layout_.bandRect;
        // bandRect's top is a distance up from the block's foot, not down from its head: 4 with a
        // height of 50 covers the strip from 54 to 4 above the foot.
        const QRectF band(block.left() + w(r.left()), block.bottom() - w(r.top()) - w(r.height()),
                          std::min(w(r.width()), blockW), w(r.height()));
        // The clip has to be undone before the title is drawn, since the title lies below the
        // frame and would be clipped away.
        p.save();
        p.setClipRect(band, Qt::IntersectClip);
        paintDecoration(p, band, getDestripDecoration(item_.describe));
        drawLine(p, band, item_.describe.value_or(QString()), 24, Qt::AlignCenter, true);
        p.restore();
    }
    // A title aligned right is cut with an ellipsis; a centred one at its box's edges.
    const Qt::Alignment align =
        layout_.titleRight ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
    drawLine(p, titleRect(), item_.title.value_or(QString()), layout_.titleSize, align,
             layout_.titleRight);
}

CardGrid::CardGrid(GridSpec layout, QString title, QWidget* parent)
    : QWidget(parent), layout_(layout), title_(std::move(title)) {
    // Placement waits for the concrete grid's constructor: here there are no cards yet, and a
    // virtual call would not reach an override of extraHeight or placeExtra.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
}

// The grid becomes the card's Qt parent and so deletes it. The position in cards_ is the cell
// index, and nothing is placed until the caller runs relayout.
void CardGrid::addCard(CardBase* card) {
    card->setParent(this);
    cards_.append(card);
}

// paintEvent steps through the same title and bar distances, so both must change together or the
// bar runs into the first row.
double CardGrid::headerHeight() const {
    if (!layout_.header) return 0;
    return w(layout_.headerTop) + uiLineHeight(34) + w(layout_.barAbove) + w(12) +
           w(layout_.barBelow);
}

// Column 0 sits at the right padding and higher columns step left. In the four-column grid cells
// are (1920 - 78 - 80 - 60) / 4 = 425.5 wide, so index 5 is row 1, column 1, with its right edge
// at 1920 - 80 - 445.5 = 1394.5.
QRectF CardGrid::cellRect(int index) const {
    const double width = w(1920);
    const double inner = width - w(layout_.padLeft) - w(layout_.padRight) -
                         (layout_.columns - 1) * w(layout_.columnGap);
    const double cellW = inner / layout_.columns;
    const double cellH = cellW * layout_.ratioH / layout_.ratioW;
    const int row = index / layout_.columns, col = index % layout_.columns;
    const double right = width - w(layout_.padRight) - col * (cellW + w(layout_.columnGap));
    const double top = w(layout_.topMargin) + headerHeight() + row * (cellH + w(layout_.rowGap));
    return QRectF(right - cellW, top, cellW, cellH);
}

void CardGrid::relayout() {
    for (int i = 0; i < cards_.size(); ++i) {
        const QRectF r = cellRect(i);
        cards_[i]->setGeometry(ui::edgeRect(r.left(), r.top(), r.width(), r.height()));
    }
    double height = w(layout_.topMargin) + headerHeight();
    // The last card lies in the lowest row, so its bottom is the end of the rows; an empty grid
    // keeps just its margin and header.
    if (!cards_.isEmpty()) height = cellRect(int(cards_.size()) - 1).bottom();
    placeExtra(height);
    height += extraHeight();
    setFixedSize(int(std::lround(w(1920))), int(std::lround(height)));
    update();
}

void CardGrid::paintEvent(QPaintEvent*) {
    if (!layout_.header) return;
    QPainter p(this);
    const double right = w(1920) - w(layout_.headerPadRight);
    double y = w(layout_.topMargin) + w(layout_.headerTop);
    const double th = uiLineHeight(34);
    drawLine(p, QRectF(0, y, right, th), title_, 34, Qt::AlignRight | Qt::AlignVCenter, false);
    y += th + w(layout_.barAbove);
    drawBar(p, QRectF(right - w(layout_.barWidth), y, w(layout_.barWidth), w(12)), w(6));
}

}  // namespace views

using views::GridCardSpec;
using views::ImageFit;

Recommand4GridItem::Recommand4GridItem(CommonItemVideo item, QWidget* parent)
    : GridCard(std::move(item),
               GridCardSpec{QSizeF(0, 255), ImageFit::Fill, QPointF(7, 7), false, {}, 15, 34, true},
               parent) {
    // The wide cards keep their press highlight; the poster cards draw none.
    setOverlays({false, true, true});
    picture().load(this->item().thumb.value_or(QString()), w(410), ui::NetworkImage::Fit::Width);
}

Recommand6GridItem::Recommand6GridItem(CommonItemVideo item, QWidget* parent)
    : GridCard(std::move(item),
               GridCardSpec{QSizeF(274, 380), ImageFit::Cover, QPointF(5, 5), true,
                            QRectF(6, 4, 257, 50), 20, 28, false},
               parent) {
    picture().load(this->item().thumb.value_or(QString()), w(274), ui::NetworkImage::Fit::Width);
}

MyItem::MyItem(CommonItemVideo item, bool music, QWidget* parent)
    : GridCard(std::move(item),
               GridCardSpec{QSizeF(274, music ? 165 : 370), ImageFit::Cover, QPointF(5, 5), true,
                            QRectF(7, 6, 256, 50), 20, 28, false},
               parent) {
    // The load fit follows the item's own type, whereas the box height follows the music flag.
    const bool mtv = this->item().itemType.value_or(QString()) == QLatin1String("mtv");
    picture().load(this->item().thumb.value_or(QString()), w(274),
                   mtv ? ui::NetworkImage::Fit::Height : ui::NetworkImage::Fit::Width);
}

Recommand4Grid::Recommand4Grid(std::vector<CommonItemVideo> data, std::optional<QString> title,
                               QWidget* parent)
    : CardGrid({30, true, 95, 25, 100, 10, 30, 4, 20, 5, 415, 319, 78, 80},
               title.value_or(QString()), parent) {
    for (auto& item : data) addCard(new Recommand4GridItem(std::move(item)));
    relayout();
}

namespace {
// 8 units per UTF-16 unit of the title: 10 of them give a bar of 80, no title gives 0.
double barFor(const std::optional<QString>& title) {
    return title ? title->size() * 8.0 : 0.0;
}
}  // namespace

Recommand6Grid::Recommand6Grid(std::optional<QString> title, std::vector<CommonItemVideo> data,
                               QWidget* parent)
    : CardGrid({30, title && !title->isEmpty(), 100, 0, barFor(title), 10, 20, 6, 25, 0, 87, 152,
                90, 90},
               title.value_or(QString()), parent) {
    for (auto& item : data) addCard(new Recommand6GridItem(std::move(item)));
    relayout();
}

void Recommand6Grid::append(std::vector<CommonItemVideo> more) {
    if (more.empty()) return;
    for (auto& item : more) {
        auto* card = new Recommand6GridItem(std::move(item));
        addCard(card);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
    }
    relayout();
}

// Repeats the constructor's margin, padding, gap and ratio, so those numbers must change together.
// Adding 5 before the integer division rounds up: 13 cards give 18 / 6 = 3 rows, hence 30 + 3 *
// 269.2 * 152 / 87, about 1441.
double Recommand6Grid::untitledHeight(int count) {
    const double top = w(30);
    if (count <= 0) return top;
    const double cellW = (w(1920) - 2 * w(90) - 5 * w(25)) / 6;
    const double rows = (count + 5) / 6;
    return top + rows * cellW * 152 / 87;
}

// firstRow alone decides on the header, so a first row without a title keeps the header's space
// with a bar of width 0. Absent data gives a grid with no cards.
Recommand6GridLoadMore::Recommand6GridLoadMore(std::optional<QString> title,
                                               std::optional<std::vector<CommonItemVideo>> data,
                                               bool firstRow, bool music, QWidget* parent)
    : CardGrid({10, firstRow, 100, 40, barFor(title), 10, 30, 6, 25, 0, music ? 261.0 : 87.0,
                music ? 230.0 : 142.0, 90, 90},
               title.value_or(QString()), parent) {
    if (data) {
        for (auto& item : *data) addCard(new MyItem(std::move(item), music));
    }
    relayout();
}

HomeLoading::HomeLoading(QWidget* parent) : QWidget(parent) {
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(1400);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    auto size = [this] { setFixedSize(int(std::lround(w(1920))), int(std::lround(ui::h(800)))); };
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, size);
    size();
}

// Each turn of the ring is a timer tick and a paint every few milliseconds: it turns only while
// it can be seen, not while a page covers home or before its row is shown.
void HomeLoading::showEvent(QShowEvent*) {
    spin_->start();
}

void HomeLoading::hideEvent(QHideEvent*) {
    spin_->stop();
}

void HomeLoading::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = w(150);
    const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2),
                     QSizeF(side, side));
    const QRectF ring = box.adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor::fromRgba(views::kAccentBlue), 2));
    p.drawEllipse(ring);
    const double t = spin_->currentValue().toDouble();
    p.setPen(QPen(QColor::fromRgba(views::kSpinnerRed), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock, so the
    // negated start turns the arc clockwise: at t = 0.25 it starts at -1440, which is six o'clock.
    p.drawArc(ring, int(-t * 360 * 16), int(100 * 16));
}
