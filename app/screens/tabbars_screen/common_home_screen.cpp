/*
 * Turns the home controller's state into widgets: a progress ring, an error text, or the list of
 * rows with the floating tab bar over it. Changed observables go to scheduleSync, which has the
 * frame scheduler run _buildMixState; in the loaded state that calls getScreenMainView, which
 * builds the view once and later only updates its rows and bars. Row heights sit in heights_,
 * shared by the list's extent callback, the row builder and the window resize handling. Apart from
 * this, the page finds its route, sets a back guard on it and tells the controller whether it is
 * covered.
 */
#include "screens/tabbars_screen/common_home_screen.h"

#include "screens/tabbars_screen/home_rows.h"
#include "screens/tabbars_screen/home_tab_bar.h"
#include "toolbars/home_app_bar.h"
#include "tools/cache_util.h"
#include "tools/dialogs/back_toast.h"
#include "tools/my_widget_order_traversal_policy.h"
#include "tools/nav_utils.h"
#include "tools/player_warm_up.h"
#include "views/recommand_grids.h"
#include "views/title_strip.h"
#include "views/view_style.h"

#include "kit/console.h"
#include "kit/frame_scheduler.h"
#include "kit/guard.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <exception>

namespace home {

// One row of the list: a box that keeps its content at the top and follows its height, so the
// content of the rows from the banner on can be replaced while the row keeps its place.
class HomeRow : public QWidget {
    Q_OBJECT
  public:
    explicit HomeRow(int index, QWidget* parent = nullptr) : QWidget(parent), index_(index) {
        setFocusPolicy(Qt::NoFocus);
    }
    int index() const { return index_; }
    QWidget* content() const { return content_; }
    double contentHeight() const { return content_ ? content_->height() : 0; }

    // Takes over the new content by reparenting it. The old content loses its event filter first,
    // so a late resize of it cannot be reported as this row's height. Callers read contentHeight()
    // afterwards instead of waiting for heightChanged; with a null content it is 0.
    void setContent(QWidget* content) {
        if (content_) {
            content_->removeEventFilter(this);
            content_->hide();
            content_->deleteLater();
        }
        content_ = content;
        if (!content_) return;
        content_->setParent(this);
        content_->move(0, 0);
        content_->installEventFilter(this);
        content_->show();
    }

  signals:
    void heightChanged(int index, double height);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == content_ && event->type() == QEvent::Resize)
            emit heightChanged(index_, contentHeight());
        return QWidget::eventFilter(watched, event);
    }

  private:
    int index_;
    QPointer<QWidget> content_;
};

namespace {

// The centred progress ring shown until the first feed arrives.
class ProgressRing : public QWidget {
  public:
    explicit ProgressRing(QWidget* parent) : QWidget(parent), spin_(new QVariantAnimation(this)) {
        setFocusPolicy(Qt::NoFocus);
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(1000);
        spin_->setLoopCount(-1);
        connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
    }

  protected:
    // Spinning costs a frame every few milliseconds: only while the ring can be seen, not once
    // the feed has come or a page covers home.
    void showEvent(QShowEvent*) override { spin_->start(); }
    void hideEvent(QHideEvent*) override { spin_->stop(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = 36;
        const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        QPen pen(QColor(views::kGold), 4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start
        // turns the ring clockwise: at angle_ 90 the arc starts at -1440. Its span of 4320 is 270
        // degrees, which leaves a quarter open.
        p.drawArc(box, int(-angle_ * 16), 270 * 16);
    }

  private:
    QVariantAnimation* spin_;
    double angle_ = 0;
};

// Paints the background of the current tab behind the list.
class Backdrop : public QWidget {
  public:
    Backdrop(std::shared_ptr<CommonHomeScreenController> controller, QWidget* parent)
        : QWidget(parent), controller_(std::move(controller)) {
        setFocusPolicy(Qt::NoFocus);
        controller_->currentType.listen(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), CommonHomeScreen::getDecoration(controller_->currentType(), width()));
    }

  private:
    std::shared_ptr<CommonHomeScreenController> controller_;
};

// The back guard is a plain lambda, not a coroutine, so it needs a task to hand back when its page
// is gone.
QCoro::Task<bool> allowLeaving() {
    co_return true;
}

}  // namespace
}  // namespace home

using home::HomeRow;

