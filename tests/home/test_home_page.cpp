// The home page in a window against the local content service, driven by real key events: the
// rows of each tab, the way the arrows move through the top bar, the tab bar and the rows, the
// floating tab bar, Enter on a card, and the three branches of the back action.

#include "client_idle.h"
#include "home_fixture.h"

#include "lang/messages.h"
#include "navigator_observer.h"

#include "screens/tabbars_screen/common_home_screen.h"
#include "screens/tabbars_screen/home_tab_bar.h"
#include "toolbars/home_app_bar.h"
#include "tools/cache_util.h"
#include "views/card_base.h"
#include "views/image_swipper.h"
#include "views/my_focus_node.h"
#include "views/recommand_grids.h"
#include "views/update_dialog_base.h"

#include "engine/method_channel.h"
#include "kit/translations.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_view.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using home_fixture::blank;

namespace {

ui::FocusNode* primary() {
    return ui::FocusManager::instance().primaryFocus();
}

std::optional<QString> primaryTag() {
    auto* node = qobject_cast<MyFocusNode*>(primary());
    return node ? node->tag : std::nullopt;
}

// The focused tab's type; a focus on a node that is no tab compares unequal to every type.
QString primaryIndex() {
    auto* node = qobject_cast<MyFocusNode*>(primary());
    return node ? node->index : QStringLiteral("(not a tab node)");
}

bool inside(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

template <class T>
T* findIn(QWidget* root) {
    if (auto* self = qobject_cast<T*>(root)) return self;
    return root ? root->findChild<T*>() : nullptr;
}

}  // namespace

class HomePageTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QTemporaryDir cacheDir;
    fixture::Service svc;
    home_fixture::Window window;
    int toasts = 0;

    CommonHomeScreen* page() const {
        return qobject_cast<CommonHomeScreen*>(
            window.nav.stack().isEmpty() ? nullptr : window.nav.stack().first()->content());
    }
    std::shared_ptr<CommonHomeScreenController> controller() const { return page()->controller(); }

    void key(Qt::Key k) {
        QTest::keyClick(window.root->windowHandle(), k);
        home_fixture::settle();
    }
    // A key, then the scrolls it started run to their end: the next key starts from where the
    // page came to rest, however slowly the machine runs the animation.
    void keyAndRest(Qt::Key k) {
        key(k);
        QTRY_VERIFY_WITH_TIMEOUT(!scrolling(), 10000);
    }
    bool scrolling() const {
        for (auto* view : page()->findChildren<ui::ScrollView*>()) {
            if (view->isAnimating()) return true;
        }
        return false;
    }

    // A fresh home page with its first feed shown; the initial tab focus is held back, so the
    // keys decide where the focus goes.
    bool openHome() {
        window.nav.clearAndPush("/");
        home_fixture::settle();
        if (!page()) return false;
        controller()->updateDialogShown = true;
        return waitShown();
    }
    bool waitShown() {
        bool ok = QTest::qWaitFor(
            [&] {
                auto c = controller();
                return c->status().isSuccess() && !c->firstLoading() && page()->list() &&
                       page()->list()->itemCount() == page()->rowCountShown() &&
                       page()->rowCountShown() > 4;
            },
            fixture::ioWaitMs(8000));
        home_fixture::settle();
        return ok;
    }
    bool selectTab(const QString& type) {
        controller()->bigTitleSelected(type);
        return QTest::qWaitFor(
                   [&] { return controller()->feed && feedTypeOf(*controller()->feed) == type; },
                   8000) &&
               waitShown();
    }

