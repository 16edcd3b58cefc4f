/*
 * Draws the album cards and builds the grid page that holds them. The page registers the provider
 * and the controller, hands the controller's scroll controller to the grid, and makes a card
 * whenever the grid asks for a cell. Focus travels in a circle through the data: a node's change
 * goes to setFocused, the album's flag changes, and the cards listening to the data repaint from
 * it.
 */
#include "screens/video_album/video_album_list.h"

#include "providers/album_provider.h"
#include "tools/nav_utils.h"
#include "views/page_header.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/focus/focus_node.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using ui::w;

namespace {

constexpr double kAlbumImageHeight = 285;
constexpr double kAlbumTitleGap = 15;
constexpr double kAlbumTitleSize = 37;

}  // namespace

VideoAlbumCard::VideoAlbumCard(std::shared_ptr<VideoAlbumListController> controller, int index,
                               ui::FocusNode* node, QWidget* parent)
    : MyInkWell(node, parent), controller_(std::move(controller)), index_(index) {
    setOverlays({false, true, true});
    // A record without an id opens nothing.
    setOnTap([vid = album().vid] {
        if (vid) openToplamShowPage(*vid);
    });
    // The flag lives in the list: every change of it repaints, nothing is rebuilt.
    controller_->data.listen(this, [this] { update(); });
    connect(&image_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    image_.load(album().thumb.value_or(QString()), w(600), ui::NetworkImage::Fit::Width, false);
}

// Reads the live list on each call and keeps no copy. at() throws when the index is outside the
// list, so a card must not be painted once its album is gone.
const AlbumListItem& VideoAlbumCard::album() const {
    return controller_->data().data.list1.at(size_t(index_));
}

QRectF VideoAlbumCard::frameBlock() const {
    return QRectF(0, 0, width(), w(kAlbumImageHeight) + 2 * w(views::kFrameWidth));
}

// In design units the title starts at 285 + 15 = 300 plus two frame widths from the card's top.
QRectF VideoAlbumCard::titleRect() const {
    return QRectF(0, frameBlock().bottom() + w(kAlbumTitleGap), width(),
                  views::uiLineHeight(kAlbumTitleSize));
}

void VideoAlbumCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double frame = w(views::kFrameWidth);
    const QRectF block = frameBlock();
    views::drawFrame(p, block, frame, w(views::kCardRadius), drawnFocused());
    // Insetting by the frame on each side leaves the picture exactly kAlbumImageHeight high, as
    // frameBlock added the same two widths.
    const QRectF picture = block.adjusted(frame, frame, -frame, -frame);
    QPainterPath shape;
    shape.addRoundedRect(picture, w(18), w(18));
    p.fillPath(shape, QColor::fromRgba(views::kAlbumFill));
    if (image_.hasImage())
        views::drawPicture(p, picture, w(18), image_.image(), views::ImageFit::Cover);
    setOverlayShape(block, w(views::kCardRadius));
    views::drawText(p, titleRect(), album().title.value_or(QString()), kAlbumTitleSize, Qt::white,
                    Qt::AlignRight | Qt::AlignVCenter);
    paintOverlays(p);
}

// Rows keep the height of the full-width page whatever the view's rounding.
PosterGrid::Layout VideoAlbumList::gridLayout() {
    auto layout = PosterGrid::Layout::filledRows(kColumns, kColumnGap, kRowGap, 1920, kAspect);
    layout.padding = QMarginsF(kMarginX, 0, kMarginX, kMarginBottom);
    return layout;
}

VideoAlbumList::VideoAlbumList(QWidget* parent)
    : HeaderGridPage(kit::tr(QStringLiteral("بارلىق توپلاملار")), gridLayout(), parent) {
    auto& registry = kit::Registry::instance();
    // Must come before the controller, whose constructor looks the provider up in the registry.
    registry.putNew<AlbumProvider>();
    controller_ = registry.putNew<VideoAlbumListController>();

    grid_->setController(controller_->scrollController);
    grid_->setCellBuilder([this](int index, QWidget* parent) -> QWidget* {
        return new VideoAlbumCard(controller_, index, cardNode(index), parent);
    });
    // A change of a focus flag alone changes nothing in the grid: it keeps its cards.
    keepInStep(controller_->data, [this] { return int(controller_->data().data.list1.size()); });
}

VideoAlbumList::~VideoAlbumList() = default;

// Creates a node on the first request for an index and returns the same one afterwards, so a card
// rebuilt after scrolling gets its old node back and the focus connection is made only once. The
// page owns the nodes; their weak pointer does not keep the controller alive.
ui::FocusNode* VideoAlbumList::cardNode(int index) {
    auto it = nodes_.find(index);
    if (it != nodes_.end()) return it->second;
    auto* node = new ui::FocusNode(this);
    nodes_.emplace(index, node);
    std::weak_ptr<VideoAlbumListController> weak = controller_;
    connect(node, &ui::FocusNode::focusChanged, this, [weak, index, node] {
        if (auto c = weak.lock()) c->setFocused(index, node->hasFocus());
    });
    return node;
}

VideoAlbumCard* VideoAlbumList::card(int index) const {
    return qobject_cast<VideoAlbumCard*>(grid_->cell(index));
}