CommonHomeScreen::CommonHomeScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);

    CommonHomeScreenController::registerProviders();
    controller_ = kit::Registry::instance().putNew<CommonHomeScreenController>();

    progress_ = new home::ProgressRing(this);
    new PlayerWarmUp(this);
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice_->setWordWrap(true);
    notice_->setFocusPolicy(Qt::NoFocus);
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = notice_->palette();
    palette.setColor(QPalette::WindowText, QColor(views::kCaptionGrey));
    notice_->setPalette(palette);
    notice_->hide();

    CommonHomeScreenController* c = controller_.get();
    auto schedule = [this] { scheduleSync(); };
    c->listenState(this, schedule);
    c->currentType.listen(this, schedule);
    c->firstLoading.listen(this, schedule);
    c->rowCount.listen(this, schedule);
    c->floatingTitle.listen(this, schedule);
    c->serviceUnreachable.listen(this, schedule);
    // The starting width against which followWindowSize scales the measured heights.
    measuredWidth_ = ui::Screen::windowSize().width();
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { followWindowSize(); });

    _buildMixState();
    // Waits for the event loop, since the page need not belong to a route while it is being
    // constructed. showEvent tries as well, and whichever call finds the route first attaches the
    // guard.
    kit::singleShot(0, this, [this] { attachBackGuard(); });
}

CommonHomeScreen::~CommonHomeScreen() = default;

HomeAppBar* CommonHomeScreen::appBar() const {
    return qobject_cast<HomeAppBar*>(rowContent(1));
}

// The stops are fractions of the width, from left to right. At a width of 1920 the "movie"
// background reaches its middle colour at x = 960, and the first 192 pixels keep the first colour,
// because a gradient pads its ends by default.
QBrush CommonHomeScreen::getDecoration(const QString& type, double width) {
    auto gradient = [width](std::initializer_list<std::pair<double, QRgb>> stops) {
        QLinearGradient g(0, 0, width, 0);
        for (const auto& [at, colour] : stops) g.setColorAt(at, QColor::fromRgba(colour));
        return QBrush(g);
    };
    if (type == QLatin1String("recommend")) return QBrush(QColor(views::kPageBackground));
    if (type == QLatin1String("movie"))
        return gradient({{0.1, 0xFF0E0009}, {0.5, 0xFF260013}, {0.9, 0xFF0A002A}});
    if (type == QLatin1String("cartoon"))
        return gradient({{0.1, 0xFF011319}, {0.5, 0xFF023C51}, {0.9, 0xFF085402}});
    if (type == QLatin1String("ZongYi"))
        return gradient(
            {{0.1, 0xFF31001D}, {0.3, 0xFF530031}, {0.5, 0xFF95004F}, {0.8, 0xFFBE1509}});
    if (type == QLatin1String("Mv"))
        return gradient({{0.1, 0xFF020D31}, {0.5, 0xFF042286}, {0.9, 0xFF5503A4}});
    // "tv" and any other type.
    return gradient({{0.0, views::kNightBackground}, {1.0, 0xFF273260}});
}

// The rebuild is left to the frame scheduler instead of running inside an observable's
// notification, and it reads the controller's state when it runs.
void CommonHomeScreen::scheduleSync() {
    kit::FrameScheduler::instance().scheduleRebuild(this, [this] { _buildMixState(); });
}

void CommonHomeScreen::_buildMixState() {
    // Drops a call that arrives while a sync is already under way, so widget changes made by the
    // sync cannot start a nested one.
    if (inSync_) return;
    inSync_ = true;
    const kit::Status& status = controller_->status();
    if (status.isLoading()) {
        progress_->show();
        if (controller_->serviceUnreachable()) {
            notice_->setText(kit::tr(kUnreachableText));
            notice_->show();
        } else {
            notice_->hide();
        }
    } else if (status.isError()) {
        progress_->hide();
        notice_->hide();
        if (!errorText_) {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: white;"));
            errorText_ = label;
        }
        static_cast<QLabel*>(errorText_)->setText(status.errorMessage());
        errorText_->show();
    } else {
        progress_->hide();
        notice_->hide();
        if (errorText_) errorText_->hide();
        getScreenMainView();
    }
    layoutChildren();
    inSync_ = false;
}

