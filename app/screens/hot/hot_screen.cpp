/*
 * Shows the hot ranking and turns focus and taps into requests. A selector passes its choice to
 * the controller, whose observable type and data then make HotScreen refresh its grid; the grid
 * asks the callbacks set in the constructor for a cell's shape, key and card. Focus nodes and the
 * maps of what is focused live in the controller, so cards can be thrown away and rebuilt without
 * losing them. Selectors and cards hold the controller weakly and check it before use.
 */
#include "screens/hot/hot_screen.h"

#include "providers/hot_provider.h"
#include "tools/nav_utils.h"
#include "views/page_back_button.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

using ui::w;

namespace {
constexpr double kHotTop = 30;
constexpr double kHotLabelSize = 34;
constexpr double kHotLabelPadX = 24;
constexpr double kHotLabelPadY = 6;
constexpr double kHotBarWidth = 100;
constexpr double kHotBarHeight = 12;
constexpr double kHotBarBelow = 6;
constexpr double kHotSelectorGap = 20;
constexpr double kHotRowGap = 10;
constexpr double kHotGridTopGap = 20;
constexpr double kHotSelectorRadius = 10;

constexpr double kHotPosterWidth = 274;
constexpr double kHotTitleGap = 10;
}  // namespace

namespace hot {

// The focus node and label_ are both made from the same translated text. They have to agree, since
// the controller records focus under the node's label and barShown() looks it up under label_.
HotSelector::HotSelector(HotScreenController* controller, HotScreen::Choice choice, QWidget* parent)
    : MyInkWell(controller->getTopTitleFocus(kit::tr(QString::fromUtf8(choice.label))), parent),
      controller_(controller),
      choice_(choice),
      label_(kit::tr(QString::fromUtf8(choice.label))) {
    setOverlays({false, true, true});
    setOnTap([this] { choose(); });
    // A gain loads the choice; focus given back as a dialog above closes is no move.
    connect(this, &ui::FocusableWidget::focusChanged, this, [this](bool focused, bool restored) {
        if (focused && !restored) choose();
    });
    // A choice or a focus move changes the look of other selectors too, so each one listens to the
    // shared values and not just to its own focus.
    auto repaint = [this] { update(); };
    controller->type.listen(this, repaint);
    controller->hot.listen(this, repaint);
    controller->buttonFocused.listen(this, repaint);
}

// Sets only the half of the ranking this selector stands for; the other half stays. Choosing type
// 5 and then "week" asks for type 5 over the week.
void HotSelector::choose() {
    if (!controller_) return;
    if (choice_.isType) {
        controller_->chooseType(choice_.type);
    } else {
        controller_->chooseHot(QString::fromLatin1(choice_.hot));
    }
}

// The controller starts with type 1 and "month", so at first the last selector of each row is the
// chosen one.
bool HotSelector::isChosen() const {
    if (!controller_) return false;
    return choice_.isType ? controller_->type.value() == choice_.type
                          : controller_->hot.value() == QLatin1String(choice_.hot);
}

bool HotSelector::barShown() const {
    if (!controller_ || !isChosen()) return false;
    const auto& focused = controller_->buttonFocused.value();
    auto it = focused.find(label_);
    // A label missing from the map has not had a focus change yet and counts as unfocused, so the
    // bar shows from the start.
    return it == focused.end() || !it->second;
}

QSize HotSelector::sizeHint() const {
    const QFontMetricsF m(views::uiFont(kHotLabelSize));
    // The bar sets a lower limit: a label narrower than 100 still gives 100 + 2 * 24 = 148 before
    // scaling.
    const double width =
        std::max(m.horizontalAdvance(label_), w(kHotBarWidth)) + 2 * w(kHotLabelPadX);
    // Must match the stack drawn in paintEvent(): 6 above the label, the label, 6, the bar of 12,
    // and 6 below it. Room for the bar is kept even while it is hidden, so the row does not shift.
    const double height = m.height() + 2 * w(kHotLabelPadY) + w(kHotBarHeight) + w(kHotBarBelow);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void HotSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    setOverlayShape(box, w(kHotSelectorRadius));
    const bool focused = isFocused();
    if (focused) {
        QPainterPath path;
        path.addRoundedRect(box, w(kHotSelectorRadius), w(kHotSelectorRadius));
        p.fillPath(path, QColor::fromRgba(views::kGold));
    }
    const QFontMetricsF m(views::uiFont(kHotLabelSize));
    const QRectF label(0, w(kHotLabelPadY), width(), m.height());
    p.save();
    p.setFont(views::uiFont(kHotLabelSize));
    p.setPen(focused ? Qt::black : Qt::white);
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(label, label_, option);
    p.restore();
    if (barShown()) {
        views::drawBar(p,
                       QRectF((width() - w(kHotBarWidth)) / 2, label.bottom() + w(kHotLabelPadY),
                              w(kHotBarWidth), w(kHotBarHeight)),
                       w(kHotBarHeight) / 2);
    }
    paintOverlays(p);
}

// Takes the focus node kept for this index, so a card rebuilt in the same place gets the same node
// as the one before it.
HotCard::HotCard(HotScreenController* controller, HotMoreInfo item, qint64 type, int index,
                 QWidget* parent)
    : MyInkWell(controller->getGridFocusNode(index), parent),
      controller_(controller),
      item_(std::move(item)),
      type_(type),
      index_(index),
      picture_(this) {
    setOverlays({false, true, false});
    // The id is copied into the handler; a title without one does nothing when tapped.
    setOnTap([vid = item_.vid] {
        if (vid) openMovieDetailPage(*vid);
    });
    // The picture is not part of the cache key, so the pixels drawn without it must be dropped by
    // hand or they would stay on screen. Connected before load(), so a signal sent from within
    // that call is not missed.
    connect(&picture_, &ui::NetworkImage::ready, this, [this] {
        cache_.invalidate();
        update();
        ui::requestPaintAhead(this);
    });
    picture_.load(item_.thumb.value_or(QString()), w(kHotPosterWidth),
                  ui::NetworkImage::Fit::Width);
    // A card rebuilt while its index is marked as focused starts at full size.
    setPaintScale(counted() ? 1.0 : views::kCardRestScale);
}

bool HotCard::counted() const {
    if (!controller_) return false;
    const auto& m = controller_->cardFocused.value();
    auto it = m.find(QString::number(index_));
    return it != m.end() && it->second == 1;
}

// The map is written first because counted(), used for the scale just below, reads it back.
void HotCard::onFocusChanged(bool focused) {
    if (controller_) {
        controller_->cardFocused.update(
            [&](std::map<QString, int>& m) { m[QString::number(index_)] = focused ? 1 : 0; });
    }
    setPaintScale(counted() ? 1.0 : views::kCardRestScale);
    MyInkWell::onFocusChanged(focused);
}

double HotCard::shownScale() const {
    return counted() ? 1.0 : views::kCardRestScale;
}

ui::PaintCache::Key HotCard::cacheKey() const {
    // Title and VIP mark are left out because item_ does not change after construction.
    return {shownScale(), ui::w(1000)};
}

// Uses the same key and drawing as paintEvent(), so pixels prepared here fit the next paint as
// long as the scales hold.
bool HotCard::paintAhead() {
    const double s = shownScale();
    return cache_.fill(this, cacheKey(), [this, s](QPainter& cp) { paintCard(cp, s); });
}

void HotCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double s = shownScale();
    cache_.paint(p, this, cacheKey(), [this, s](QPainter& cp) { paintCard(cp, s); });
    p.setRenderHint(QPainter::Antialiasing);
    // Overlays are drawn live over the kept pixels, under the same scaling about the centre as
    // paintCard(). At 0.97 a card 200 wide has its left edge at 3 and its right edge at 197.
    // QRectF keeps the half pixel that an integer centre would lose.
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    paintOverlays(p);
}

