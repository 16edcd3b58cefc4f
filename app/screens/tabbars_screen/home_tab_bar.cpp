/*
 * Draws the row of tabs and keeps each one in step with the controller's focus and selection. A
 * change of the tab list rebuilds the buttons through the frame scheduler, while a change of the
 * current type or of focus only calls sync on the existing ones. Sizes are design units scaled by
 * ui::w at layout and paint time, except kFloatingExtra, which is added as raw pixels. Each button
 * paints its own pill and title; the bar paints the fade behind them and the underline.
 */
#include "screens/tabbars_screen/home_tab_bar.h"

#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>

namespace home {

namespace {

constexpr double kTabTitleSize = 34;
constexpr double kPillHeight = 70;
constexpr double kPillRadius = 40;
constexpr double kUnderlineWidth = 90;
constexpr double kUnderlineHeight = 10;
constexpr double kSlotMargin = 5;
constexpr double kBarEndPadding = 20;
constexpr double kEndGap = 90;

// known tells a tab with no entry in the map from one whose entry is false, as the return value is
// false for both. The underline in HomeTabBar::paintEvent depends on that difference.
bool focusedOf(const CommonHomeScreenController& c, const QString& type, bool* known = nullptr) {
    const auto& map = c.tabFocused.value();
    const auto it = map.find(type);
    if (known) *known = it != map.end();
    return it != map.end() && it.value();
}

}  // namespace

double getWidth(const QString& title) {
    return 40 + views::boundingTextSize(title, kTabTitleSize, 1500).width();
}

// A title measuring 100 gives 140 and is widened to 180; one measuring 200 gives 240 and keeps it.
double tabSlotWidth(const QString& title) {
    return std::max(getWidth(title), 180.0);
}

// --- button ---

HomeTabButton::HomeTabButton(std::shared_ptr<CommonHomeScreenController> controller, QString type,
                             QString title, QWidget* parent)
    : ui::FocusableWidget(nullptr, parent),
      controller_(std::move(controller)),
      type_(std::move(type)),
      title_(std::move(title)),
      animation_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::NoFocus);
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.toDouble();
        update();
    });
    // Set directly, not animated, so a button rebuilt for the focused tab is filled from its first
    // paint.
    fill_ = focusedOf(*controller_, type_) ? 1 : 0;
}

void HomeTabButton::sync() {
    const double target = focusedOf(*controller_, type_) ? 1 : 0;
    // The target is compared with the value the fill is heading for, not the one it has now.
    // Repeated syncs then leave a running animation alone, and a reversal starts from the current
    // fill: losing focus at 0.4 runs from 0.4 to 0 without a jump.
    const double end = animation_->state() == QAbstractAnimation::Running
                           ? animation_->endValue().toDouble()
                           : fill_;
    if (end != target) {
        animation_->stop();
        animation_->setStartValue(fill_);
        animation_->setEndValue(target);
        animation_->start();
    }
    // Needed even when the fill stays put, because the title's colour also depends on the current
    // type.
    update();
}

void HomeTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    bool known = false;
    const bool focused = focusedOf(*controller_, type_, &known);
    QPainterPath pill;
    // At scale 1 the 70 high pill gets min(40, 35) = 35, so its ends are half circles.
    const double r = std::min(ui::w(kPillRadius), box.height() / 2);
    pill.addRoundedRect(box, r, r);
    p.setClipPath(pill);
    if (known && fill_ > 0) {
        QColor gold(views::kGold);
        gold.setAlphaF(fill_);
        p.fillPath(pill, gold);
    }
    const bool current = controller_->currentType() == type_;
    p.setPen(QColor((current && focused) ? views::kPageBackground : 0xFFFFFFFF));
    p.setFont(views::uiFont(kTabTitleSize));
    // The service's tab title, in its own direction.
    ui::drawText(p, box, title_, Qt::AlignCenter, Qt::LayoutDirectionAuto);
}

// --- bar ---

HomeTabBar::HomeTabBar(std::shared_ptr<CommonHomeScreenController> controller, bool isListItem,
                       QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), isListItem_(isListItem) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    auto rebuild = [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { buildChildTitleItem(); });
    };
    controller_->topTitle.listen(this, rebuild);
    controller_->currentType.listen(this, [this] { repaintButtons(); });
    controller_->tabFocused.listen(this, [this] { repaintButtons(); });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    relayout();
}

void HomeTabBar::setButtonsShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    // Runs at once rather than through the scheduler, so both bars can change over within one
    // event.
    buildChildTitleItem();
}

