/*
 * Lays out one star's page as a scrolling list of two items: a painted header with portrait, name,
 * facts and description, and below it the grid of titles. The state lives in a controller found by
 * the route's tag; a change to its data or loaded flag schedules sync, which sets the item count,
 * extends or rebuilds the grid and has the extents measured again. The list asks extentOf for
 * heights and buildItem for widgets, so heightFor and the header's painting must agree.
 */
#include "screens/stars/star_show_screen.h"

#include "tools/first_focus.h"
#include "views/favourite_button.h"
#include "views/icon_font.h"
#include "views/page_header.h"
#include "views/recommand_grids.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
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

constexpr double kPortraitRadius = 80;
constexpr double kStep = 30;
constexpr double kNameSize = 38;
constexpr double kRowMargin = 200;
constexpr double kDescriptionSize = 37;
constexpr double kDescribeWidth = 1680;

double lineHeight(double size) {
    return QFontMetricsF(views::uiFont(size)).height();
}

double rowHeight() {
    return w(FavouriteButton::designSize(FavouriteButton::Shape::Row).height());
}

}  // namespace

StarShowHeader::StarShowHeader(std::shared_ptr<StarShowScreenController> controller,
                               ui::FocusNode* favourite, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    setFocusPolicy(Qt::NoFocus);
    // The button's callback holds the controller weakly, so the callback itself does not prolong
    // its life, and a press after its end does nothing.
    std::weak_ptr<StarShowScreenController> weak = controller_;
    favourite_ = new FavouriteButton(
        FavouriteButton::Shape::Row, favourite,
        [weak] {
            if (auto c = weak.lock()) kit::spawn(c->collectStar(), QStringLiteral("collectStar"));
        },
        this);
    connect(&avatar_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    avatar_.load(controller_->data().data.info.thumb.value_or(QString()), w(2 * kPortraitRadius),
                 ui::NetworkImage::Fit::Bound, false);
}

// The sum follows the order in which paintEvent moves down: portrait 160, step 30, name line, step
// 30, row, step 30, description. It is static because the list needs the height before a header
// exists. A changed step has to change here, in paintEvent and in the top computed by resizeEvent.
double StarShowHeader::heightFor(const StarShowInfo& info) {
    const double describe = views::wrappedHeight(info.describe.value_or(QString()),
                                                 kDescriptionSize, w(kDescribeWidth));
    return w(2 * kPortraitRadius) + w(kStep) + lineHeight(kNameSize) + w(kStep) + rowHeight() +
           w(kStep) + describe;
}

void StarShowHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSizeF size = FavouriteButton::designSize(FavouriteButton::Shape::Row);
    // This is the y at which paintEvent draws the row, so the button, a real child widget, lines
    // up with the painted count and city.
    const double top = w(2 * kPortraitRadius) + w(kStep) + lineHeight(kNameSize) + w(kStep);
    favourite_->setGeometry(ui::edgeRect(w(kRowMargin), top, w(size.width()), w(size.height())));
}

void StarShowHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const StarShowInfo& info = controller_->data().data.info;
    const double width = this->width();
    const double r = w(kPortraitRadius);
    const QRectF circle(width / 2 - r, 0, 2 * r, 2 * r);
    views::drawRoundPicture(p, circle, avatar_.image(), views::ImageFit::Cover,
                            QColor::fromRgba(views::kPicturePlaceholder));

    double y = circle.bottom() + w(kStep);
    const double titleH = lineHeight(kNameSize);
    views::drawText(p, QRectF(0, y, width, titleH), info.title.value_or(QString()), kNameSize,
                    Qt::white, Qt::AlignCenter);
    y += titleH + w(kStep);

    // The row: favourite at the left (a child), the number of titles in the middle, the city at
    // the right, each text beside its icon.
    const double rowH = rowHeight();
    const double icon = w(52);
    // Draws a text with its icon to the right of it. With right set, centreX is ignored and the
    // pair ends at the row margin. At scale 1 and width 1920, a text 98 wide gives 100 + 10 + 52 =
    // 162 in total: centred it starts at 960 - 81 = 879, at the right at 1920 - 200 - 162 = 1558.
    auto pair = [&](double centreX, const QString& text, const QString& glyph, bool right) {
        const double textW = QFontMetricsF(views::uiFont(40)).horizontalAdvance(text) + 2;
        const double total = textW + w(10) + icon;
        double x = right ? width - w(kRowMargin) - total : centreX - total / 2;
        views::drawText(p, QRectF(x, y, textW, rowH), text, 40, QColor(views::kCaptionGrey),
                        Qt::AlignCenter);
        IconFont::paint(p, QRectF(x + textW + w(10), y + (rowH - icon) / 2, icon, icon), glyph,
                        QColor(views::kCaptionGrey), icon);
    };
    pair(width / 2, QString::number(info.totalItem.value_or(0)),
         IconFont::standard(IconFont::Standard::PlayCircleFilled), false);
    pair(0, info.cityName.value_or(QString()), IconFont::standard(IconFont::Standard::LocationOn),
         true);
    y += rowH + w(kStep);

    const QString describe = info.describe.value_or(QString());
    // The column is capped and centred: at scale 1 a page 1920 wide leaves (1920 - 1680) / 2 = 120
    // on either side, while a page narrower than the cap uses its full width.
    const double dw = std::min(width, w(kDescribeWidth));
    views::drawWrapped(
        p,
        QRectF((width - dw) / 2, y, dw, views::wrappedHeight(describe, kDescriptionSize, dw) + 2),
        describe, kDescriptionSize, Qt::white, Qt::AlignRight | Qt::AlignTop);
}

