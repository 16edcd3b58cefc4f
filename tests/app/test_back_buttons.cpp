// The back buttons of the pages in a real window, clicked as a viewer clicks them: the pointer
// at the centre of the label, through the X server, with the window's title strip over the top
// of the page. At 1280 x 720 and filling the 1920 x 1080 screen, as a maximised window does.
// The strip takes the pointer where it lies, so no page control may start above its lower edge:
// neither on the pages with a back button nor on the home page, nor on the player's overlay.

#include "../providers/provider_fixture.h"
#include "client_idle.h"
#include "test_driver.h"
#include "x11_driver.h"

#include "main.h"
#include "my_window_app.h"
#include "navigator_observer.h"
#include "providers/video_provider.h"
#include "screens/vlc/player_buttons.h"
#include "startup.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "views/asset_file.h"
#include "views/page_back_button.h"
#include "views/title_strip.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "plugins/app_side/browser_controller.h"
#include "service/catalogue_ids.h"
#include "services/paths.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <memory>

namespace {

kit::Navigator& nav() {
    return kit::Navigator::instance();
}

// Real events from another process (the X server) and replies of the service: waited for, not
// timed. Generous, for a loaded machine.
constexpr int kWaitMs = 20000 * VELMOR_TEST_TIMEOUT_FACTOR;

}  // namespace