QRectF HotCard::posterRect() const {
    const double posterW = std::min(w(kHotPosterWidth), double(width()));
    const double posterH = w(type_ == 5 ? 171 : 370);
    const double total = posterH + w(kHotTitleGap) + views::uiLineHeight(views::kCardTitleSize);
    // When poster and title are taller than the card, the top stays at 0 and the excess runs off
    // the bottom. At scale 1, a 30 high title makes 370 + 10 + 30 = 410, so a card 420 high starts
    // its poster at 5.
    return QRectF(QRectF(rect()).center().x() - posterW / 2, std::max(0.0, (height() - total) / 2),
                  posterW, posterH);
}

QRectF HotCard::titleRect() const {
    return QRectF(0, posterRect().bottom() + w(kHotTitleGap), width(),
                  views::uiLineHeight(views::kCardTitleSize));
}

void HotCard::paintCard(QPainter& p, double s) {
    p.setRenderHint(QPainter::Antialiasing);
    // Focus is read from the scale, not from the widget: the kept pixels are filed under the
    // scale, and a look that depended on anything else could be reused wrongly.
    const bool focused = s >= 1.0;
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    const QRectF poster = posterRect();
    // Given before scaling, since paintEvent() scales the painter again for the overlays.
    setOverlayShape(poster, w(views::kCardRadius));
    views::drawFramedPoster(p, poster, picture_.image(), focused, item_.isVip && *item_.isVip == 1);
    views::drawLine(p, titleRect(), item_.title.value_or(QString()), views::kCardTitleSize,
                    Qt::AlignCenter, false);
}

}  // namespace hot

// Listed from left to right as placed on screen. isType decides whether type or hot is read; the
// other field is ignored.
const std::vector<HotScreen::Choice>& HotScreen::typeRow() {
    static const std::vector<Choice> row = {
        {"پروگرامما", true, 10, ""}, {"mv ناخشا", true, 5, ""}, {"كارتونلار", true, 3, ""},
        {"قىسىملىق", true, 2, ""},   {"كىنولار", true, 1, ""},
    };
    return row;
}

