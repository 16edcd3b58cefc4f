// The player page in its window, against the local content service and libVLC: the overlay
// over a playing clip paints whole while the mouse moves over it (the painter guard fails the
// test when Qt skips a drawing), and the full-screen toggle starts from the window's own state.

#include "../home/home_fixture.h"

#include "lang/messages.h"
#include "providers/video_provider.h"
#include "screens/vlc/player_video_view.h"
#include "screens/vlc/vlc_player_screen.h"
#include "tools/current_player_controller.h"
#include "views/icon_font.h"

#include "animation_driver.h"
#include "engine/method_channel.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "plugins/full_screen/full_screen_channel.h"
#include "plugins/media_player/media_kit.h"
#include "service/catalogue_ids.h"

#include <QGraphicsOpacityEffect>
#include <QTest>

namespace ids = service::ids;

namespace {
constexpr int kLimitMs = 30000;
}  // namespace

class PlayerWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;
    home_fixture::Window win;
    std::shared_ptr<CurrentPlayerController> current;
    // What the page asked of the full-screen service, in order.
    QList<bool> asked;

    VlcPlayerScreenState* page() const {
        for (kit::Route* r : win.nav.stack()) {
            if (r->bareName() != QLatin1String("/vlc-player")) continue;
            auto* screen = qobject_cast<VlcPlayerScreen*>(r->content());
            if (!screen && r->content()) screen = r->content()->findChild<VlcPlayerScreen*>();
            if (screen) return screen->state();
        }
        return nullptr;
    }
    PlayerControlsState* controls() const {
        return page() && page()->videoView() ? page()->videoView()->controls() : nullptr;
    }

    void openPlayer(qint64 titleId) {
        auto provider = kit::isRegistered<VideoProvider>()
                            ? kit::find<VideoProvider>()
                            : kit::put(std::make_shared<VideoProvider>());
        const kit::HttpReply reply =
            fixture::run(provider->getVideoDetail(QString::number(titleId)));
        QVERIFY(reply.map());
        current->data =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        current->currentIndex = 1;
        win.nav.push(QStringLiteral("/vlc-player"));
        home_fixture::settle();
        QVERIFY(controls());
    }

  private slots:
    void initTestCase() {
        fixture::freshSettings(dir);
        svc.start();
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        IconFont::load();
        kit::Time::setManual(true);
        support::animationDriver();
        current = kit::put(std::make_shared<CurrentPlayerController>());
        kit::put(std::make_shared<PlayerProvider>());
        // The full-screen service as the host's plugin answers it: the window follows the call.
        engine::setNativeMethodHandler(
            nullptr, QString::fromLatin1(kFullScreenChannel),
            [this](const engine::MethodCall& call, engine::ReplyCallback reply) {
                asked << call.arguments.toBool();
                win.root->setWindowState(call.arguments.toBool() ? Qt::WindowFullScreen
                                                                 : Qt::WindowNoState);
                reply(engine::MethodResult::success());
            });
        win.open(
            {home_fixture::blank("/"),
             kit::RouteDef{QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}}});
        win.nav.start(QStringLiteral("/"));
        home_fixture::settle();
    }
    void cleanup() {
        win.nav.clearAndPush(QStringLiteral("/"));
        home_fixture::settle();
        win.root->setWindowState(Qt::WindowNoState);
        asked.clear();
    }
    void cleanupTestCase() {
        engine::setNativeMethodHandler(nullptr, QString::fromLatin1(kFullScreenChannel), {});
        win.close();
    }

    // The mouse moves over the picture while frames come: the overlay shows over them, and every
    // frame paints the overlay with its volume panel in it.
    void mouseOverThePlayingVideo() {
        openPlayer(ids::kMovieFree);
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        QVERIFY(page()->player->textureId());
        media::Texture* texture = media::texture(*page()->player->textureId());
        QVERIFY(texture);
        PlayerControlsState* c = controls();
        QVERIFY(c->controlsHidden);
        QWindow* window = win.root->windowHandle();
        for (int i = 0; i < 6; ++i) {
            QTest::mouseMove(window, c->mapTo(win.root.get(), QPoint(200 + 40 * i, 200 + 10 * i)));
            // The first moves land while the overlay fades in, the later ones on the shown one.
            support::animationDriver().advance(i < 3 ? 100 : 300);
            const quint64 painted = texture->paintedFrames();
            QVERIFY(support::waitUntil([&] { return texture->paintedFrames() > painted; }));
            QVERIFY(!c->controlsHidden);
        }
        auto* effect = static_cast<QGraphicsOpacityEffect*>(c->overlay()->graphicsEffect());
        QCOMPARE(effect->opacity(), 1.0);
    }

    // An earlier player left the window full screen: the next one shows the symbol that leaves
    // it, and its first press does; the window stays as the last press set it when the page goes.
    void fullScreenToggleStartsFromTheWindow() {
        win.root->setWindowState(Qt::WindowFullScreen);
        home_fixture::settle();
        const QString enter = IconFont::standard(IconFont::Standard::Fullscreen);
        const QString leave = IconFont::standard(IconFont::Standard::FullscreenExit);
        for (int round = 0; round < 2; ++round) {
            openPlayer(ids::kMovieFree);
            PlayerControlsState* c = controls();
            QVERIFY(c->fullScreen);
            QCOMPARE(c->fullScreenButton()->glyph(), leave);
            // The toggle works where it is shown.
            QTest::mouseMove(win.root->windowHandle(),
                             c->mapTo(win.root.get(), QPoint(320 + 40 * round, 330)));
            home_fixture::settle();
            QVERIFY(!c->controlsHidden);
            c->fullScreenNode()->activate();
            support::settle();
            QCOMPARE(asked, QList<bool>{false});
            QVERIFY(!(win.root->windowState() & Qt::WindowFullScreen));
            QCOMPARE(c->fullScreenButton()->glyph(), enter);
            c->fullScreenNode()->activate();
            support::settle();
            QCOMPARE(asked, (QList<bool>{false, true}));
            QVERIFY(win.root->windowState() & Qt::WindowFullScreen);
            QCOMPARE(c->fullScreenButton()->glyph(), leave);
            win.nav.back();
            support::settle();
            QVERIFY(!page());
            QCOMPARE(asked, (QList<bool>{false, true}));
            QVERIFY(win.root->windowState() & Qt::WindowFullScreen);
            asked.clear();
        }
    }
};

QTEST_MAIN(PlayerWindowTest)
#include "test_player_window.moc"