// The first call builds the tree and later calls only bring it up to date, so the list and its
// built rows survive a change of feed or tab.
void CommonHomeScreen::getScreenMainView() {
    if (main_) {
        syncRows();
        syncBars();
        return;
    }
    main_ = new QWidget(this);
    main_->setFocusPolicy(Qt::NoFocus);
    // The home policy governs the list and the floating bar alike; a new one for each build.
    ui::setTraversalGroup(main_, std::make_shared<MyWidgetOrderTraversalPolicy>());

    background_ = new home::Backdrop(controller_, main_);
    list_ = new ui::ScrollView(ui::AxisDirection::Down, background_);
    list_->setPadding(QMarginsF(0, topInset(), 0, 0));
    list_->setCacheExtent(ui::h(kCacheExtent));
    list_->setController(controller_->scrollController);
    list_->setItemBuilder([this](int index, double) { return extentOf(index); },
                          [this](int index) { return buildRow(index); });
    // Over the list, after it: last in tree order, as it is drawn last.
    floatingBar_ = buildBigTitle(false, main_);
    floatingBar_->hide();
    main_->show();
    syncRows();
    syncBars();
}

// Works on the position of the buttons, not of the list: it adds their distance from the list's
// start, lets belowTitleStrip move the sum, then takes the distance off again. With buttonsTop at
// 30, a sum of 40 left as it is gives 10, and one moved to 48 gives 18.
double CommonHomeScreen::topInset() {
    const double buttonsTop = ui::w(kStripRowHeight) + HomeAppBar::buttonsTop();
    return views::belowTitleStrip(kTopInset + buttonsTop) - buttonsTop;
}

home::HomeTabBar* CommonHomeScreen::buildBigTitle(bool isListItem, QWidget* parent) {
    auto* bar = new home::HomeTabBar(controller_, isListItem, parent);
    if (isListItem) {
        // Row 2 can be built again while the floating bar has the buttons, so a new inline bar
        // takes its state from the controller instead of waiting for the next syncBars.
        bar->setButtonsShown(!controller_->floatingTitle());
        inlineBar_ = bar;
    }
    return bar;
}

// A tab type without an entry in the table shows no rows. Without a feed there are four: the three
// fixed rows and the loading row. Otherwise the paged rows are added to the feed's base count, so
// a base of 9 with 3 paged rows gives 12.
int CommonHomeScreen::rowCountShown() const {
    const CommonHomeScreenController& c = *controller_;
    const auto& counts = home::baseRowCounts();
    if (!counts.contains(c.currentType())) return 0;
    if (c.firstLoading() || !c.feed) return 4;
    // The rows follow the feed that is shown, whose kind the tab type may not match yet.
    return counts.value(feedTypeOf(*c.feed), 0) + int(loadMoreRowsOf(*c.feed).size());
}

QWidget* CommonHomeScreen::rowContent(int index) const {
    if (!list_) return nullptr;
    auto* row = qobject_cast<HomeRow*>(list_->itemWidget(index));
    return row ? row->content() : nullptr;
}

double CommonHomeScreen::extentOf(int index) const {
    // A measured height of 0 is valid; only a negative entry or an index outside the vector falls
    // through to the guess.
    if (index >= 0 && index < int(heights_.size()) && heights_[size_t(index)] >= 0)
        return heights_[size_t(index)];
    // Until a row is built its height is a guess; the built row corrects it.
    switch (index) {
        case 0:
            return ui::w(kStripRowHeight);
        case 1:
            return ui::w(HomeAppBar::kHeight);
        case 2:
            return ui::w(home::HomeTabBar::kBarHeight + home::HomeTabBar::kBottomMargin);
        case 3:
            return controller_->firstLoading() ? ui::h(800) : ui::w(428);
    }
    return ui::w(450);
}

// Returns a widget without a parent, which HomeRow::setContent then adopts. The feed is tested
// before each use, so a row from 3 on that is asked for too early becomes the loading view or an
// empty row.
QWidget* CommonHomeScreen::buildBigListItem(int index) {
    CommonHomeScreenController& c = *controller_;
    switch (index) {
        case 0:
            return home::emptyRow(kStripRowHeight);
        case 1:
            return new HomeAppBar;
        case 2:
            return buildBigTitle();
        case 3:
            if (c.firstLoading() || !c.feed) return new HomeLoading;
            return home::buildBanner(*c.feed);
    }
    if (c.firstLoading() || !c.feed) return home::emptyRow(0);
    return home::buildFeedRow(index, *c.feed);
}

