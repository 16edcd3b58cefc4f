/*
 * Shows the received stars as a grid of painted cards, each opening its star's page. The page
 * registers the provider and the controller, ties the grid to the controller's scroll position and
 * list length, and builds a card when the grid asks for an index. A card holds no copy of its
 * record: it reads star and focus flag from the controller by index at each paint, so a repaint is
 * enough to show a change.
 */
#include "screens/stars/star_list_screen.h"

#include "providers/star_provider.h"
#include "tools/nav_utils.h"
#include "views/icon_font.h"
#include "views/page_header.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

using ui::w;

namespace {

constexpr double kStarAvatarRadius = 50;
// The column of the works glyph and count, at the card's left.
constexpr double kStarWorksWidth = 90;

}  // namespace

// The focus node is fetched for the base class before the pointer is moved into controller_, since
// bases are initialised ahead of members; after the move the parameter is empty, so the body uses
// controller_.
StarListCard::StarListCard(std::shared_ptr<StarListScreenController> controller, int index,
                           QWidget* parent)
    : MyInkWell(controller->getTopTitleFocus(index), parent),
      controller_(std::move(controller)),
      index_(index) {
    setOverlays({false, true, true});
    // A record without an id opens nothing.
    setOnTap([id = star().id] {
        // The id is copied when the card is built, so a tap does not look into the list again.
        if (id) openStarShowPage(*id);
    });
    // The map is shared by the cards, so a focus change on one index repaints each card that is
    // listening, not just the two involved.
    controller_->focusedByIndex.listen(this, [this] { update(); });
    // The picture may arrive after the first paint; until then the placeholder colour is drawn,
    // and this signal brings the repaint.
    connect(&avatar_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    // A plain network image: avatars skip the disk cache.
    avatar_.load(star().thumb.value_or(QString()), w(2 * kStarAvatarRadius),
                 ui::NetworkImage::Fit::Bound, false);
}

// The index must lie within the received list, already during construction, because the
// constructor reads the record. The reference points into the controller's data, so it should not
// be kept across a change of the list.
const StarMoreInfo& StarListCard::star() const {
    return controller_->data().data.moreInfo.at(size_t(index_));
}

// An index whose node has not yet changed focus has no entry and counts as unfocused; find is used
// so that asking adds none.
bool StarListCard::drawnFocused() const {
    const auto& map = controller_->focusedByIndex();
    auto it = map.find(index_);
    return it != map.end() && it->second;
}

// Before scaling, the left edge is 30 + 90 + 20 = 140 and the right edge lies 30 + 100 + 30 = 160
// inside the card, so a card 820 wide leaves 520 for the name. The box runs from 52 above the
// centre to 4 below it; paintEvent hangs the occupation 4 under that, ending 48 below the centre.
QRectF StarListCard::titleRect() const {
    const QRectF box = QRectF(rect());
    const double pad = w(30);
    const double left = box.left() + pad + w(kStarWorksWidth) + w(20);
    const double right = box.right() - pad - 2 * w(kStarAvatarRadius) - w(30);
    return QRectF(left, box.center().y() - w(52), right - left, w(56));
}

void StarListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = drawnFocused();
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, w(views::kCardRadius), w(views::kCardRadius));
    p.fillPath(shape, focused ? QColor(views::kGold) : QColor::fromRgba(views::kRestFill));

    const StarMoreInfo& s = star();
    const QColor main = focused ? Qt::black : Qt::white;
    const QColor second = focused ? QColor(Qt::black) : QColor(views::kCaptionGrey);
    const double pad = w(30);

    // Avatar at the right.
    const double r = w(kStarAvatarRadius);
    const QRectF circle(box.right() - pad - 2 * r, box.center().y() - r, 2 * r, 2 * r);
    views::drawRoundPicture(p, circle, avatar_.image(), views::ImageFit::Cover,
                            QColor::fromRgba(views::kPicturePlaceholder));

    // The works glyph above the number, at the left.
    const double colW = w(kStarWorksWidth);
    const QRectF glyph(box.left() + pad, box.center().y() - w(50), colW, w(60));
    IconFont::paint(p, glyph, IconFont::text(IconFont::Glyph::StarWorks), main, w(50));
    views::drawText(p, QRectF(glyph.left(), glyph.bottom(), colW, w(36)),
                    QString::number(s.totalItem.value_or(0)), 25, main, Qt::AlignCenter);

    // Name above occupation, right-aligned, in the width between.
    const QRectF name = titleRect();
    views::drawText(p, name, s.title.value_or(QString()), 37, main,
                    Qt::AlignRight | Qt::AlignVCenter);
    views::drawText(p, QRectF(name.left(), name.bottom() + w(4), name.width(), w(40)),
                    s.occupation.value_or(QString()), 25, second,
                    Qt::AlignRight | Qt::AlignVCenter);
    // The overlays come last so that they lie over the fill, the avatar and the texts.
    paintOverlays(p);
}

// Rows keep the height of the full-width page whatever the view's rounding.
PosterGrid::Layout StarListScreen::gridLayout() {
    auto layout = PosterGrid::Layout::filledRows(kColumns, kColumnGap, kRowGap, 1920, kAspect);
    layout.padding = QMarginsF(kMarginX, 0, kMarginX, kMarginBottom);
    return layout;
}

StarListScreen::StarListScreen(QWidget* parent)
    : HeaderGridPage(kit::tr(QStringLiteral("چولپانلار")), gridLayout(), parent) {
    auto& registry = kit::Registry::instance();
    // The provider must be registered before the controller, whose constructor looks it up by
    // type.
    registry.putNew<StarProvider>();
    controller_ = registry.putNew<StarListScreenController>();

    grid_->setController(controller_->scrollController);
    grid_->setCellBuilder([this](int index, QWidget* parent) -> QWidget* {
        return new StarListCard(controller_, index, parent);
    });
    keepInStep(controller_->data, [this] { return int(controller_->data().data.moreInfo.size()); });
}

StarListScreen::~StarListScreen() = default;

StarListCard* StarListScreen::card(int index) const {
    return qobject_cast<StarListCard*>(grid_->cell(index));
}