HomeTabButton* HomeTabBar::getSmallChild(const QString& type, const QString& title) {
    auto* button = new HomeTabButton(controller_, type, title, this);
    MyFocusNode* node = controller_->getTopButtonFocus(type, 0);
    std::weak_ptr<CommonHomeScreenController> weak = controller_;
    // The callback stays on a node obtained from the controller, so it holds the controller
    // weakly; a shared pointer here could keep the controller alive through its own node.
    node->onActivate = [weak, type] {
        if (auto c = weak.lock()) c->bigTitleSelected(type);
    };
    button->setFocusNode(node);
    return button;
}

void HomeTabBar::buildChildTitleItem() {
    // Removed in the same event as the other bar builds its buttons: the focused tab's node is
    // attached again at once and keeps the focus.
    for (HomeTabButton* b : buttons_) {
        // Hiding takes the button off the screen now, while deleteLater waits for the event loop,
        // in case the rebuild was started from one of the button's own events.
        b->hide();
        b->deleteLater();
    }
    buttons_.clear();
    if (shown_) {
        for (const Navbar& entry : controller_->topTitle->data.navbar) {
            const QString type = entry.type.value_or(QString());
            if (type == QLatin1String("all")) continue;
            HomeTabButton* button = getSmallChild(type, entry.title.value_or(QString()));
            buttons_.append(button);
            button->show();
        }
    }
    relayout();
    update();
}

void HomeTabBar::repaintButtons() {
    for (HomeTabButton* b : buttons_) b->sync();
    update();
}

void HomeTabBar::relayout() {
    const double extra = isListItem_ ? 0 : kFloatingExtra;
    const int width = int(std::lround(ui::w(1920)));
    const int height = int(std::lround(ui::w(kBarHeight + kBottomMargin) + extra));
    setFixedSize(width, height);
    // The slots stand in one row from the right edge: the first tab rightmost, after the gap.
    double right = ui::w(1920 - kBarEndPadding - kEndGap);
    // Each call returns the right edge for the next slot, so the order of buttons_ is the order on
    // screen. At scale 1 the first slot ends at 1920 - 20 - 90 = 1790; if it is 180 wide it
    // reaches 1610, and the next one ends at 1605.
    for (HomeTabButton* b : buttons_) right = buildBigTitleItem(b, right);
}

double HomeTabBar::buildBigTitleItem(HomeTabButton* button, double right) {
    const double extra = isListItem_ ? 0 : kFloatingExtra;
    const double innerTop = extra;
    const double innerBottom = ui::w(kBarHeight - kBottomMargin) + extra;
    const double centre = (innerTop + innerBottom) / 2;
    const double slot = ui::w(tabSlotWidth(button->title()));
    const double left = right - slot;
    // The pill and its underline are one column centred in the slot.
    const double column = ui::w(kPillHeight + kUnderlineHeight);
    // For the inline bar at scale 1 the centre is 95 / 2 = 47.5 and the column is 80 high, so the
    // pill starts at 7.5 and the underline's space ends at 87.5. The floating bar moves all of
    // this down by 30 pixels.
    const double top = centre - column / 2;
    button->setGeometry(ui::edgeRect(left, top, slot, ui::w(kPillHeight)));
    return left - ui::w(kSlotMargin);
}

void HomeTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isListItem_) {
        // The fade belongs to the bar's box: it is clear where the box ends, and the margin
        // under it stays unpainted.
        const QRectF box(0, 0, width(), height() - ui::w(kBottomMargin));
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, QColor(0xFF000000));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(box, g);
    }
    const QString current = controller_->currentType();
    for (HomeTabButton* b : buttons_) {
        if (b->type() != current) continue;
        bool known = false;
        const bool focused = focusedOf(*controller_, b->type(), &known);
        // A focused current tab already shows the gold pill, so the underline marks it only while
        // focus is elsewhere. A tab with no focus entry gets neither.
        if (!known || focused) continue;
        const QRectF pill = b->geometry();
        // The line lies below the button's rectangle, where the button itself could not paint. In
        // a QRectF bottom() is y plus height, so the line starts exactly where the pill ends.
        const QRectF line(pill.center().x() - ui::w(kUnderlineWidth) / 2, pill.bottom(),
                          ui::w(kUnderlineWidth), ui::w(kUnderlineHeight));
        QPainterPath path;
        path.addRoundedRect(line, ui::w(5), ui::w(5));
        p.fillPath(path, QColor(views::kGold));
    }
}

}  // namespace home