const std::vector<HotScreen::Choice>& HotScreen::periodRow() {
    static const std::vector<Choice> row = {
        {"ھەپتىلىك ئاۋاتلىقى", false, 0, "week"},
        {"ئايلىق ئاۋاتلىقى", false, 0, "month"},
    };
    return row;
}

HotScreen::HotScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);

    auto& registry = kit::Registry::instance();
    // The provider goes in first because the controller's constructor looks it up in the registry.
    registry.putNew<HotProvider>();
    controller_ = registry.putNew<HotScreenController>();

    back_ = new PageBackButton(this);
    for (const Choice& c : typeRow())
        types_.push_back(new hot::HotSelector(controller_.get(), c, this));
    for (const Choice& c : periodRow())
        periods_.push_back(new hot::HotSelector(controller_.get(), c, this));

    // Rows keep the height of the grid's design width whatever the view's rounding.
    grid_ =
        new PosterGrid(PosterGrid::Layout::filledRows(kColumns, kColumnGap, 0, kGridWidth), this);
    grid_->setController(controller_->scrollController);
    grid_->setCacheExtent(w(kCacheExtent));
    // Read afresh through the controller, so the cell shape follows the type as soon as it is
    // chosen, even before the reply arrives.
    grid_->setCellAspect([this] { return cellAspect(controller_->type.value()); });
    // A row's cards are made anew only when the titles it shows (or the kind) change.
    grid_->setCellKey([this](int index) {
        const auto& vid = controller_->data.value().data.moreInfo.at(size_t(index)).vid;
        return QVariant(QVariantList{controller_->type.value(), vid ? QVariant(*vid) : QVariant()});
    });
    grid_->setCellBuilder([this](int index, QWidget* parent) -> QWidget* {
        const auto& list = controller_->data.value().data.moreInfo;
        return new hot::HotCard(controller_.get(), list.at(size_t(index)),
                                controller_->type.value(), index, parent);
    });

    // The first arrow key on an unfocused page: the first card, or while there is none the
    // selector of the kind in force (a gain reloads it, and shows the same kind).
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        if (card(0)) return controller_->getGridFocusNode(0);
        for (auto* s : types_)
            if (s->isChosen()) return s->focusNode();
        return nullptr;
    });

    kit::rebuildOn(
        this, [this] { sync(); }, controller_->data, controller_->type);
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        // The extent is a scaled length, so it has to be worked out again for the new window.
        grid_->setCacheExtent(w(kCacheExtent));
        layoutChildren();
    });
    sync();
    layoutChildren();
}

HotScreen::~HotScreen() = default;

// Compares the untranslated key, so the result does not depend on the language in use.
hot::HotSelector* HotScreen::selector(const QString& key) const {
    for (auto* s : types_)
        if (s->key() == key) return s;
    for (auto* s : periods_)
        if (s->key() == key) return s;
    return nullptr;
}

ui::ScrollView* HotScreen::grid() const {
    return grid_;
}

hot::HotCard* HotScreen::card(int index) const {
    // Null when the grid has no cell at that index.
    return qobject_cast<hot::HotCard*>(grid_->cell(index));
}

void HotScreen::sync() {
    grid_->refresh(int(controller_->data.value().data.moreInfo.size()));
}

void HotScreen::layoutChildren() {
    // The back button and the type row start no higher than the window's title strip lets them.
    const double top = views::belowTitleStrip(w(kHotTop));
    back_->move(int(std::lround(w(kHotTop))), int(top));
    auto placeRow = [this](const std::vector<hot::HotSelector*>& row, double top) {
        double total = 0;
        for (auto* s : row) total += s->sizeHint().width();
        // The gaps lie between selectors, one fewer than there are; the row must not be empty, as
        // size() is unsigned. Widths 150, 200 and 150 give 540 with two gaps of 20, so on a page
        // 1920 wide they start at 690, 860 and 1080.
        total += (row.size() - 1) * w(kHotSelectorGap);
        double x = (width() - total) / 2;
        double height = 0;
        for (auto* s : row) {
            const QSize size = s->sizeHint();
            s->setGeometry(int(std::lround(x)), int(std::lround(top)), size.width(), size.height());
            x += size.width() + w(kHotSelectorGap);
            height = std::max(height, double(size.height()));
        }
        // The bottom of the tallest selector, from which the next row is measured.
        return top + height;
    };
    double y = placeRow(types_, top);
    y = placeRow(periods_, y + w(kHotRowGap));
    y += w(kHotGridTopGap);
    grid_->setGeometry(ui::edgeRect((width() - w(kGridWidth)) / 2, y, w(kGridWidth), height() - y));
    // Called even if the rectangle came out the same, in which case Qt sends the grid no resize
    // event.
    grid_->invalidateExtents();
}

void HotScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}
