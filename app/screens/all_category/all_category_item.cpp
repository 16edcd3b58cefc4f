/*
 * Draws one result card and reacts to its focus. A focus change may switch the filter rows at
 * once; after a short delay it flips the focus flag and runs the scale, whose callback repaints
 * the card. The card is painted through a cache, which paintAhead can fill outside a paint event
 * while the card rests. All rectangles are computed unscaled, and the scale is applied to the
 * painter around the cell's centre.
 */
#include "screens/all_category/all_category_item.h"

#include "tools/nav_utils.h"
#include "views/destrip_decoration.h"
#include "views/view_style.h"

#include "kit/time.h"
#include "ui/focus/focus_types.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>

using ui::w;

namespace {
constexpr double kItemPosterWidth = 274;  // held to the card's width
constexpr double kItemBandWidth = 248;
constexpr double kItemBandHeight = 50;
constexpr double kItemTitleGap = 10;
constexpr double kItemDescribeSize = 24;
}  // namespace

AllCategoryItem::AllCategoryItem(AllListItem item, qint64 type, int index, ui::FocusNode* node,
                                 std::function<void(bool)> showFilters, QWidget* parent)
    : MyInkWell(node, parent),
      item_(std::move(item)),
      type_(type),
      index_(index),
      showFilters_(std::move(showFilters)),
      scale_(new views::FocusScale(
          kRestScale, kRestScale, [this] { onScaleValue(); }, this)),
      picture_(this) {
    setOverlays({false, true, false});
    setOnTap([this] { select(); });
    // The cache key does not cover the picture, so a new image has to drop the cached painting;
    // update alone could show the old one again.
    connect(&picture_, &ui::NetworkImage::ready, this, [this] {
        cache_.invalidate();
        update();
        ui::requestPaintAhead(this);
    });
    // A card made for the node that has the focus (a reload under the focus) shows it at once.
    focused_ = focusNode() && focusNode()->hasFocus();
    setPaintScale(scale());
    scale_->runTo(focused_ ? 1.0 : 0.0);
    // The card is 270 wide for every type, so min(274, 270) asks for 270, the width the poster is
    // drawn at.
    const double posterW = std::min(kItemPosterWidth, cardSize(type_).width());
    picture_.load(item_.thumb.value_or(QString()), w(posterW), ui::NetworkImage::Fit::Width);
}

AllCategoryItem::~AllCategoryItem() = default;

void AllCategoryItem::onScaleValue() {
    setPaintScale(scale());
    update();
    // A card built beyond the viewport comes to rest there (it is made running to its rest).
    if (resting()) ui::requestPaintAhead(this);
}

void AllCategoryItem::onFocusChanged(bool focused) {
    MyInkWell::onFocusChanged(focused);
    // With six columns, indexes 0 to 5 are the first row and 6 to 11 the second. A change of the
    // column count has to change these bounds too.
    if (focused && showFilters_) {
        if (index_ >= 6 && index_ <= 11)
            showFilters_(false);
        else if (index_ >= 0 && index_ <= 5)
            showFilters_(true);
    }
    // The state is captured with the change, so a delayed call applies the state it was scheduled
    // for, not the one in force when it runs.
    kit::singleShot(kFocusDelayMs, this, [this, focused] {
        focused_ = focused;
        scale_->runTo(focused ? 1.0 : 0.0);
        update();
    });
}

void AllCategoryItem::select() {
    if (!item_.vid) return;  // nothing to open
    if (item_.itemType == QStringLiteral("star")) {
        openStarShowPage(*item_.vid);
    } else {
        openMovieDetailPage(*item_.vid);
    }
}

// The last part follows the screen scale, so a card painted for another window size is not reused.
ui::PaintCache::Key AllCategoryItem::cacheKey() const {
    return {scale(), focused_ ? 1.0 : 0.0, w(1000)};
}

bool AllCategoryItem::paintAhead() {
    if (!resting()) return false;
    const double s = scale();
    return cache_.fill(this, cacheKey(), [this, s](QPainter& cp) { paintCard(cp, s); });
}

void AllCategoryItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double s = scale();
    cache_.paint(
        p, this, cacheKey(), [this, s](QPainter& cp) { paintCard(cp, s); }, resting());
    // The overlays are not part of the cached card, so they get the same scale about the centre
    // here and stay on the poster.
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    paintOverlays(p);
}

QRectF AllCategoryItem::cardBox() const {
    const QPointF c = QRectF(rect()).center();
    const QSizeF card(w(cardSize(type_).width()), w(cardSize(type_).height()));
    return QRectF(c.x() - card.width() / 2, c.y() - card.height() / 2, card.width(), card.height());
}

// Centres poster, gap and title as one block in the card. For type 5 at a screen scale of 1 and a
// title line of 40, the total is 180 + 10 + 40 = 230, which leaves 10 above the poster in the 250
// high card.
QRectF AllCategoryItem::posterRect() const {
    const QRectF box = cardBox();
    const double posterW = std::min(w(kItemPosterWidth), box.width());
    const double posterH = w(posterHeight(type_));
    const double total = posterH + w(kItemTitleGap) + views::uiLineHeight(views::kCardTitleSize);
    return QRectF(box.center().x() - posterW / 2, box.top() + (box.height() - total) / 2, posterW,
                  posterH);
}

QRectF AllCategoryItem::titleRect() const {
    const QRectF box = cardBox();
    return QRectF(box.left(), posterRect().bottom() + w(kItemTitleGap), box.width(),
                  views::uiLineHeight(views::kCardTitleSize));
}

void AllCategoryItem::paintCard(QPainter& p, double s) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);

    const QRectF poster = posterRect();
    setOverlayShape(poster, w(views::kCardRadius));
    views::drawFramedPoster(p, poster, picture_.image(), focused_,
                            item_.isVip && *item_.isVip == 1);

    // The band lies inside the poster's lower edge; 248 of 270 leaves 11 free on each side.
    const QRectF band(poster.center().x() - w(kItemBandWidth) / 2,
                      poster.bottom() - w(kItemBandHeight), w(kItemBandWidth), w(kItemBandHeight));
    p.save();
    views::paintDecoration(p, band, views::getDestripDecoration(item_.describe));
    views::drawLine(p, band, item_.describe.value_or(QString()), kItemDescribeSize, Qt::AlignCenter,
                    true);
    p.restore();

    views::drawLine(p, titleRect(), item_.title.value_or(QString()), views::kCardTitleSize,
                    Qt::AlignCenter, false);
}
