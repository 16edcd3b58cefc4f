// The home page in a window against the local content service, driven by real key events: the
// rows of each tab, the way the arrows move through the top bar, the tab bar and the rows, the
// floating tab bar, Enter on a card, and the three branches of the back action.

#include "home_fixture.h"

#include "navigator_observer.h"

#include "screens/tabbars_screen/common_home_screen.h"
#include "screens/tabbars_screen/home_tab_bar.h"
#include "toolbars/home_app_bar.h"
#include "tools/cache_util.h"
#include "views/image_swipper.h"
#include "views/my_focus_node.h"
#include "views/recommand_grids.h"

#include "engine/method_channel.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_view.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using home_fixture::blank;

namespace {

ui::FocusNode* primary() { return ui::FocusManager::instance().primaryFocus(); }

std::optional<QString> primaryTag() {
    auto* node = qobject_cast<MyFocusNode*>(primary());
    return node ? node->tag : std::nullopt;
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
        return qobject_cast<CommonHomeScreen*>(window.nav.stack().isEmpty() ? nullptr
                                                                            : window.nav.stack().first()->content());
    }
    std::shared_ptr<CommonHomeScreenController> controller() const { return page()->controller(); }

    void key(Qt::Key k) {
        QTest::keyClick(window.root->windowHandle(), k);
        home_fixture::settle();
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
                return c->status().isSuccess() && !c->firstLoading() &&
                       page()->list() && page()->list()->itemCount() == page()->rowCountShown() &&
                       page()->rowCountShown() > 4;
            },
            8000);
        home_fixture::settle();
        return ok;
    }
    bool selectTab(const QString& type) {
        controller()->bigTitleSelected(type);
        return QTest::qWaitFor([&] { return controller()->feed && feedTypeOf(*controller()->feed) == type; }, 8000) &&
               waitShown();
    }

  private slots:
    void initTestCase() {
        svc.start();
        kit::Time::setScale(0.1);
        CacheUtil::setFolderForTesting(cacheDir.path());
        window.open({blank("/"), blank("/video-detail"), blank("/history"), blank("/search"),
                     blank("/vip-center"), blank("/user-center"), blank("/hot"), blank("/star-list"),
                     blank("/album-list"), blank("/all-category")});
        // The home page for "/" (the blank one above only starts the stack).
        std::vector<kit::RouteDef> routes = {
            {QStringLiteral("/"), [] { return static_cast<QWidget*>(new CommonHomeScreen); }, {}},
            blank("/video-detail"), blank("/history"), blank("/search"), blank("/vip-center"),
            blank("/user-center"), blank("/hot"), blank("/star-list"), blank("/album-list"),
            blank("/all-category")};
        window.nav.setRoutes(std::move(routes));
        // The open-detail helper asks the start-up observer to remove an open detail route.
        auto observer = std::make_shared<MyNavigatorObserver>(&window.nav);
        window.nav.addObserver(observer.get());
        kit::put(observer);
        window.nav.start("/");
        engine::setNativeMethodHandler(nullptr, CommonHomeScreenController::kJumpChannel,
                                       [this](const engine::MethodCall& call, engine::ReplyCallback reply) {
                                           if (call.method == "showToast") ++toasts;
                                           reply(engine::MethodResult::notImplemented());
                                       });
    }
    void init() {
        fixture::freshSettings(dir);
        svc->clearOverrides();
        toasts = 0;
    }
    void cleanupTestCase() {
        engine::setNativeMethodHandler(nullptr, CommonHomeScreenController::kJumpChannel, {});
        window.close();
    }

    void progressUntilTheFirstFeed() {
        svc->setDelay("/app_tv_v1/home/Home", 500);
        window.nav.clearAndPush("/");
        home_fixture::settle();
        QVERIFY(page()->progressIndicator()->isVisible());
        QVERIFY(!page()->mainView());
        QVERIFY(waitShown());
        QVERIFY(!page()->progressIndicator()->isVisible());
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
            svc->setDelay("/app_tv_v1/home/Tv_home", 300);
            svc->setDelay("/app_tv_v1/home/Movie_home", 300);
            svc->setDelay("/app_tv_v1/home/karton_home", 300);
            svc->setDelay("/app_tv_v1/home/programma_home", 300);
            svc->setDelay("/app_tv_v1/home/Mv_home", 300);
            controller()->bigTitleSelected(type);
            home_fixture::settle();
            QTRY_VERIFY(controller()->firstLoading());
            // While the first page loads: strip, top bar, tab bar and the placeholder.
            QTRY_COMPARE(page()->list()->itemCount(), 4);
            QVERIFY(qobject_cast<HomeLoading*>(page()->rowContent(3)));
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
        QCOMPARE(int(buttons[0]->width()), int(std::lround(ui::w(home::tabSlotWidth(buttons[0]->title())))));
    }

    void firstKeyLandsOnThePageAndArrowsFollowTheHomeRules() {
        QVERIFY(openHome());
        key(Qt::Key_Down);
        QVERIFY(primary());
        QVERIFY(inside(primary()->host(), page()));
        // The top bar stands highest: the first key lands on one of its buttons.
        QVERIFY(inside(primary()->host(), page()->appBar()));
        // From the user button, the nearest to the tabs, down into the tab bar.
        page()->appBar()->getFocusNode("wode")->requestFocus();
        home_fixture::settle();
        key(Qt::Key_Down);
        // Into the tab bar: the current tab, whichever is nearest.
        QCOMPARE(primaryTag(), std::optional<QString>("home-title-button"));
        QCOMPARE(static_cast<MyFocusNode*>(primary())->index, QString("recommend"));
        QVERIFY(controller()->tabFocused()["recommend"]);
        key(Qt::Key_Down);
        QCOMPARE(primaryTag(), std::optional<QString>("scroll-image"));
        key(Qt::Key_Down);
        QVERIFY(inside(primary()->host(), page()->rowContent(4)));
        key(Qt::Key_Up);
        QCOMPARE(primaryTag(), std::optional<QString>("scroll-image"));
        key(Qt::Key_Up);
        QCOMPARE(static_cast<MyFocusNode*>(primary())->index, QString("recommend"));
        key(Qt::Key_Up);
        QVERIFY(inside(primary()->host(), page()->appBar()));
    }

    void focusOnAnInlineTabSelectsIt() {
        QVERIFY(openHome());
        controller()->getTopButtonFocus("recommend")->requestFocus();
        home_fixture::settle();
        key(Qt::Key_Left);
        QCOMPARE(static_cast<MyFocusNode*>(primary())->index, QString("tv"));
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
        key(Qt::Key_Up);  // the entry buttons
        key(Qt::Key_Up);  // a banner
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
        QCOMPARE(static_cast<MyFocusNode*>(primary())->index, QString("recommend"));
        QVERIFY(inside(primary()->host(), page()->floatingBar()));
        QCOMPARE(list->offset(), offset);  // a move up into the tab bar scrolls nothing
        key(Qt::Key_Left);
        QCOMPARE(static_cast<MyFocusNode*>(primary())->index, QString("tv"));
        QTest::qWait(100);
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
        QCOMPARE(window.nav.current()->parameter("id"), QString::number(card->item().vid.value_or(-1)));
        window.nav.back();
        home_fixture::settle();
    }

    void initialFocusGoesToTheRecommendTab() {
        window.nav.clearAndPush("/");
        home_fixture::settle();
        QVERIFY(waitShown());
        QTRY_VERIFY_WITH_TIMEOUT(primary() == controller()->getTopButtonFocus("recommend"), 3000);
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

        // A first press arms the window and asks for the toast.
        QCoro::waitFor(window.nav.requestBack());
        QCOMPARE(page()->backPressCount, 1);
        QTRY_COMPARE(toasts, 1);
        // The window closes after 2 s: the next press arms it again.
        QTRY_COMPARE_WITH_TIMEOUT(page()->backPressCount, 0, 2000);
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

    // Screenshots of every tab, for a look under a real X server:
    // VELMOR_HOME_SHOTS=<folder> scripts/with-display xvfb build-home/tests/test_home_page screenshots
    void screenshots() {
        const QString folder = qEnvironmentVariable("VELMOR_HOME_SHOTS");
        if (folder.isEmpty()) QSKIP("VELMOR_HOME_SHOTS is not set");
        QVERIFY(openHome());
        for (const char* type : {"recommend", "tv", "movie", "cartoon", "ZongYi", "Mv"}) {
            if (QString(type) != "recommend") QVERIFY(selectTab(type));
            QTest::qWait(1500);  // posters
            QVERIFY(window.root->grab().save(QDir(folder).filePath(QString("home-%1.png").arg(type))));
        }
    }
};

QTEST_MAIN(HomePageTest)
#include "test_home_page.moc"
