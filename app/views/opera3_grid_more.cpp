/*
 * Builds a grid of album cards with an optional full-width card below it that leads to the album
 * list. Each album card loads its picture, opens its page when tapped and draws a frame centred in
 * its cell. The grid base does the placing; extraHeight and placeExtra add the room and the
 * position for the additional card, and both rely on more_ staying null when there is none.
 */
#include "views/opera3_grid_more.h"

#include "views/view_style.h"

#include "kit/navigator.h"
#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QPainter>

using ui::w;

Opera3GridMoreItem::Opera3GridMoreItem(CommonItemVideo item, QWidget* parent)
    : CardBase(nullptr, parent), item_(std::move(item)) {
    // Albums keep the default overlays of a tappable area, the focus overlay included.
    setOverlays({true, true, true});
    // The url must be a whole decimal number to serve as the id; a missing, empty or other text
    // leaves the tap without effect.
    setOnTap([url = item_.url.value_or(QString())] {
        bool ok = false;
        const qint64 id = url.toLongLong(&ok, 10);
        if (ok) openToplamShowPage(id);
    });
    picture().load(item_.thumb.value_or(QString()), w(588), ui::NetworkImage::Fit::Width);
}

void Opera3GridMoreItem::paintCard(QPainter& p) {
    // The cell bounds the frame; the picture box asks for 588 x 288 inside it.
    const double frameW = std::min(width() * 1.0, w(588) + w(12));
    // The 12 added to each side of the picture is the frame's share, so a large cell gets a 600 x
    // 300 frame with the rest left empty around it.
    const double frameH = std::min(height() * 1.0, w(288) + w(12));
    const QRectF frame((width() - frameW) / 2, (height() - frameH) / 2, frameW, frameH);
    views::drawFrame(p, frame, w(views::kFrameWidth), w(views::kCardRadius), focusedFlag());
    const double inset = w(views::kFrameInset);
    const QRectF box = frame.adjusted(inset, inset, -inset, -inset);
    views::drawPicture(p, box, w(views::kCardRadius), picture().image(), views::ImageFit::Cover);
    // Set while painting because the frame depends on the cell's current size.
    setOverlayShape(frame, w(views::kCardRadius));
}

Opera3GridMore::Opera3GridMore(std::vector<CommonItemVideo> data, std::optional<bool> more,
                               QWidget* parent)
    : CardGrid({40, false, 0, 0, 0, 0, 0, 3, 16, 16, 273, 142, 78, 78}, QString(), parent) {
    for (auto& item : data) addCard(new Opera3GridMoreItem(std::move(item)));
    if (more.value_or(false)) {
        moreNode_ = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
        moreNode_->setDebugLabel(QStringLiteral("album-more"));
        more_ = new MoreCard(moreNode_, this);
        more_->setOnTap([] { kit::Navigator::instance().push(QStringLiteral("/album-list")); });
        // The entry follows the focus at once; the more card does not scale.
        more_->setOnFocusChange([this](bool focused) {
            moreFocus_ = focused ? 1 : 0;
            more_->setShownFocused(focused);
        });
    }
    // Called once more_ is settled; during the base constructor this class's overrides could not
    // be reached yet.
    relayout();
}

double Opera3GridMore::extraHeight() const {
    return more_ ? w(40) + w(88) : 0;
}

void Opera3GridMore::placeExtra(double top) {
    if (!more_) return;
    more_->setGeometry(ui::edgeRect(w(78), top + w(40), w(1920) - 2 * w(78), w(88)));
}
