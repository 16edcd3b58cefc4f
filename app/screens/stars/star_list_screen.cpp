#include "screens/stars/star_list_screen.h"

#include "providers/star_provider.h"
#include "tools/nav_utils.h"
#include "views/icon_font.h"
#include "views/page_header.h"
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

constexpr double kAvatarRadius = 50;
constexpr QRgb kGrey = views::kCaptionGrey;

// A row of up to two cards, the first at the right.
class StarRow : public QWidget {
  public:
    explicit StarRow(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
    void add(StarListCard* card) {
        card->setParent(this);
        cards_.append(card);
    }
    const QList<StarListCard*>& cards() const { return cards_; }

    void relayoutCards() {
        const double cardW = (width() - w(StarListScreen::kColumnGap)) / 2;
        for (int i = 0; i < cards_.size(); ++i) {
            const double right = width() - i * (cardW + w(StarListScreen::kColumnGap));
            cards_[i]->setGeometry(ui::edgeRect(right - cardW, 0, cardW, height()));
        }
    }

  protected:
    void resizeEvent(QResizeEvent*) override { relayoutCards(); }

  private:
    QList<StarListCard*> cards_;
};

}  // namespace

StarListCard::StarListCard(std::shared_ptr<StarListScreenController> controller, int index,
                           QWidget* parent)
    : MyInkWell(controller->getTopTitleFocus(index), parent),
      controller_(std::move(controller)),
      index_(index) {
    setOverlays({false, true, true});
    // A record without an id opens nothing.
    setOnTap([id = star().id] {
        if (id) openStarShowPage(*id);
    });
    controller_->focusedByIndex.listen(this, [this] { update(); });
    connect(&avatar_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    // A plain network image: avatars skip the disk cache.
    avatar_.load(star().thumb.value_or(QString()), w(2 * kAvatarRadius),
                 ui::NetworkImage::Fit::Bound, false);
}

const StarMoreInfo& StarListCard::star() const {
    return controller_->data().data.moreInfo.at(size_t(index_));
}

bool StarListCard::drawnFocused() const {
    const auto& map = controller_->focusedByIndex();
    auto it = map.find(index_);
    return it != map.end() && it->second;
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
    const QColor second = focused ? QColor(Qt::black) : QColor(kGrey);
    const double pad = w(30);

    // Avatar at the right.
    const double r = w(kAvatarRadius);
    const QRectF circle(box.right() - pad - 2 * r, box.center().y() - r, 2 * r, 2 * r);
    p.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    p.fillPath(clip, QColor::fromRgba(views::kPicturePlaceholder));
    if (avatar_.hasImage())
        views::drawPicture(p, circle, 0, avatar_.image(), views::ImageFit::Cover);
    p.restore();

    // The works glyph above the number, at the left.
    const double colW = w(90);
    const QRectF glyph(box.left() + pad, box.center().y() - w(50), colW, w(60));
    IconFont::paint(p, glyph, IconFont::text(IconFont::Glyph::StarWorks), main, w(50));
    views::drawText(p, QRectF(glyph.left(), glyph.bottom(), colW, w(36)),
                    QString::number(s.totalItem.value_or(0)), 25, main, Qt::AlignCenter);

    // Name above occupation, right-aligned, in the width between.
    const double left = glyph.right() + w(20);
    const double right = circle.left() - w(30);
    const QRectF name(left, box.center().y() - w(52), right - left, w(56));
    views::drawText(p, name, s.title.value_or(QString()), 37, main,
                    Qt::AlignRight | Qt::AlignVCenter);
    views::drawText(p, QRectF(left, name.bottom() + w(4), right - left, w(40)),
                    s.occupation.value_or(QString()), 25, second,
                    Qt::AlignRight | Qt::AlignVCenter);
    paintOverlays(p);
}

StarListScreen::StarListScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(views::kPageBackground));
    setPalette(pal);

    auto& registry = kit::Registry::instance();
    registry.putNew<StarProvider>();
    controller_ = registry.putNew<StarListScreenController>();

    header_ = new PageHeader(kit::tr(QStringLiteral("چولپانلار")), this);
    grid_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    grid_->setController(controller_->scrollController);
    grid_->setItemBuilder([this](int, double) { return cardHeight(); },
                          [this](int row) { return buildRow(row); });
    controller_->data.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    layoutChildren();
    sync();
}

StarListScreen::~StarListScreen() = default;

double StarListScreen::cardHeight() const {
    const double inner = w(1920) - 2 * w(kMarginX) - w(kColumnGap);
    return inner / kColumns / kAspect;
}

void StarListScreen::sync() {
    const int n = int(controller_->data().data.moreInfo.size());
    // A short last row takes the page's first card in place: its shown card (and the focus on
    // it) stays.
    const int before = grid_->itemCount();
    if (auto* last = before > 0 ? static_cast<StarRow*>(grid_->itemWidget(before - 1)) : nullptr) {
        for (int i = (before - 1) * kColumns + int(last->cards().size());
             i < std::min(n, before * kColumns); ++i) {
            auto* card = new StarListCard(controller_, i);
            last->add(card);
            card->show();
        }
        last->relayoutCards();
    }
    grid_->setItemCount((n + kColumns - 1) / kColumns);
}

QWidget* StarListScreen::buildRow(int row) {
    auto* box = new StarRow;
    const int n = int(controller_->data().data.moreInfo.size());
    for (int i = row * kColumns; i < std::min(n, (row + 1) * kColumns); ++i)
        box->add(new StarListCard(controller_, i));
    return box;
}

StarListCard* StarListScreen::card(int index) const {
    auto* row = static_cast<StarRow*>(grid_->itemWidget(index / kColumns));
    if (!row) return nullptr;
    const int at = index % kColumns;
    return at < row->cards().size() ? row->cards()[at] : nullptr;
}

void StarListScreen::layoutChildren() {
    header_->setGeometry(0, 0, width(), header_->boxHeight());
    const int top = int(std::lround(PageHeader::contentTop()));
    grid_->setPadding(QMarginsF(w(kMarginX), 0, w(kMarginX), w(kMarginBottom)));
    grid_->setSpacing(w(kRowGap));
    grid_->setGeometry(0, top, width(), std::max(0, height() - top));
    grid_->invalidateExtents();
}

void StarListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}
