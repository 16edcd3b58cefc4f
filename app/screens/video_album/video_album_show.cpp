/*
 * Shows one album as a scrolling list of two items under the page header: item 0 is the album's
 * picture, text and favourite button, item 1 the grid of its titles. The page owns the favourite
 * button's focus node and passes it to the header item when that is built. Changes of the
 * controller's data do not touch the widgets directly; they schedule sync, which sets the item
 * count, extends or rebuilds the grid and has the heights measured again.
 */
#include "screens/video_album/video_album_show.h"

#include "providers/album_provider.h"
#include "providers/collect_provider.h"
#include "tools/first_focus.h"
#include "views/favourite_button.h"
#include "views/page_header.h"
#include "views/recommand_grids.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focus_node.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using ui::w;

namespace {
constexpr double kFavouriteLeft = 120;
constexpr double kImageWidth = 550;
constexpr double kImageRight = 80;
constexpr double kTextGap = 30;
constexpr QRgb kContentGrey = 0xFFABAAAA;
}  // namespace

VideoAlbumShowHeader::VideoAlbumShowHeader(std::shared_ptr<VideoAlbumShowController> controller,
                                           ui::FocusNode* favourite, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    setFocusPolicy(Qt::NoFocus);
    // The button's callback holds the controller weakly and does nothing once it is gone.
    std::weak_ptr<VideoAlbumShowController> weak = controller_;
    favourite_ = new FavouriteButton(
        FavouriteButton::Shape::Column, favourite,
        [weak] {
            auto c = weak.lock();
            if (!c) return;
            // The album's id as the service gave it, not the route's text.
            const QString albumId = QString::number(c->data().data.info.id.value_or(0));
            kit::spawn(c->collectVideo(albumId), QStringLiteral("collectVideo"));
        },
        this);
    connect(&image_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    image_.load(controller_->data().data.info.thumb.value_or(QString()), w(kImageWidth),
                ui::NetworkImage::Fit::Width, false);
}

void VideoAlbumShowHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSizeF size = FavouriteButton::designSize(FavouriteButton::Shape::Column);
    favourite_->setGeometry(ui::edgeRect(w(kFavouriteLeft), (height() - w(size.height())) / 2,
                                         w(size.width()), w(size.height())));
}

void VideoAlbumShowHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AlbumShowInfo& info = controller_->data().data.info;
    // On a width of 1920 design units the picture runs from 1920 - 80 - 550 = 1290 to 1840, and
    // the text ends 30 before it, at 1260.
    const QRectF image(width() - w(kImageRight) - w(kImageWidth), 0, w(kImageWidth), w(kHeight));
    QPainterPath shape;
    shape.addRoundedRect(image, w(views::kCardRadius), w(views::kCardRadius));
    p.fillPath(shape, QColor::fromRgba(views::kAlbumFill));
    if (image_.hasImage())
        views::drawPicture(p, image, w(views::kCardRadius), image_.image(), views::ImageFit::Cover);

    // The text starts where resizeEvent placed the button, so moving the button also changes the
    // width left for the title and the description.
    const double left = favourite_->geometry().right() + w(kTextGap);
    const double right = image.left() - w(kTextGap);
    const double titleH = QFontMetricsF(views::uiFont(34)).height();
    double y = w(80);
    views::drawText(p, QRectF(left, y, right - left, titleH), info.title.value_or(QString()), 34,
                    Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    y += titleH + w(30);
    p.save();
    // A description too long for the header is cut off at its lower edge instead of running into
    // the grid below.
    p.setClipRect(QRectF(left, y, right - left, w(kHeight) - y));
    views::drawWrapped(p, QRectF(left, y, right - left, w(kHeight) - y),
                       info.content.value_or(QString()), 30, QColor(kContentGrey),
                       Qt::AlignRight | Qt::AlignTop);
    p.restore();
}

