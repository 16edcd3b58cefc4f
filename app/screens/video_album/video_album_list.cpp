#include "screens/video_album/video_album_list.h"

#include "providers/album_provider.h"
#include "tools/nav_utils.h"
#include "views/page_header.h"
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

constexpr double kImageHeight = 285;
constexpr double kFrame = views::kFrameWidth;
constexpr double kTitleGap = 15;
constexpr double kTitleSize = 37;

class AlbumRow : public QWidget {
  public:
    explicit AlbumRow(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
    void add(VideoAlbumCard* card) {
        card->setParent(this);
        cards_.append(card);
    }
    const QList<VideoAlbumCard*>& cards() const { return cards_; }

    void relayoutCards() {
        const double gap = w(VideoAlbumList::kColumnGap);
        const double cellW =
            (width() - (VideoAlbumList::kColumns - 1) * gap) / VideoAlbumList::kColumns;
        for (int i = 0; i < cards_.size(); ++i) {
            const double right = width() - i * (cellW + gap);
            cards_[i]->setGeometry(ui::edgeRect(right - cellW, 0, cellW, height()));
        }
    }

  protected:
    void resizeEvent(QResizeEvent*) override { relayoutCards(); }

  private:
    QList<VideoAlbumCard*> cards_;
};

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

const AlbumListItem& VideoAlbumCard::album() const {
    return controller_->data().data.list1.at(size_t(index_));
}

void VideoAlbumCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF block(0, 0, width(), w(kImageHeight) + 2 * w(kFrame));
    views::drawFrame(p, block, w(kFrame), w(views::kCardRadius), drawnFocused());
    const QRectF picture = block.adjusted(w(kFrame), w(kFrame), -w(kFrame), -w(kFrame));
    QPainterPath shape;
    shape.addRoundedRect(picture, w(18), w(18));
    p.fillPath(shape, QColor::fromRgba(views::kAlbumFill));
    if (image_.hasImage())
        views::drawPicture(p, picture, w(18), image_.image(), views::ImageFit::Cover);
    setOverlayShape(block, w(views::kCardRadius));
    const double titleH = QFontMetricsF(views::uiFont(kTitleSize)).height();
    views::drawText(p, QRectF(0, block.bottom() + w(kTitleGap), width(), titleH),
                    album().title.value_or(QString()), kTitleSize, Qt::white,
                    Qt::AlignRight | Qt::AlignVCenter);
    paintOverlays(p);
}

VideoAlbumList::VideoAlbumList(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(views::kPageBackground));
    setPalette(pal);

    auto& registry = kit::Registry::instance();
    registry.putNew<AlbumProvider>();
    controller_ = registry.putNew<VideoAlbumListController>();

    header_ = new PageHeader(kit::tr(QStringLiteral("بارلىق توپلاملار")), this);
    grid_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    grid_->setController(controller_->scrollController);
    grid_->setItemBuilder([this](int, double) { return cellHeight(); },
                          [this](int row) { return buildRow(row); });
    controller_->data.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    layoutChildren();
    sync();
}

VideoAlbumList::~VideoAlbumList() = default;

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

double VideoAlbumList::cellHeight() const {
    const double inner = w(1920) - 2 * w(kMarginX) - (kColumns - 1) * w(kColumnGap);
    return inner / kColumns / kAspect;
}

void VideoAlbumList::sync() {
    const int n = int(controller_->data().data.list1.size());
    // A short last row takes the page's first cards in place: its shown cards (and the focus on
    // one) stay. A change of a focus flag alone changes nothing here.
    const int before = grid_->itemCount();
    if (auto* last = before > 0 ? static_cast<AlbumRow*>(grid_->itemWidget(before - 1)) : nullptr) {
        for (int i = (before - 1) * kColumns + int(last->cards().size());
             i < std::min(n, before * kColumns); ++i) {
            auto* card = new VideoAlbumCard(controller_, i, cardNode(i));
            last->add(card);
            card->show();
        }
        last->relayoutCards();
    }
    grid_->setItemCount((n + kColumns - 1) / kColumns);
}

QWidget* VideoAlbumList::buildRow(int row) {
    auto* box = new AlbumRow;
    const int n = int(controller_->data().data.list1.size());
    for (int i = row * kColumns; i < std::min(n, (row + 1) * kColumns); ++i)
        box->add(new VideoAlbumCard(controller_, i, cardNode(i)));
    return box;
}

VideoAlbumCard* VideoAlbumList::card(int index) const {
    auto* row = static_cast<AlbumRow*>(grid_->itemWidget(index / kColumns));
    if (!row) return nullptr;
    const int at = index % kColumns;
    return at < row->cards().size() ? row->cards()[at] : nullptr;
}

void VideoAlbumList::layoutChildren() {
    header_->setGeometry(0, 0, width(), header_->boxHeight());
    const int top = int(std::lround(PageHeader::contentTop()));
    grid_->setPadding(QMarginsF(w(kMarginX), 0, w(kMarginX), w(kMarginBottom)));
    grid_->setSpacing(w(kRowGap));
    grid_->setGeometry(0, top, width(), std::max(0, height() - top));
    grid_->invalidateExtents();
}

void VideoAlbumList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}