QWidget* CommonHomeScreen::buildRow(int index) {
    auto* row = new HomeRow(index);
    row->setContent(buildBigListItem(index));
    if (index >= int(heights_.size())) heights_.resize(size_t(index) + 1, -1);
    // Read before the entry is overwritten: this is the height the list was last given for the
    // row, either measured earlier or guessed.
    const double before = extentOf(index);
    heights_[size_t(index)] = row->contentHeight();
    connect(row, &HomeRow::heightChanged, this, &CommonHomeScreen::rowHeightChanged);
    // Widget heights are whole pixels while guesses are fractions, so a guess of 299.7 against a
    // measured 300 is no reason for a new layout. A larger difference is queued, so that the
    // layout starts after this builder has returned, and the list may be gone by then.
    if (std::abs(before - row->contentHeight()) > 0.5) {
        QPointer<ui::ScrollView> view = list_;
        // The guess was wrong: lay the rows out again with the measured height.
        QMetaObject::invokeMethod(
            this,
            [view] {
                if (view) view->invalidateExtents();
            },
            Qt::QueuedConnection);
    }
    return row;
}

// Follows content that changes its height after it was built. The half pixel of tolerance keeps
// unchanged heights from causing another layout, while an unknown entry of -1 always takes the new
// value.
void CommonHomeScreen::rowHeightChanged(int index, double height) {
    if (index >= int(heights_.size())) heights_.resize(size_t(index) + 1, -1);
    if (std::abs(heights_[size_t(index)] - height) <= 0.5) return;
    heights_[size_t(index)] = height;
    if (list_) list_->invalidateExtents();
}

void CommonHomeScreen::syncRows() {
    const CommonHomeScreenController& c = *controller_;
    const int n = rowCountShown();
    const bool loading = c.firstLoading() || !c.feed;
    // Rows are replaced when loading starts or ends, or when a loaded feed carries another serial;
    // other syncs leave the contents alone.
    const bool contentChanged =
        loading != shownLoading_ || (!loading && c.feedSerial != shownSerial_);
    list_->setItemCount(n);
    // Entries for added rows start as unknown, and those past the new count are dropped.
    heights_.resize(size_t(n), -1);
    if (contentChanged) {
        // Starts at the banner. A row that is not built only loses its measured height and gets
        // its new content from buildRow later; a built one is refilled in place and measured at
        // once.
        for (int i = 3; i < n; ++i) {
            heights_[size_t(i)] = -1;
            if (auto* row = qobject_cast<HomeRow*>(list_->itemWidget(i))) {
                row->setContent(buildBigListItem(i));
                heights_[size_t(i)] = row->contentHeight();
            }
        }
        shownLoading_ = loading;
        // While loading, the old serial is kept. The next feed still replaces the rows, even under
        // the same serial, because shownLoading_ changes back.
        shownSerial_ = loading ? shownSerial_ : c.feedSerial;
    }
    list_->invalidateExtents();
}

// The bar that gives up the buttons is switched before the one that takes them, so both never hold
// them together. inlineBar_ is null while row 2 is not built.
void CommonHomeScreen::syncBars() {
    const bool floating = controller_->floatingTitle();
    // One bar carries the tab nodes at a time; both change in this one call, so the focused
    // tab keeps the focus across the swap.
    if (floating) {
        if (inlineBar_) inlineBar_->setButtonsShown(false);
        floatingBar_->setButtonsShown(true);
        floatingBar_->show();
    } else {
        floatingBar_->setButtonsShown(false);
        floatingBar_->hide();
        if (inlineBar_) inlineBar_->setButtonsShown(true);
    }
}

void CommonHomeScreen::followWindowSize() {
    // Rows not built now keep a height measured under the old scale: their lengths scale with
    // the width, so that is the better guess until they are built again.
    const int width = ui::Screen::windowSize().width();
    // Going from a width of 1280 to 1920 gives 1.5, so a measured 300 becomes 450. Unknown heights
    // stay negative, and an old width of 0 gives 1.0 instead of a division by zero.
    const double ratio = measuredWidth_ > 0 ? double(width) / measuredWidth_ : 1.0;
    measuredWidth_ = width;
    for (double& height : heights_) {
        if (height >= 0) height *= ratio;
    }
    layoutChildren();
    if (!list_) return;
    list_->setPadding(QMarginsF(0, topInset(), 0, 0));
    list_->setCacheExtent(ui::h(kCacheExtent));
    list_->invalidateExtents();
}