  private slots:
    void initTestCase() {
        svc.start();
        kit::Time::setScale(0.1);
        CacheUtil::setFolderForTesting(cacheDir.path());
        window.open({blank("/"), blank("/video-detail"), blank("/history"), blank("/search"),
                     blank("/vip-center"), blank("/user-center"), blank("/hot"),
                     blank("/star-list"), blank("/album-list"), blank("/all-category")});
        // The home page for "/" (the blank one above only starts the stack).
        std::vector<kit::RouteDef> routes = {
            {QStringLiteral("/"), [] { return static_cast<QWidget*>(new CommonHomeScreen); }, {}},
            blank("/video-detail"),
            blank("/history"),
            blank("/search"),
            blank("/vip-center"),
            blank("/user-center"),
            blank("/hot"),
            blank("/star-list"),
            blank("/album-list"),
            blank("/all-category")};
        window.nav.setRoutes(std::move(routes));
        // The open-detail helper asks the start-up observer to remove an open detail route.
        auto observer = std::make_shared<MyNavigatorObserver>(&window.nav);
        window.nav.addObserver(observer.get());
        kit::put(observer);
        window.nav.start("/");
        engine::setNativeMethodHandler(
            nullptr, CommonHomeScreenController::kJumpChannel,
            [this](const engine::MethodCall& call, engine::ReplyCallback reply) {
                if (call.method == "showToast") ++toasts;
                reply(engine::MethodResult::notImplemented());
            });
    }
    // Every case starts from the same ground, whatever the one before left: real (scaled)
    // time, no update due, Uyghur and the window shown; a case that looks at the focus opens
    // a home page of its own, whose route starts with no focus history.
    void init() {
        fixture::freshSettings(dir);
        svc->clearOverrides();
        svc->setUpdateVersions("1.0.0", "1.0.0");
        kit::Time::setManual(false);
        kit::Time::setScale(0.1);
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        toasts = 0;
        window.reopen();
    }
    void cleanup() {
        kit::Time::setManual(false);
        kit::Time::setScale(0.1);
        svc->clearOverrides();
    }
    void cleanupTestCase() {
        engine::setNativeMethodHandler(nullptr, CommonHomeScreenController::kJumpChannel, {});
        window.close();
    }

    void progressUntilTheFirstFeed() {
        svc->holdReplies("/app_tv_v1/home/Home");
        window.nav.clearAndPush("/");
        home_fixture::settle();
        QVERIFY(page()->progressIndicator()->isVisible());
        QVERIFY(!page()->mainView());
        // The ring spins while shown, and only then: hidden, it wakes nothing up.
        auto* spin = page()->progressIndicator()->findChild<QAbstractAnimation*>();
        QVERIFY(spin);
        QCOMPARE(spin->state(), QAbstractAnimation::Running);
        svc->releaseReplies("/app_tv_v1/home/Home");
        QVERIFY(waitShown());
        QVERIFY(!page()->progressIndicator()->isVisible());
        QCOMPARE(spin->state(), QAbstractAnimation::Stopped);
    }