StarShowScreen::StarShowScreen(QWidget* parent)
    : QWidget(parent), tag_(kit::Navigator::instance().parameter(QStringLiteral("tag"))) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);

    // Looking up by tag as well as type lets star pages with different tags each have their own
    // controller.
    controller_ = kit::find<StarShowScreenController>(tag_);
    // The page owns this node and only lends it to the header, so it survives when the list builds
    // the header again.
    favouriteNode_ = new ui::FocusNode(QStringLiteral("favourite"), this);
    std::weak_ptr<StarShowScreenController> weak = controller_;
    connect(favouriteNode_, &ui::FocusNode::focusChanged, this, [weak](bool focused) {
        auto c = weak.lock();
        if (!c) return;
        c->favouriteFocused.set(focused);
        // The whole header comes into view.
        if (focused) c->scrollController->animateTo(0, 300, ui::easingCurve(ui::ScrollCurve::Ease));
    });

    header_ = new PageHeader(kit::tr(QStringLiteral("چولپانلار")), this);
    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    list_->setController(controller_->scrollController);
    list_->setItemBuilder([this](int index, double) { return extentOf(index); },
                          [this](int index) { return buildItem(index); });
    // The first arrow key on an unfocused page: the first title, or the favourite button while
    // there is none.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        // The favourite node is the fallback in three cases: the grid is not built, it has no
        // cards, or its first card has no node.
        if (Recommand6Grid* g = grid(); g && !g->cards().isEmpty())
            if (ui::FocusNode* first = ui::nodeOfWidget(g->cards().first())) return first;
        return favouriteNode_;
    });
    auto schedule = [this] {
        // The listeners hand sync to the frame scheduler instead of changing the list's items from
        // within the controller's notification.
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    };
    controller_->data.listen(this, schedule);
    controller_->loaded.listen(this, schedule);
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    layoutChildren();
    // The listeners above report later changes; this direct call shows data that the controller
    // had already loaded.
    sync();
}

StarShowScreen::~StarShowScreen() = default;

StarShowHeader* StarShowScreen::starHeader() const {
    return qobject_cast<StarShowHeader*>(list_->itemWidget(0));
}

// Item 1 is the grid. The result is nullptr while the list has no widget for it, which the callers
// have to check.
Recommand6Grid* StarShowScreen::grid() const {
    return qobject_cast<Recommand6Grid*>(list_->itemWidget(1));
}

// A built grid reports its real height; before that the height is worked out from the number of
// titles, so the list can place the item without building it.
double StarShowScreen::extentOf(int index) const {
    const StarShowEntity& d = controller_->data();
    if (index == 0) return StarShowHeader::heightFor(d.data.info);
    if (auto* g = grid()) return g->height();
    return Recommand6Grid::untitledHeight(int(d.data.movie.size()));
}

QWidget* StarShowScreen::buildItem(int index) {
    if (index == 0) return new StarShowHeader(controller_, favouriteNode_);
    return new Recommand6Grid(QString(), controller_->data().data.movie);
}

// Brings the list in line with the controller and may run repeatedly. Until loaded is set there
// are no items. A grid that does not exist yet needs no update here, because buildItem gives it
// the whole title list.
void StarShowScreen::sync() {
    if (!controller_->loaded()) {
        list_->setItemCount(0);
        return;
    }
    list_->setItemCount(2);
    const auto& movie = controller_->data().data.movie;
    if (auto* g = grid()) {
        if (g->count() < int(movie.size())) {
            // Only the missing tail is added: with 12 cards shown and 20 titles received, titles
            // 12 to 19 are appended. An equal count leaves the grid alone.
            g->append(std::vector<CommonItemVideo>(movie.begin() + g->count(), movie.end()));
        } else if (g->count() > int(movie.size())) {
            // A shorter list cannot be reached by appending, so the items are built anew.
            list_->rebuildItems();
        }
    }
    // The header reads the star's info at each paint, so a repaint picks up new texts.
    if (auto* h = starHeader()) h->update();
    // New titles or a new description change the item heights, so the extents are dropped after
    // the grid has been updated.
    list_->invalidateExtents();
    focusEntryOnceShown(this);
}

void StarShowScreen::layoutChildren() {
    header_->setGeometry(0, 0, width(), header_->boxHeight());
    const int top = int(std::lround(PageHeader::contentTop()));
    // The list takes what is left below the page header; the lower bound of 0 keeps its height
    // from going negative in a window shorter than the header.
    list_->setGeometry(0, top, width(), std::max(0, height() - top));
    list_->invalidateExtents();
}

void StarShowScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}