void CommonHomeScreen::layoutChildren() {
    const QRect box = rect();
    progress_->setGeometry(box);
    // Under the ring, which is centred in the page.
    notice_->setFont(views::uiFont(kNoticeSize));
    const int top = box.center().y() + int(std::lround(ui::h(kNoticeTop)));
    const int side = int(std::lround(ui::w(kNoticeSide)));
    // The side margin is taken off twice, and the width stops at 0 when the page is narrower than
    // both margins together.
    notice_->setGeometry(side, top, std::max(0, box.width() - 2 * side), box.bottom() - top);
    if (errorText_) errorText_->setGeometry(box);
    if (main_) {
        main_->setGeometry(box);
        background_->setGeometry(box);
        // The list is a child of the backdrop, so its position is relative to the backdrop and
        // starts at 0, 0.
        list_->setGeometry(QRect(QPoint(0, 0), box.size()));
        floatingBar_->move(0, 0);
    }
}

void CommonHomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void CommonHomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachBackGuard();
}

// May be called repeatedly: it does nothing once a route is held, and returns without effect while
// none is found, leaving a later call to try again.
void CommonHomeScreen::attachBackGuard() {
    if (route_) return;
    const auto [navigator, route] = routeShowing(this);
    if (!route) return;
    route_ = route;
    navigator_ = navigator;
    for (auto signal : {&kit::Navigator::routePushed, &kit::Navigator::routePopped,
                        &kit::Navigator::routeRemoved})
        connect(navigator, signal, this, [this] { followCoverage(); });
    // The signals report only later changes, so the present state of the stack is passed on once
    // here.
    followCoverage();
    QPointer<CommonHomeScreen> self(this);
    route->setBackGuard([self]() -> QCoro::Task<bool> {
        if (!self) return home::allowLeaving();
        return self->onBack();
    });
}

// Dialogs above the page do not count as covering it. A stack of home and a dialog counts as
// shown; home, another page and a dialog does not, as the loop stops at the first route that is no
// dialog. A route missing from the stack counts as not shown.
void CommonHomeScreen::followCoverage() {
    bool shown = false;
    if (route_ && navigator_) {
        const QList<kit::Route*>& stack = navigator_->stack();
        const qsizetype at = stack.indexOf(route_.data());
        shown = at >= 0;
        for (qsizetype i = at + 1; shown && i < stack.size(); ++i) shown = stack[i]->isDialog();
    }
    controller_->setPageShown(shown);
}

QCoro::Task<bool> CommonHomeScreen::onBack() {
    // This local copy keeps the controller alive across the waits below, even if the page is
    // destroyed meanwhile.
    std::shared_ptr<CommonHomeScreenController> controller = controller_;
    ui::ScrollController* scroll = controller->scrollController;
    if (scroll->offset() > ui::h(kBackScrollLimit)) {
        scroll->animateTo(0, kBackScrollMs, ui::easingCurve(ui::ScrollCurve::Ease));
        // A false result ends the action before any member of the page is read again. The wait
        // that follows is bounded too: at most 50 steps of 20 ms, about one second.
        if (!co_await kit::guarded(this, kit::delay(kBackScrollMs))) co_return false;
        // The animation runs on the animation clock: let it come to its end.
        for (int i = 0; i < 50 && list_ && list_->isAnimating(); ++i)
            if (!co_await kit::guarded(this, kit::delay(20))) co_return false;
        // A weak pointer, so the pending focus request does not itself keep the controller alive.
        std::weak_ptr<CommonHomeScreenController> weak = controller;
        kit::singleShot(kBackFocusMs, controller.get(), [weak] {
            if (auto c = weak.lock())
                c->getTopButtonFocus(QStringLiteral("recommend"), 0)->requestFocus();
        });
        co_return false;
    }
    // Reached only near the top of the list, so a press that scrolls back does not count as the
    // first of the two.
    if (backPressCount > 0) {
        try {
            co_await CacheUtil::clear();
        } catch (const std::exception& e) {
            // Only a cleared cache lets the program go.
            kit::print(QStringLiteral("清除缓存失败: ") + QString::fromUtf8(e.what()));
            co_return false;
        }
        co_return true;
    }
    backPressCount = 1;
    ShowBackToastDialog(kit::tr("يەنە بىر باسسىڭىز چىكىنىدۇ"), kBackWindowMs);
    // Reopens the window after 2000 ms. A second press 1.5 s after the first goes on to clear the
    // cache and leave, while one after 2.5 s counts as a first press again.
    kit::singleShot(kBackWindowMs, this, [this] { backPressCount = 0; });
    co_return false;
}

#include "common_home_screen.moc"