    void rowsOfEachTab_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("base");
        QTest::newRow("recommend") << "recommend" << 14;
        QTest::newRow("tv") << "tv" << 11;
        QTest::newRow("movie") << "movie" << 14;
        QTest::newRow("cartoon") << "cartoon" << 7;
        QTest::newRow("ZongYi") << "ZongYi" << 5;
        QTest::newRow("Mv") << "Mv" << 6;
    }
    void rowsOfEachTab() {
        QFETCH(QString, type);
        QFETCH(int, base);
        QVERIFY(openHome());
        if (type != "recommend") {
            const char* feeds[] = {"/app_tv_v1/home/Tv_home", "/app_tv_v1/home/Movie_home",
                                   "/app_tv_v1/home/karton_home", "/app_tv_v1/home/programma_home",
                                   "/app_tv_v1/home/Mv_home"};
            for (const char* feed : feeds) svc->holdReplies(feed);
            controller()->bigTitleSelected(type);
            home_fixture::settle();
            QTRY_VERIFY(controller()->firstLoading());
            // While the first page loads: strip, top bar, tab bar and the placeholder.
            QTRY_COMPARE(page()->list()->itemCount(), 4);
            QVERIFY(qobject_cast<HomeLoading*>(page()->rowContent(3)));
            for (const char* feed : feeds) svc->releaseReplies(feed);
            QVERIFY(waitShown());
            QCOMPARE(feedTypeOf(*controller()->feed), type);
        }
        QCOMPARE(page()->rowCountShown(), base + 10);
        QVERIFY(qobject_cast<HomeAppBar*>(page()->rowContent(1)));
        QVERIFY(qobject_cast<home::HomeTabBar*>(page()->rowContent(2)));
        QVERIFY(findIn<ImageSwipper>(page()->rowContent(3)));
        // The inline bar has a button for every tab but "all", the first rightmost.
        auto buttons = page()->inlineBar()->buttons();
        QCOMPARE(buttons.size(), 6);
        QCOMPARE(buttons.first()->type(), QString("recommend"));
        QVERIFY(buttons[0]->geometry().left() > buttons[1]->geometry().left());
        QCOMPARE(int(buttons[0]->width()),
                 int(std::lround(ui::w(home::tabSlotWidth(buttons[0]->title())))));
    }

    void firstKeyLandsOnThePageAndArrowsFollowTheHomeRules() {
        QVERIFY(openHome());
        key(Qt::Key_Down);
        QVERIFY(primary());
        QVERIFY(inside(primary()->host(), page()));
        // The top bar stands highest: the first key lands on one of its buttons.
        QVERIFY(inside(primary()->host(), page()->appBar()));
        // From the user button, the nearest to the tabs, down into the tab bar.
        page()->appBar()->state()->getFocusNode("wode")->requestFocus();
        home_fixture::settle();
        key(Qt::Key_Down);
        // Into the tab bar: the current tab, whichever is nearest.
        QCOMPARE(primaryTag(), std::optional<QString>("home-title-button"));
        QCOMPARE(primaryIndex(), QString("recommend"));
        QVERIFY(controller()->tabFocused()["recommend"]);
        // These keys scroll the list: each waits for the last scroll's end, or a slow machine
        // would still have the floating bar nearest.
        keyAndRest(Qt::Key_Down);
        QCOMPARE(primaryTag(), std::optional<QString>("scroll-image"));
        keyAndRest(Qt::Key_Down);
        QVERIFY(inside(primary()->host(), page()->rowContent(4)));
        keyAndRest(Qt::Key_Up);
        QCOMPARE(primaryTag(), std::optional<QString>("scroll-image"));
        keyAndRest(Qt::Key_Up);
        QCOMPARE(primaryIndex(), QString("recommend"));
        key(Qt::Key_Up);
        QVERIFY(inside(primary()->host(), page()->appBar()));
    }

    void focusOnAnInlineTabSelectsIt() {
        QVERIFY(openHome());
        controller()->getTopButtonFocus("recommend")->requestFocus();
        home_fixture::settle();
        key(Qt::Key_Left);
        QCOMPARE(primaryIndex(), QString("tv"));
        QTRY_COMPARE(controller()->currentType(), QString("tv"));
        QVERIFY(waitShown());
        QCOMPARE(feedTypeOf(*controller()->feed), QString("tv"));
    }

    void upOntoABannerScrollsTheListToTheTop() {
        QVERIFY(openHome());
        auto* list = page()->list();
        auto c = controller();
        // A card of row 5 (the four-column grid), its row at the list's top edge.
        auto* grid = findIn<Recommand4Grid>(page()->rowContent(5));
        QVERIFY(grid);
        list->jumpTo(list->itemStart(4));
        home_fixture::settle();
        grid->cards().first()->focusNode()->requestFocus();
        home_fixture::settle();
        keyAndRest(Qt::Key_Up);  // the entry buttons, centred
        keyAndRest(Qt::Key_Up);  // a banner
        QCOMPARE(primaryTag(), std::optional<QString>("scroll-image"));
        QTRY_COMPARE(list->offset(), 0.0);
    }

    void theTabBarFloatsOnceTheListIsScrolled() {
        QVERIFY(openHome());
        auto* list = page()->list();
        list->jumpTo(ui::h(600));
        QTRY_VERIFY(controller()->floatingTitle());
        QTRY_VERIFY(page()->floatingBar()->isVisible());
        QCOMPARE(page()->floatingBar()->buttons().size(), 6);
        QVERIFY(page()->inlineBar() == nullptr || page()->inlineBar()->buttons().isEmpty());
        // Up from the row right under the floating bar lands on its current tab.
        const double barBottom = page()->floatingBar()->height();
        list->jumpTo(list->itemStart(7) - barBottom - 4);
        home_fixture::settle();
        QTRY_VERIFY(page()->floatingBar()->isVisible());
        auto* grid = findIn<Recommand6Grid>(page()->rowContent(7));
        QVERIFY(grid);
        grid->cards().first()->focusNode()->requestFocus();
        home_fixture::settle();
        const double offset = list->offset();
        key(Qt::Key_Up);
        QCOMPARE(primaryTag(), std::optional<QString>("home-title-button"));
        QCOMPARE(primaryIndex(), QString("recommend"));
        QVERIFY(inside(primary()->host(), page()->floatingBar()));
        QCOMPARE(list->offset(), offset);  // a move up into the tab bar scrolls nothing
        key(Qt::Key_Left);
        QCOMPARE(primaryIndex(), QString("tv"));
        // The focus listeners have run: a tab of the floating bar is not selected by the focus.
        home_fixture::settle();
        QCOMPARE(controller()->currentType(), QString("recommend"));
        // Enter selects the focused tab of the floating bar.
        key(Qt::Key_Return);
        QTRY_COMPARE(controller()->currentType(), QString("tv"));
        // Back at the top the inline bar carries the tabs again.
        QVERIFY(waitShown());
        QTRY_VERIFY(!controller()->floatingTitle());
        QTRY_VERIFY(!page()->floatingBar()->isVisible());
        QCOMPARE(page()->inlineBar()->buttons().size(), 6);
    }

    // The floating bar's own pixels (grabbed alone, so the list beneath does not count): black
    // at the top, fading to clear where its box ends; the margin under the box stays clear.
    void theFloatingBarFadesFromBlackOverItsBox() {
        QVERIFY(openHome());
        page()->list()->jumpTo(ui::h(600));
        QTRY_VERIFY(page()->floatingBar()->isVisible());
        home_fixture::settle();
        const QImage bar = page()->floatingBar()->grab().toImage();
        QCOMPARE(bar.size(), page()->floatingBar()->size());
        const int box = int(std::lround(ui::w(100))) + 30;
        QVERIFY(box < bar.height());
        const int x = int(ui::w(10));  // inside the left padding, clear of every tab
        struct Row {
            int y;
            int alpha;
            int tolerance;
        };
        for (const Row& row : {Row{0, 255, 4}, Row{box / 2, 128, 8}, Row{box - 1, 0, 6}}) {
            const QColor c = bar.pixelColor(x, row.y);
            QVERIFY2(std::abs(c.alpha() - row.alpha) <= row.tolerance,
                     qPrintable(QString("alpha %1 at row %2").arg(c.alpha()).arg(row.y)));
            if (c.alpha() > 0) QCOMPARE(c.rgb() & 0xFFFFFF, 0u);
        }
        for (int y = box; y < bar.height(); ++y)
            QVERIFY2(bar.pixelColor(x, y).alpha() == 0, qPrintable(QString("row %1").arg(y)));
    }

    void enterOnACardOpensItsDetail() {
        QVERIFY(openHome());
        auto* grid = findIn<Recommand4Grid>(page()->rowContent(5));
        QVERIFY(grid);
        auto* card = qobject_cast<views::GridCard*>(grid->cards().first());
        QVERIFY(card);
        card->focusNode()->requestFocus();
        home_fixture::settle();
        key(Qt::Key_Return);
        QTRY_VERIFY(window.nav.current()->name().startsWith("/video-detail"));
        QCOMPARE(window.nav.current()->parameter("id"),
                 QString::number(card->item().vid.value_or(-1)));
        window.nav.back();
        home_fixture::settle();
    }

    // On the manual clock: the focus follows the tab list by a fixed wait, which a scaled
    // clock on a busy machine can pass before the first feed has built the tab bar.
    void initialFocusGoesToTheRecommendTab() {
        struct ManualClock {
            ManualClock() { kit::Time::setManual(true); }
            ~ManualClock() { kit::Time::setManual(false); }
        } manual;
        window.nav.clearAndPush("/");
        home_fixture::settle();
        // The first feed comes in real time; the clock stands still until it is there.
        QVERIFY(QTest::qWaitFor([&] {
            return controller()->status().isSuccess() && page()->list() &&
                   page()->list()->itemCount() == page()->rowCountShown();
        }));
        kit::Time::advance(CommonHomeScreenController::kFlagClearMs);
        QVERIFY(waitShown());
        kit::Time::advance(CommonHomeScreenController::kInitialFocusMs -
                           CommonHomeScreenController::kFlagClearMs - 1);
        QVERIFY(primary() != controller()->getTopButtonFocus("recommend"));
        kit::Time::advance(1);
        home_fixture::settle();
        QVERIFY(primary() == controller()->getTopButtonFocus("recommend"));
    }

    // The top bar's clock reads the time every 10 s but repaints only when its minute changes.
    void theClockRepaintsOnceAMinute() {
        struct ManualClock {
            ManualClock() { kit::Time::setManual(true); }
            ~ManualClock() { kit::Time::setManual(false); }
        } manual;
        HomeAppBarState bar;
        QSignalSpy changed(&bar, &HomeAppBarState::timeChanged);
        bar.initState();
        QCOMPARE(changed.count(), 1);
        // A reading into the next minute shows it; four more within that minute change nothing.
        const QTime t = kit::Time::now().time();
        kit::Time::advance(60'000 - (t.second() * 1000 + t.msec()) + 1 + HomeAppBarState::kClockMs);
        QCOMPARE(bar.clockText, kit::Time::now().toString("HH:mm"));
        changed.clear();
        kit::Time::advance(4 * HomeAppBarState::kClockMs);
        QCOMPARE(changed.count(), 0);
        // Two readings more: the first past the minute's end shows the new minute.
        kit::Time::advance(2 * HomeAppBarState::kClockMs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bar.clockText, kit::Time::now().toString("HH:mm"));
        bar.dispose();
    }

    // The update dialog holds back the first tab focus; when it closes, by Back or by "later",
    // the "recommend" tab takes the focus, as at a start without the dialog.
    void theRecommendTabTakesTheFocusAfterTheUpdateDialog_data() {
        QTest::addColumn<bool>("later");
        QTest::newRow("back") << false;
        QTest::newRow("later") << true;
    }
    void theRecommendTabTakesTheFocusAfterTheUpdateDialog() {
        QFETCH(bool, later);
        svc->setUpdateVersions("1.0.10", "1.0.0");
        kit::Time::setManual(true);
        // The tab list waits until the dialog is up: the first tab focus then falls due behind
        // the dialog, and no focus the page had before can come back when it closes.
        svc->holdReplies("/app_tv_v1/home/Home_cat_type");
        window.nav.clearAndPush("/");
        home_fixture::settle();
        kit::Time::advance(CommonHomeScreenController::kUpdateDelayMs);
        QTRY_VERIFY_WITH_TIMEOUT(window.nav.current()->isDialog(), fixture::ioWaitMs(8000));
        QVERIFY(controller()->updateDialogShown);
        svc->releaseReplies("/app_tv_v1/home/Home_cat_type");
        QVERIFY(QTest::qWaitFor([&] {
            return controller()->status().isSuccess() && page()->list() &&
                   page()->list()->itemCount() == page()->rowCountShown();
        }));
        kit::Time::advance(CommonHomeScreenController::kFlagClearMs);
        QVERIFY(waitShown());
        kit::Time::advance(CommonHomeScreenController::kInitialFocusMs);
        home_fixture::settle();
        // Held back: nothing of the page took the focus.
        ui::FocusScopeNode* home = ui::FocusManager::instance().scopeOf(window.nav.stack().first());
        QVERIFY(home && !home->focusedChild());
        QVERIFY(!controller()->tabFocused().value("recommend"));
        auto* dialog = findIn<UpdateDialogBase>(window.nav.current()->content());
        QVERIFY(dialog && dialog->laterButton());
        if (later) {
            dialog->laterButton()->focusNode()->requestFocus();
            home_fixture::settle();
            key(Qt::Key_Return);
        } else {
            key(Qt::Key_Escape);
        }
        QTRY_VERIFY(!window.nav.current()->isDialog());
        home_fixture::settle();
        QCOMPARE(primary(), controller()->getTopButtonFocus("recommend"));
        QVERIFY(controller()->tabFocused().value("recommend"));
    }

    // A start before the service is up: the ring stays and says under it that the service
    // cannot be reached and is being asked again. Covered by another page the home page asks
    // nothing; shown again, it asks at once, and once the service answers it fills by itself.
    void aStartWithoutTheServiceFillsOnceItAnswers() {
        // The asks counted are this case's: the pages before have had their answers.
        QTRY_VERIFY_WITH_TIMEOUT(fixture::clientIdle(), 10000);
        const int port = svc->port();
        svc->stop();
        bool running = false;
        const auto restart = qScopeGuard([&] {
            if (!running) svc->start("127.0.0.1", port);
        });
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("zh"), QStringLiteral("CN"));
        kit::Time::setManual(true);
        home_fixture::TabListAsks asks;
        window.nav.clearAndPush("/");
        home_fixture::settle();
        QVERIFY(page()->progressIndicator()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page()->unreachableNotice()->isVisible(), 10000);
        QVERIFY(page()->progressIndicator()->isVisible());
        QCOMPARE(page()->unreachableNotice()->text(),
                 QStringLiteral("无法连接服务器，正在自动重试"));
        // Under the ring, inside the page.
        const QRect notice = page()->unreachableNotice()->geometry();
        QVERIFY(notice.top() > page()->height() / 2 + 18);
        QVERIFY(page()->rect().contains(notice));
        QCOMPARE(asks.count(), 1);

        window.nav.push("/history");
        home_fixture::settle();
        kit::Time::advance(120000);
        home_fixture::settle();
        QCOMPARE(asks.count(), 1);

        QCOMPARE(svc->start("127.0.0.1", port), port);
        running = true;
        window.nav.back();
        QTRY_VERIFY_WITH_TIMEOUT(controller()->status().isSuccess(), 10000);
        QCOMPARE(asks.count(), 2);
        kit::Time::advance(CommonHomeScreenController::kFlagClearMs);
        QVERIFY(waitShown());
        QVERIFY(!page()->progressIndicator()->isVisible());
        QVERIFY(!page()->unreachableNotice()->isVisible());
        QVERIFY(findIn<ImageSwipper>(page()->rowContent(3)));
    }

    void backFarDownScrollsToTheTopAndFocusesTheRecommendTab() {
        QVERIFY(openHome());
        auto* list = page()->list();
        list->jumpTo(ui::h(2000));
        QTRY_VERIFY(list->offset() > ui::h(1080));
        QVERIFY(page()->backPressCount == 0);
        QSignalSpy closing(&window.nav, &kit::Navigator::closeRequested);
        QCoro::waitFor(window.nav.requestBack());
        QTRY_COMPARE(list->offset(), 0.0);
        QTRY_VERIFY(primary() == controller()->getTopButtonFocus("recommend"));
        QCOMPARE(page()->backPressCount, 0);
        QCOMPARE(toasts, 0);
        QCOMPARE(closing.count(), 0);
    }

    void backAtTheTopArmsTheWindowThenLeaves() {
        QVERIFY(openHome());
        QSignalSpy closing(&window.nav, &kit::Navigator::closeRequested);
        QDir(cacheDir.path()).mkpath("images");
        QFile file(cacheDir.filePath("images/a.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();

        // A first press arms the window and asks for the toast; the program shows it itself
        // too, translated as every text is, inside the window, for the window's 2 s.
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("zh"), QStringLiteral("CN"));
        QCoro::waitFor(window.nav.requestBack());
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        QCOMPARE(page()->backPressCount, 1);
        QTRY_COMPARE(toasts, 1);
        ui::ToastOverlay* overlay = ui::ToastOverlay::around(page());
        QVERIFY(overlay && overlay->toast());
        QCOMPARE(overlay->toastText(), QStringLiteral("再按一次退出"));
        QVERIFY(overlay->toast()->isVisibleTo(window.root.get()));
        QVERIFY(overlay->rect().contains(overlay->toast()->geometry()));
        // The window closes after 2 s, and the toast with it: the next press arms it again.
        QTRY_COMPARE_WITH_TIMEOUT(page()->backPressCount, 0, 2000);
        QTRY_COMPARE(overlay->toastText(), QString());
        QCoro::waitFor(window.nav.requestBack());
        QCOMPARE(page()->backPressCount, 1);
        QCOMPARE(closing.count(), 0);
        QVERIFY(QFile::exists(file.fileName()));
        // A second press within it clears the cache and lets the program go.
        QCoro::waitFor(window.nav.requestBack());
        QVERIFY(!QFile::exists(file.fileName()));
        QVERIFY(QDir(cacheDir.filePath("images")).exists());
        QCOMPARE(closing.count(), 1);
    }

    // Maximising and resizing the window scale the whole page with it: widths by the window's
    // width, the list's built range by its height; the focused card keeps the focus and stays
    // in view.
    void thePageFollowsTheWindowSize() {
        window.reopen();
        QVERIFY(openHome());
        auto* list = page()->list();
        // A card of the films' poster grid (row 9), far down the list.
        list->jumpTo(list->itemStart(9) - ui::h(200));
        home_fixture::settle();
        auto* grid = findIn<Recommand6Grid>(page()->rowContent(9));
        QVERIFY(grid);
        CardBase* card = grid->cards()[1];
        ui::FocusNode* node = card->focusNode();
        node->requestFocus();
        home_fixture::settle();
        ui::ensureVisible(node, 0.5, ui::AlignmentPolicy::Explicit, 0);
        home_fixture::settle();
        const auto place = [&] {
            return (node->rect().center().y() - list->mapTo(window.root.get(), QPoint()).y()) /
                   list->height();
        };
        const double before = place();
        QVERIFY2(before > 0.3 && before < 0.7, qPrintable(QString::number(before)));

        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            window.resize(size);
            home_fixture::settle();
            const double s = size.width() / 1920.0;
            QCOMPARE(page()->size(), size);
            // Card 1 of the six-column grid: its cell is 269.17 wide and 470.27 high and ends
            // 294.17 left of the first one, which ends 90 from the right edge (design units).
            QVERIFY(grid == findIn<Recommand6Grid>(page()->rowContent(9)));
            const QRect r(card->mapTo(window.root.get(), QPoint(0, 0)), card->size());
            QVERIFY2(
                std::abs(r.left() - 1266.67 * s) <= 1 && std::abs(r.width() - 269.17 * s) <= 1,
                qPrintable(
                    QString("card %1 at %2 x %3").arg(r.left()).arg(r.width()).arg(size.width())));
            QVERIFY(std::abs(r.height() - 470.27 * s) <= 1);
            // The tab bar spans the window; the floating one 30 px higher.
            QCOMPARE(page()->floatingBar()->size(),
                     QSize(int(std::lround(1920 * s)), int(std::lround(105 * s)) + 30));
            QCOMPARE(list->cacheExtent(), 600.0 * size.height() / 1080);
            QCOMPARE(ui::Screen::windowSize(), size);
            // The same card has the focus, and stands where it stood in the list's view.
            QCOMPARE(primary(), node);
            QVERIFY2(
                std::abs(place() - before) < 0.03,
                qPrintable(QString("card at %1 of the view, was %2").arg(place()).arg(before)));
        }
        // The main feed's banner takes its row's box: 410 high with 18 below.
        list->jumpTo(0);
        home_fixture::settle();
        auto* banner = findIn<ImageSwipper>(page()->rowContent(3));
        QVERIFY(banner);
        QCOMPARE(banner->height(), int(std::lround(ui::w(410))));
        QCOMPARE(page()->rowContent(3)->height(), int(std::lround(ui::w(410 + 18))));
    }

    // Screenshots of every tab, for a look under a real X server:
    // VELMOR_HOME_SHOTS=<folder> scripts/with-display xvfb build-home/tests/test_home_page
    // screenshots
    void screenshots() {
        const QString folder = qEnvironmentVariable("VELMOR_HOME_SHOTS");
        if (folder.isEmpty()) QSKIP("VELMOR_HOME_SHOTS is not set");
        QVERIFY(openHome());
        for (const char* type : {"recommend", "tv", "movie", "cartoon", "ZongYi", "Mv"}) {
            if (QString(type) != "recommend") QVERIFY(selectTab(type));
            // The posters of the built rows are in.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (CardBase* card : page()->findChildren<CardBase*>()) {
                        if (!card->picture().url().isEmpty() && !card->picture().hasImage())
                            return false;
                    }
                    return true;
                }(),
                10000);
            QVERIFY(
                window.root->grab().save(QDir(folder).filePath(QString("home-%1.png").arg(type))));
        }
    }
};

QTEST_MAIN(HomePageTest)
#include "test_home_page.moc"
