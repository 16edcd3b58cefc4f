/*
 * Paints three kinds of cards and arranges them in fixed-width horizontal rows under an optional
 * heading. A row's constructor sets its heading and data, installs a builder through setCards and
 * finishes with getChildern, which stacks heading, strip and extra block and fixes the row's size.
 * The builder reads data_ by index and takes the card's focus node from cardNode. A new window
 * size refreshes the list's measures and runs getChildern again.
 */
#include "views/recommand_small_list.h"

#include "views/destrip_decoration.h"
#include "views/view_style.h"

#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using ui::w;

namespace {

// The picture block shared by the title cards: frame, picture, badge and describe strip.
struct PictureSpec {
    QSizeF box;  // picture box inside the frame
    views::ImageFit fit;
    QPointF badge;  // from the block's top-left
    QRectF band;    // left, bottom, width, height (bottom measured from the block's foot)
    // True ends a long describe text with an ellipsis; false lets the band's clip cut it.
    bool bandElide;
};

// Measures come from the arguments in design units, not from the widget's size. The block starts
// at the left edge, and a 258 box plus 12 for the frame spans the whole 270 card. What the card
// height leaves after block, gap and title is split equally above and below.
void paintTitleCard(QPainter& p, CardBase& card, const CommonItemVideo& item, double cardWidth,
                    double cardHeight, const PictureSpec& layout) {
    const double blockW = layout.box.width() + 12, blockH = layout.box.height() + 12;
    const double titleH = views::uiLineHeight(28);
    const double total = w(blockH) + w(20) + titleH;
    const double top = (w(cardHeight) - total) / 2;
    const QRectF block(0, top, w(blockW), w(blockH));
    views::drawFrame(p, block, w(views::kFrameWidth), w(views::kInsetFrameRadius),
                     card.focusedFlag());
    card.setOverlayShape(block, w(views::kInsetFrameRadius));
    const double inset = w(views::kFrameInset);
    const QRectF box = block.adjusted(inset, inset, -inset, -inset);
    views::drawPicture(p, box, w(views::kCardRadius), card.picture().image(), layout.fit);
    if (item.isVip && *item.isVip == 1) {
        views::drawVipBadge(p, block.topLeft() + QPointF(w(layout.badge.x()), w(layout.badge.y())));
    }
    // The band's top is a distance up from the block's foot: 6 with a height of 50 puts the strip
    // between 56 and 6 above it.
    const QRectF band(block.left() + w(layout.band.left()),
                      block.bottom() - w(layout.band.top()) - w(layout.band.height()),
                      w(layout.band.width()), w(layout.band.height()));
    p.save();
    p.setClipRect(band, Qt::IntersectClip);
    views::paintDecoration(p, band, views::getDestripDecoration(item.describe));
    views::drawLine(p, band, item.describe.value_or(QString()), 24, Qt::AlignCenter,
                    layout.bandElide);
    p.restore();
    const QRectF title((w(cardWidth) - w(254)) / 2, block.bottom() + w(20), w(254), titleH);
    views::drawLine(p, title, item.title.value_or(QString()), 28, Qt::AlignCenter, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

MySmallListItem::MySmallListItem(CommonItemVideo item, ui::FocusNode* node, QWidget* parent)
    : CardBase(node, parent), item_(std::move(item)) {
    setOverlays({false, true, false});
    setOnTap([vid = item_.vid] {
        if (vid) openMovieDetailPage(*vid);
    });
    picture().load(item_.thumb.value_or(QString()), w(270), ui::NetworkImage::Fit::Width);
}

void MySmallListItem::paintCard(QPainter& p) {
    paintTitleCard(
        p, *this, item_, 270, 470,
        {QSizeF(258, 375), views::ImageFit::Fill, QPointF(5, 5), QRectF(7, 6, 257, 50), true});
}

RecommandSmallMvItem::RecommandSmallMvItem(CommonItemVideo item, ui::FocusNode* node,
                                           QWidget* parent)
    : CardBase(node, parent), item_(std::move(item)) {
    setOverlays({false, true, false});
    setOnTap([vid = item_.vid] {
        if (vid) openMovieDetailPage(*vid);
    });
    picture().load(item_.thumb.value_or(QString()), w(263), ui::NetworkImage::Fit::Height);
}

void RecommandSmallMvItem::paintCard(QPainter& p) {
    paintTitleCard(
        p, *this, item_, 270, 280,
        {QSizeF(258, 173), views::ImageFit::Cover, QPointF(0, 0), QRectF(4, 4, 254, 50), false});
}

RecommandSmallIconListItem::RecommandSmallIconListItem(HomeRecommendStar item, ui::FocusNode* node,
                                                       QWidget* parent)
    : CardBase(node, parent), item_(std::move(item)) {
    setOverlays({false, true, true});
    // The star's id is read from url as a decimal number, so "123" opens page 123. A missing url
    // or one that is not a number fails the parse, and the tap then does nothing.
    setOnTap([url = item_.url.value_or(QString())] {
        bool ok = false;
        const qint64 id = url.toLongLong(&ok, 10);
        if (ok) openStarShowPage(id);
    });
    picture().load(item_.thumb.value_or(QString()), w(440), ui::NetworkImage::Fit::Bound);
}

void RecommandSmallIconListItem::paintCard(QPainter& p) {
    const double nameH = views::uiLineHeight(28);
    const double total = w(220) + w(10) + nameH;
    const double top = (w(310) - total) / 2;
    // The avatar's centre is at 15 + 110 = 125, the middle of the 250 wide name line, which is
    // also the row's extent per card. Radii of half the side make circles of frame, picture and
    // overlay.
    const QRectF avatar(w(15), top, w(220), w(220));
    views::drawFrame(p, avatar, w(views::kFrameWidth), w(110), focusedFlag());
    const double inset = w(views::kFrameInset);
    const QRectF inner = avatar.adjusted(inset, inset, -inset, -inset);
    views::drawPicture(p, inner, inner.width() / 2, picture().image(), views::ImageFit::Cover);
    setOverlayShape(avatar, w(110));
    views::drawLine(p, QRectF(0, avatar.bottom() + w(10), w(250), nameH),
                    item_.title.value_or(QString()), 28, Qt::AlignCenter, false);
}

// ---------------------------------------------------------------------------------------------

namespace views {

// Leaves getChildern to the derived constructors: heading and cards are not set yet, and a virtual
// call from here would miss their overrides.
SmallRowBase::SmallRowBase(const RowSpec& layout, QWidget* parent)
    : QWidget(parent), layout_(layout) {
    strip_ = new CardStrip(1000, layout.arrowHeight, ArrowRule::Row, this);
    scrollController_ = new ui::ScrollController(this);
    ui::ScrollView* l = strip_->list();
    l->setShrinkWrap(layout.shrinkWrap);
    l->setController(scrollController_);
    // The list holds computed measures, so they are set again for the new window size and the card
    // extents invalidated before the row is laid out. The lambda reads layout_ because the layout
    // parameter may refer to a temporary that is gone by then.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        list()->setPadding(QMarginsF(w(layout_.padLeft), 0, w(layout_.padRight), 0));
        list()->setCacheExtent(w(layout_.cacheExtent));
        list()->invalidateExtents();
        getChildern();
    });
    l->setPadding(QMarginsF(w(layout.padLeft), 0, w(layout.padRight), 0));
    l->setCacheExtent(w(layout.cacheExtent));
}

// The key is the position, not the item, so after new data node 3 serves whichever card is now at
// index 3. The row is the nodes' Qt parent, so they outlive a card that the list discards.
MyFocusNode* SmallRowBase::cardNode(int index) {
    auto it = nodes_.find(index);
    if (it != nodes_.end()) return it.value();
    auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
    node->setDebugLabel(QStringLiteral("card-%1").arg(index));
    nodes_.insert(index, node);
    return node;
}

// Just stores the values: they affect the row's height at the next getChildern, so the rows call
// this first.
void SmallRowBase::setHeading(bool shown, const QString& text, double underlineWidth) {
    headingShown_ = shown;
    heading_ = text;
    underline_ = underlineWidth;
}

void SmallRowBase::setCards(int count, std::function<QWidget*(int)> build) {
    list()->setItemBuilder([this](int, double) { return w(layout_.cardExtent); }, std::move(build));
    list()->setItemCount(count);
}

// Has to add up to the steps in paintEvent plus the space under the underline. The poster row
// gives 10 + line height + 10 + 12 + 10; a hidden heading takes no space.
double SmallRowBase::headingHeight() const {
    if (!headingShown_) return 0;
    return (layout_.spacer ? w(10) : 0) + views::uiLineHeight(34) + w(10) + w(12) +
           w(layout_.underlineBottom);
}

// y runs down the row and ends as its height. In the poster row without a heading the strip takes
// 40 to 510, and a show-more card adds 20 + 88, so the row is 618 high.
void SmallRowBase::getChildern() {
    const double width = w(1920);
    double y = w(layout_.topMargin);
    const double hh = headingHeight();
    headingRect_ = QRectF(0, y, width - w(100), hh);
    y += hh;
    strip_->setGeometry(0, int(std::lround(y)), int(std::lround(width)),
                        int(std::lround(w(layout_.areaHeight))));
    y += w(layout_.areaHeight);
    placeExtra(y);
    y += extraHeight();
    setFixedSize(int(std::lround(width)), int(std::lround(y)));
    update();
}

void SmallRowBase::paintEvent(QPaintEvent*) {
    if (!headingShown_) return;
    QPainter p(this);
    // A column at the right, its parts centred on one another.
    const double textW = QFontMetricsF(uiFont(34)).horizontalAdvance(heading_);
    // The column is as wide as its widest part and ends 100 from the row's right edge. A 150 wide
    // text, an 80 underline and the 200 spacer give a column from 1620 to 1820, centred on 1720,
    // so the underline runs from 1680 to 1760.
    const double colW = std::max({textW, w(underline_), layout_.spacer ? w(200) : 0.0});
    const double right = headingRect_.right();
    const double cx = right - colW / 2;
    double y = headingRect_.top() + (layout_.spacer ? w(10) : 0);
    const double th = views::uiLineHeight(34);
    drawLine(p, QRectF(cx - colW / 2, y, colW, th), heading_, 34, Qt::AlignCenter, false);
    y += th + w(10);
    drawBar(p, QRectF(cx - w(underline_) / 2, y, w(underline_), w(12)), w(6));
}

}  // namespace views

// ---------------------------------------------------------------------------------------------

RecommandSmallList::RecommandSmallList(std::optional<QString> title,
                                       std::vector<CommonItemVideo> data, bool showMore,
                                       std::function<void()> onMore, QWidget* parent)
    : SmallRowBase({40, true, 10, 470, 78, 64, true, 254, 450, 295}, parent),
      showMore_(showMore),
      onMore_(std::move(onMore)) {
    const QString t = title.value_or(QString());
    // The underline takes 8 per UTF-16 unit of the title, so 10 units give 80; an absent or empty
    // title hides the heading.
    setHeading(!t.isEmpty(), t, t.size() * 8.0);
    // The card has to exist before getChildern runs, which places it through placeExtra.
    if (showMore_) {
        moreNode_ = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
        moreNode_->setDebugLabel(QStringLiteral("more"));
        more_ = new MoreCard(moreNode_, this);
        more_->setOnTap([this] {
            if (onMore_) onMore_();
        });
        // The entry follows the focus at once, without the cards' delay.
        more_->setOnFocusChange([this](bool focused) {
            focusFlags_[QStringLiteral("more")] = focused ? 1 : 0;
            more_->setShownFocused(focused);
        });
    }
    data_ = std::move(data);
    showData();
    getChildern();
}

// No new layout is needed: the row's size depends on its spec, heading and show-more card, not on
// the number of items.
void RecommandSmallList::setData(std::vector<CommonItemVideo> data) {
    data_ = std::move(data);
    showData();
}

void RecommandSmallList::showData() {
    // A new builder discards the built cards; the cards in range are built from data_.
    setCards(int(data_.size()), [this](int i) -> QWidget* {
        return new MySmallListItem(data_[size_t(i)], cardNode(i));
    });
}

// Uses the same 20 and 88 as placeExtra; if they differed, the card would be cut off or leave a
// gap at the row's foot.
double RecommandSmallList::extraHeight() const {
    return showMore_ ? w(20) + w(88) : 0;
}

void RecommandSmallList::placeExtra(double top) {
    if (!more_) return;
    more_->setGeometry(int(std::lround(w(90))), int(std::lround(top + w(20))),
                       int(std::lround(w(1920) - 2 * w(90))), int(std::lround(w(88))));
}

RecommandSmallMvList::RecommandSmallMvList(std::optional<QString> title,
                                           std::vector<CommonItemVideo> data, QWidget* parent)
    : SmallRowBase({40, false, 10, 280, 70, 70, false, 250, 260, 294}, parent),
      data_(std::move(data)) {
    const QString t = title.value_or(QString());
    setHeading(!t.isEmpty(), t, 100);
    setCards(int(data_.size()), [this](int i) -> QWidget* {
        return new RecommandSmallMvItem(data_[size_t(i)], cardNode(i));
    });
    getChildern();
}

RecommandSmallIconList::RecommandSmallIconList(std::optional<QString> /*title*/,
                                               std::vector<HomeRecommendStar> data, QWidget* parent)
    : SmallRowBase({30, false, 0, 310, 78, 78, false, 200, 260, 250}, parent),
      data_(std::move(data)) {
    setHeading(true, QStringLiteral("تەۋسىيە چولپانلا"), 100);
    // The builder indexes data_, which this row does not change after construction, so the count
    // given here stays right.
    setCards(int(data_.size()), [this](int i) -> QWidget* {
        return new RecommandSmallIconListItem(data_[size_t(i)], cardNode(i));
    });
    getChildern();
}