VideoAlbumShow::VideoAlbumShow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);

    auto& registry = kit::Registry::instance();
    registry.putNew<AlbumProvider>();
    registry.putNew<CollectProvider>();
    controller_ = registry.putNew<VideoAlbumShowController>();

    // Belongs to the page and not to the header, so it outlives a header item that the list
    // rebuilds.
    favouriteNode_ = new ui::FocusNode(QStringLiteral("favourite"), this);
    std::weak_ptr<VideoAlbumShowController> weak = controller_;
    connect(favouriteNode_, &ui::FocusNode::focusChanged, this, [weak](bool focused) {
        auto c = weak.lock();
        if (!c) return;
        c->favouriteFocused.set(focused);
        // Focus on the button brings the list back to its top, where the header with the button
        // lies.
        if (focused) c->scrollController->animateTo(0, 300, ui::easingCurve(ui::ScrollCurve::Ease));
    });

    header_ = new PageHeader(kit::tr(QStringLiteral("توپلام تەپسىلاتى")), this);
    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    list_->setController(controller_->scrollController);
    list_->setItemBuilder([this](int index, double) { return extentOf(index); },
                          [this](int index) { return buildItem(index); });
    // The first arrow key on an unfocused page: the first title, or the favourite button while
    // there is none.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        if (Recommand6Grid* g = grid(); g && !g->cards().isEmpty())
            if (ui::FocusNode* first = ui::nodeOfWidget(g->cards().first())) return first;
        return favouriteNode_;
    });
    // The rebuild is left to the frame scheduler, so list items are not replaced in the middle of
    // the data's own notification.
    controller_->data.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    layoutChildren();
    sync();
}

VideoAlbumShow::~VideoAlbumShow() = default;

VideoAlbumShowHeader* VideoAlbumShow::albumHeader() const {
    return qobject_cast<VideoAlbumShowHeader*>(list_->itemWidget(0));
}

Recommand6Grid* VideoAlbumShow::grid() const {
    return qobject_cast<Recommand6Grid*>(list_->itemWidget(1));
}

// Once the grid is built its real height counts; before that the height is worked out from the
// number of titles, so the list can be measured without building the item.
double VideoAlbumShow::extentOf(int index) const {
    if (index == 0) return w(VideoAlbumShowHeader::kHeight);
    if (auto* g = grid()) return g->height();
    return Recommand6Grid::untitledHeight(int(controller_->data().data.list1.size()));
}

QWidget* VideoAlbumShow::buildItem(int index) {
    if (index == 0) return new VideoAlbumShowHeader(controller_, favouriteNode_);
    return new Recommand6Grid(QString(), controller_->data().data.list1);
}

// Brings the list in line with the data. Without an album there are no items at all, so neither
// header nor grid is built from missing data.
void VideoAlbumShow::sync() {
    if (!controller_->hasAlbum()) {
        list_->setItemCount(0);
        return;
    }
    list_->setItemCount(2);
    const auto& titles = controller_->data().data.list1;
    if (auto* g = grid()) {
        // Growth keeps the existing cards: with 12 shown and 20 held, only titles 12 to 19 are
        // appended. A shorter list cannot be reached by appending, so the items are built anew.
        // Equal counts leave the grid as it is, even if the titles themselves differ.
        if (g->count() < int(titles.size())) {
            g->append(std::vector<CommonItemVideo>(titles.begin() + g->count(), titles.end()));
        } else if (g->count() > int(titles.size())) {
            list_->rebuildItems();
        }
    }
    if (auto* h = albumHeader()) h->update();
    // Appending changes the grid's height, so the extents the list took earlier no longer hold.
    list_->invalidateExtents();
    focusEntryOnceShown(this);
}

// The list gets what remains below the page header, and never a negative height in a very low
// window. Its extents are renewed too, since item heights depend on the scale.
void VideoAlbumShow::layoutChildren() {
    header_->setGeometry(0, 0, width(), header_->boxHeight());
    const int top = int(std::lround(PageHeader::contentTop()));
    list_->setGeometry(0, top, width(), std::max(0, height() - top));
    list_->invalidateExtents();
}

void VideoAlbumShow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}