class BackButtonsTest : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;
    fixture::Service svc;
    X11Driver x;
    std::unique_ptr<MyWindowApp> window;

    // The top route's page, once its delayed first loads have run and their replies are drawn.
    QWidget* open(const QString& name, const QVariant& arguments) {
        nav().clearAndPush(QStringLiteral("/"));
        settle();
        if (name != QLatin1String("/") && !nav().push(name, {}, arguments)) return nullptr;
        for (int i = 0; i < 2; ++i) {
            frame();
            kit::Time::advance(1000);
            if (!QTest::qWaitFor(fixture::clientIdle, kWaitMs)) return nullptr;
            settle();
        }
        frame();
        return nav().stack().isEmpty() ? nullptr : nav().stack().last()->content();
    }

    void frame() {
        window->repaint();
        settle();
    }

    static void settle() { support::settle(); }

    void resizeTo(QSize size) {
        window->setGeometry(QRect(QPoint(0, 0), size));
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ui::Screen::windowSize(), size, kWaitMs);
        settle();
    }

    // With VELMOR_SCREENSHOT_DIR set, saves the window, title strip included, there.
    void grab(const QString& route, QSize size) {
        const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QString name = route.section(u'?', 0, 0).mid(route.startsWith(u'/') ? 1 : 0);
        if (name.isEmpty()) name = QStringLiteral("home");
        window->grab().save(
            QStringLiteral("%1/strip-%2-%3.png").arg(folder, name).arg(size.width()));
    }

    // Clicks the centre of the back button's label, as the viewer aims, and waits for the home
    // page to be the only route again.
    void clickLabel(PageBackButton* back) {
        x.click(back->mapToGlobal(back->labelRect().center().toPoint()));
        QTRY_COMPARE_WITH_TIMEOUT(nav().stack().size(), 1, kWaitMs);
        QCOMPARE(nav().stack().last()->name(), QStringLiteral("/"));
    }

    // The page's visible controls whose top lies under the title strip.
    QStringList controlsUnderTheStrip(QWidget* page) const {
        QStringList out;
        for (auto* control : page->findChildren<ui::FocusableWidget*>()) {
            if (!control->isVisibleTo(window.get())) continue;
            const QRect box(control->mapTo(window.get(), QPoint(0, 0)), control->size());
            // A control scrolled out of its list's view is not on the screen.
            if (control->visibleRegion().isEmpty()) continue;
            if (box.top() < views::kTitleStripBottom) {
                out << QStringLiteral("%1 at (%2, %3)")
                           .arg(QString::fromLatin1(control->metaObject()->className()))
                           .arg(box.left())
                           .arg(box.top());
            }
        }
        return out;
    }

  private slots:
    void initTestCase() {
        QVERIFY(x.ok());
        QStandardPaths::setTestModeEnabled(true);
        services::paths::useTestRoot(scratch.path());
        svc.start();
        // The login page's WeChat panel runs without a browser engine here.
        browser::setEngineLoaderForTesting([]() -> browser::BrowserEngine* { return nullptr; });
        loadAppFonts(assets::assetsDir());
        kit::Time::setManual(true);
        kit::Registry::instance().reset();
        window = std::make_unique<MyWindowApp>(startApplication());
        // The membership and favourites pages ask a viewer who is not logged in to log in.
        fixture::setSetting("auth", fixture::q(svc->validToken()));
        window->setWindowFlag(Qt::FramelessWindowHint);
        ui::Screen::track(window.get());
        ui::FocusManager::instance().bind(window.get(), &nav());
        kit::FrameScheduler::instance().setRoot(window.get());
        kit::FrameScheduler::instance().renderFirstFrame();
        window->setGeometry(0, 0, 1280, 720);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase() {
        ui::FocusManager::instance().unbind();
        nav().clearAndPush(QStringLiteral("/"));
        settle();
        kit::FrameScheduler::instance().setRoot(nullptr);
        window.reset();
        browser::setEngineLoaderForTesting({});
        kit::Time::setManual(false);
    }

    void clickingTheLabelGoesBack_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("arguments");
        const QVariant none;
        const QVariantMap topic{{QStringLiteral("content"), QStringLiteral("<p>text</p>")},
                                {QStringLiteral("title"), QStringLiteral("topic")}};
        const QList<std::pair<QString, QVariant>> routes{
            {QStringLiteral("/star-show?id=5001&tag=5001"), none},
            {QStringLiteral("/album-show?id=8001"), none},
            {QStringLiteral("/star-list"), none},
            {QStringLiteral("/album-list"), none},
            {QStringLiteral("/user-center"), none},
            {QStringLiteral("/login"), none},
            {QStringLiteral("/vip-center"), none},
            {QStringLiteral("/history"), none},
            {QStringLiteral("/collect"), none},
            {QStringLiteral("/user-help"), none},
            {QStringLiteral("/user-help-detail"), topic},
            {QStringLiteral("/hot"), none},
            {QStringLiteral("/search"), none},
            {QStringLiteral("all-category"), none},
            {QStringLiteral("/video-detail?id=%1&tag=%1").arg(service::ids::kMovieFree), none},
        };
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            for (const auto& [route, arguments] : routes) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(route))
                    << size << route << arguments;
            }
        }
    }
    void clickingTheLabelGoesBack() {
        QFETCH(QSize, size);
        QFETCH(QString, route);
        QFETCH(QVariant, arguments);
        resizeTo(size);
        QWidget* page = open(route, arguments);
        QVERIFY(page);
        QCOMPARE(nav().stack().size(), 2);

        QList<PageBackButton*> shown;
        for (auto* b : page->findChildren<PageBackButton*>())
            if (b->isVisibleTo(window.get())) shown << b;
        QCOMPARE(shown.size(), 1);
        const QStringList under = controlsUnderTheStrip(page);
        grab(route, size);

        clickLabel(shown.first());
        QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral("; "))));
    }

    void sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    // The home page has no back button; its top bar's buttons stand below the strip too.
    void homeStartsBelowTheStrip_data() { sizes_data(); }
    void homeStartsBelowTheStrip() {
        QFETCH(QSize, size);
        resizeTo(size);
        QWidget* page = open(QStringLiteral("/"), {});
        QVERIFY(page);
        QVERIFY(!page->findChildren<ui::FocusableWidget*>().isEmpty());
        const QStringList under = controlsUnderTheStrip(page);
        grab(QStringLiteral("/"), size);
        QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral("; "))));
    }

    // The player's back button lies on its overlay. An episode without an address opens nothing,
    // so the page stands without playback once its notice has gone.
    void playerBackButtonBelowTheStrip_data() { sizes_data(); }
    void playerBackButtonBelowTheStrip() {
        QFETCH(QSize, size);
        resizeTo(size);
        auto current = kit::find<CurrentPlayerController>();
        auto provider = kit::isRegistered<VideoProvider>()
                            ? kit::find<VideoProvider>()
                            : kit::put(std::make_shared<VideoProvider>());
        const kit::HttpReply reply =
            fixture::run(provider->getVideoDetail(QString::number(service::ids::kMovieFree)));
        QVERIFY(reply.map());
        current->data =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        current->currentIndex = 99;
        QVERIFY(open(QStringLiteral("/vlc-player"), {}));
        QTRY_COMPARE_WITH_TIMEOUT(nav().stack().size(), 3, kWaitMs);
        kit::Time::advance(ErrorNoticeView::kBackAfterMs);
        QTRY_COMPARE_WITH_TIMEOUT(nav().stack().size(), 2, kWaitMs);
        QWidget* page = nav().stack().last()->content();
        QVERIFY(page);

        QList<player::PlayerBackButton*> shown;
        for (auto* b : page->findChildren<player::PlayerBackButton*>())
            if (b->isVisibleTo(window.get())) shown << b;
        QCOMPARE(shown.size(), 1);
        const QStringList under = controlsUnderTheStrip(page);
        grab(QStringLiteral("/vlc-player"), size);
        QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral("; "))));

        // The pointer brings the overlay back; then a click at the label goes back.
        player::PlayerBackButton* back = shown.first();
        const QPoint aim = back->mapToGlobal(back->rect().center());
        // From elsewhere: the pointer may rest at the label already, where a stay is no move.
        x.moveTo(window->mapToGlobal(window->rect().center()));
        settle();
        x.moveTo(aim);
        settle();
        x.click(aim);
        QTRY_COMPARE_WITH_TIMEOUT(nav().stack().size(), 1, kWaitMs);
        QCOMPARE(nav().stack().last()->name(), QStringLiteral("/"));
    }
};

QTEST_MAIN(BackButtonsTest)
#include "test_back_buttons.moc"
