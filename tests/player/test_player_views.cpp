// The player's views over a scripted player: showing and hiding the overlay, the video's
// dimensions, the volume, the full-screen toggle and seeking.

#include "scripted_backend.h"

#include "screens/vlc/player_video_view.h"
#include "views/icon_font.h"

#include "animation_driver.h"
#include "engine/method_channel.h"
#include "kit/time.h"
#include "plugins/full_screen/full_screen_channel.h"
#include "test_driver.h"
#include "ui/focus/focus_manager.h"
#include "ui/seek_bar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;
using player_test::ScriptedBackend;

namespace {

void settle() {
    support::settle();
}

struct Scene {
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<media::MediaPlayer> player = player_test::scriptedPlayer(&backend);
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PlayerVideoViewState* view = nullptr;
    int backPresses = 0;

    Scene() {
        window->resize(1280, 720);
        view = PlayerVideoView{
            player.get(),
            [this] {
                auto* b = new QWidget;
                b->setObjectName(QStringLiteral("back"));
                b->resize(80, 30);
                Q_UNUSED(this);
                return b;
            },
            [] {
                return new QWidget;
            }}.createState(window.get());
        view->setGeometry(window->rect());
        window->show();
        settle();
        // The pointer rests on the picture: clicks there bring no movement of their own.
        rest(QPoint(600, 300));
    }
    // Moves the pointer to at (which shows the overlay) and lets the overlay hide again.
    void rest(QPoint at) {
        QTest::mouseMove(window->windowHandle(), controls()->mapTo(window.get(), at));
        settle();
        kit::Time::advance(PlayerControlsState::kHideAfterMs);
    }
    PlayerControlsState* controls() const { return view->controls(); }
    void move(QPoint at = QPoint(600, 300)) {
        QMouseEvent e(QEvent::MouseMove, at, controls()->mapToGlobal(at), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(controls(), &e);
    }
    // A click as the window delivers it: to the widget under the point.
    void click(QWidget* in, QPoint at) {
        QTest::mouseClick(in->window()->windowHandle(), Qt::LeftButton, {},
                          in->mapTo(in->window(), at));
        settle();
    }
    void clickPicture() { click(controls(), QPoint(600, 300)); }
    QPoint centreOf(QWidget* w) const { return w->mapTo(controls(), w->rect().center()); }
};

// The scene with the focus layer on its window, which holds one scope as a page's route does:
// keys reach the view as the program's do.
struct KeyScene : Scene {
    ui::FocusScopeNode scope{QStringLiteral("page")};
    ui::FocusAttachment attachment{window.get(), &scope};
    KeyScene() {
        ui::FocusManager::instance().bind(window.get(), nullptr);
        // What the view's first show asks, now that the focus layer holds the window.
        controls()->wakeNode()->requestFocus();
        settle();
    }
    ~KeyScene() { ui::FocusManager::instance().unbind(); }
    void key(Qt::Key k) {
        QTest::keyClick(window->windowHandle(), k);
        settle();
    }
    ui::FocusNode* primary() const { return ui::FocusManager::instance().primaryFocus(); }
};

}  // namespace

class PlayerViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        support::animationDriver();
        kit::Time::setManual(true);
        IconFont::load();
    }

    void showHide_data() {
        QTest::addColumn<bool>("playing");
        // m move, t tap, w wait 3 s, h wait 2.999 s, s wait 1 ms
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("hidden");  // the state after each step: H hidden, S shown
        QTest::newRow("moves then the timer, to the millisecond") << true << "mhs"
                                                                  << "SSH";
        QTest::newRow("a move restarts the timer") << true << "mhmhs"
                                                   << "SSSSH";
        QTest::newRow("taps toggle while playing") << true << "ttt"
                                                   << "SHS";
        QTest::newRow("a tap after a move hides") << true << "mt"
                                                  << "SH";
        QTest::newRow("paused: a tap hides a shown overlay") << false << "mt"
                                                             << "SH";
        QTest::newRow("paused: a tap leaves it hidden") << false << "tt"
                                                        << "HH";
        QTest::newRow("paused: moves still show it") << false << "mw"
                                                     << "SH";
    }
    void showHide() {
        QFETCH(bool, playing);
        QFETCH(QString, steps);
        QFETCH(QString, hidden);
        Scene s;
        QVERIFY(s.controls()->controlsHidden);
        s.player->reportPlaying(playing);
        for (int i = 0; i < steps.size(); ++i) {
            switch (steps[i].toLatin1()) {
                case 'm':
                    s.move();
                    break;
                case 't':
                    s.clickPicture();
                    break;
                case 'w':
                    kit::Time::advance(3000);
                    break;
                case 'h':
                    kit::Time::advance(2999);
                    break;
                case 's':
                    kit::Time::advance(1);
                    break;
            }
            QCOMPARE(s.controls()->controlsHidden ? 'H' : 'S', hidden[i].toLatin1());
            // Hidden means transparent to the pointer too.
            QCOMPARE(s.controls()->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents),
                     s.controls()->controlsHidden);
        }
        support::animationDriver().finish();
        auto* effect =
            static_cast<QGraphicsOpacityEffect*>(s.controls()->overlay()->graphicsEffect());
        QCOMPARE(effect->opacity(), s.controls()->controlsHidden ? 0.0 : 1.0);
    }

    // A click where a control sits, while hidden, is a tap on the picture and nothing else.
    void clickOnHiddenControlIsTap() {
        Scene s;
        s.player->reportPlaying(true);
        s.player->reportPosition(10s, 100s);
        PlayerControlsState* c = s.controls();
        const QStringList before = s.backend->calls;
        const QList<QPoint> spots{
            s.centreOf(c->playPauseButton()), s.centreOf(c->fullScreenButton()),
            s.centreOf(c->volumeControl()->button()),
            c->seekBar()->mapTo(c, c->seekBar()->barRect().center().toPoint())};
        for (const QPoint& spot : spots) {
            s.rest(spot);
            QVERIFY(c->controlsHidden);
            s.click(c, spot);
            QVERIFY(!c->controlsHidden);  // the tap showed the overlay
            kit::Time::advance(PlayerControlsState::kHideAfterMs);
        }
        QVERIFY(!c->fullScreen);
        QCOMPARE(s.player->volume(), 1.0);
        QCOMPARE(s.backend->calls, before);  // no pause, no seek, no volume
        // Shown, the same click pauses.
        s.move();
        s.click(c, spots[0]);
        QCOMPARE(s.backend->calls.last(), QStringLiteral("pause"));
        QVERIFY(!c->controlsHidden);
    }

    // Hidden, the first arrow, Tab or Enter only shows the overlay, with the focus on play/pause:
    // nothing is paused, sought or switched, and the hidden controls take neither the focus nor
    // an activation. It hides 3 s later and the focus rests on the view again.
    void aKeyOnlyShowsTheHiddenOverlay_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("left") << int(Qt::Key_Left);
        QTest::newRow("right") << int(Qt::Key_Right);
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("tab") << int(Qt::Key_Tab);
    }
    void aKeyOnlyShowsTheHiddenOverlay() {
        QFETCH(int, key);
        KeyScene s;
        s.player->reportPlaying(true);
        s.player->reportPosition(10s, 100s);
        PlayerControlsState* c = s.controls();
        for (int round = 0; round < 2; ++round) {
            QVERIFY(c->controlsHidden);
            QCOMPARE(s.primary(), c->wakeNode());
            for (ui::FocusNode* n : c->overlayNodes()) {
                QVERIFY2(!n->canRequestFocus(), qPrintable(n->debugLabel()));
                QVERIFY2(!n->activate(), qPrintable(n->debugLabel()));
            }
            const QStringList before = s.backend->calls;
            s.key(Qt::Key(key));
            QVERIFY(!c->controlsHidden);
            QCOMPARE(s.primary(), c->playPauseNode());
            QCOMPARE(s.backend->calls, before);
            QVERIFY(!c->fullScreen);
            kit::Time::advance(PlayerControlsState::kHideAfterMs);
            settle();
        }
        QVERIFY(c->controlsHidden);
        QCOMPARE(s.primary(), c->wakeNode());
    }

    // Shown, every key keeps the overlay up another 3 s; the arrows move among the shown
    // controls, Up from play/pause reaches the seek bar, whose Left and Right seek 10 s a press
    // within the length; Enter works the focused control.
    void keysWorkTheShownControls() {
        KeyScene s;
        s.player->reportPlaying(true);
        s.player->reportPosition(10s, 100s);
        PlayerControlsState* c = s.controls();
        s.key(Qt::Key_Down);
        QCOMPARE(s.primary(), c->playPauseNode());
        const QList<ui::FocusNode*> shown = c->overlayNodes();
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down}) {
            kit::Time::advance(PlayerControlsState::kHideAfterMs - 1);
            s.key(k);
            QVERIFY(!c->controlsHidden);
            QVERIFY(shown.contains(s.primary()));
            QVERIFY(s.primary()->host()->isVisibleTo(c));
        }
        kit::Time::advance(PlayerControlsState::kHideAfterMs - 1);
        QVERIFY(!c->controlsHidden);
        kit::Time::advance(1);
        QVERIFY(c->controlsHidden);

        s.key(Qt::Key_Down);
        s.key(Qt::Key_Up);
        QCOMPARE(s.primary(), c->seekNode());
        QVERIFY(c->seekBar()->isFocused());
        auto seeks = [&] { return s.backend->calls.filter(QStringLiteral("seek")); };
        s.key(Qt::Key_Right);
        QCOMPARE(seeks(), QStringList{"seek 20000"});
        s.player->reportPosition(95s, 100s);
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Left);
        s.key(Qt::Key_Left);
        s.player->reportPosition(5s, 100s);
        s.key(Qt::Key_Left);
        QCOMPARE(seeks(),
                 (QStringList{"seek 20000", "seek 100000", "seek 90000", "seek 80000", "seek 0"}));
        QCOMPARE(s.primary(), c->seekNode());
        s.key(Qt::Key_Down);
        QCOMPARE(s.primary(), c->playPauseNode());
        s.key(Qt::Key_Return);
        QCOMPARE(s.backend->calls.last(), QStringLiteral("pause"));
    }

    void playPauseFollowsPlayback() {
        Scene s;
        QCOMPARE(s.controls()->playPauseProgress(), 0.0);
        s.player->reportPlaying(true);
        support::animationDriver().finish();
        QCOMPARE(s.controls()->playPauseProgress(), 1.0);
        s.player->reportPlaying(false);
        support::animationDriver().finish();
        QCOMPARE(s.controls()->playPauseProgress(), 0.0);
    }

    void dimensions_data() {
        QTest::addColumn<QList<QSize>>("reports");
        QTest::addColumn<QList<QSize>>("taken");
        QTest::newRow("both change") << QList<QSize>{{1920, 1080}} << QList<QSize>{{1920, 1080}};
        QTest::newRow("only the width changes")
            << QList<QSize>{{1920, 1080}, {1440, 1080}} << QList<QSize>{{1920, 1080}, {1440, 1080}};
        QTest::newRow("only the height changes")
            << QList<QSize>{{1920, 1080}, {1920, 800}} << QList<QSize>{{1920, 1080}, {1920, 800}};
        QTest::newRow("the same again")
            << QList<QSize>{{1280, 720}, {1280, 720}} << QList<QSize>{{1280, 720}, {1280, 720}};
    }
    void dimensions() {
        QFETCH(QList<QSize>, reports);
        QFETCH(QList<QSize>, taken);
        Scene s;
        auto* state = static_cast<PlayerTextureViewState*>(s.view);
        QCOMPARE(state->videoWidth, 0.0);
        for (int i = 0; i < reports.size(); ++i) {
            s.player->reportDimensions({reports[i].width(), reports[i].height()});
            QCOMPARE(QSizeF(state->videoWidth, state->videoHeight), QSizeF(taken[i]));
        }
        // The surface draws the picture fitted and centred.
        auto* surface = static_cast<VideoSurface*>(state->controls()->videoSurface());
        QCOMPARE(surface->pictureSize(), QSizeF(taken.last()));
        const QRectF r = surface->pictureRect();
        QVERIFY(qAbs(r.center().x() - surface->width() / 2.0) < 1);
        QVERIFY(qAbs(r.width() / r.height() -
                     double(taken.last().width()) / taken.last().height()) < 0.01);
    }

    // The view tells the player its box from its first layout, before the texture id arrives
    // (the medium may already be opening then), and again at each resize.
    void boxReachesThePlayerBeforeTheTextureId() {
        ScriptedBackend* backend = nullptr;
        auto player = player_test::scriptedPlayer(&backend);
        QWidget window;
        window.resize(1280, 720);
        auto* view = PlayerVideoView{player.get(), {}, {}}.createState(&window);
        view->setGeometry(window.rect());
        window.show();
        QVERIFY(!player->textureId());
        const qreal ratio = window.devicePixelRatioF();
        QCOMPARE(backend->displayBox, (QSizeF(1280, 720) * ratio).toSize());
        window.resize(1920, 1080);
        view->setGeometry(window.rect());
        QCOMPARE(backend->displayBox, (QSizeF(1920, 1080) * ratio).toSize());
    }

    void surfaceFollowsTheTextureId() {
        Scene s;
        auto* surface = static_cast<VideoSurface*>(s.controls()->videoSurface());
        QVERIFY(s.player->textureId().has_value());  // one turn after create
        QCOMPARE(surface->textureId(), s.player->textureId());
        s.player->dispose();
        QVERIFY(!surface->textureId().has_value());
    }

    void volume_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<IconFont::Standard>("icon");
        QTest::addColumn<double>("afterOne");
        QTest::addColumn<double>("afterTwo");
        QTest::newRow("1.0") << 1.0 << IconFont::Standard::VolumeUp << 0.0 << 1.0;
        QTest::newRow("0.51") << 0.51 << IconFont::Standard::VolumeUp << 0.0 << 0.51;
        QTest::newRow("0.5") << 0.5 << IconFont::Standard::VolumeDown << 0.0 << 0.5;
        QTest::newRow("0 restores 0.5") << 0.0 << IconFont::Standard::VolumeOff << 0.5 << 0.0;
    }
    void volume() {
        QFETCH(double, start);
        QFETCH(IconFont::Standard, icon);
        QFETCH(double, afterOne);
        QFETCH(double, afterTwo);
        Scene s;
        s.player->setVolume(start);
        PlayerVolumeControlState* v = s.controls()->volumeControl();
        QCOMPARE(v->volumeIcon(), icon);
        QCOMPARE(v->button()->glyph(), IconFont::standard(icon));
        v->toggleMute();
        QCOMPARE(s.player->volume(), afterOne);
        v->toggleMute();
        QCOMPARE(s.player->volume(), afterTwo);
    }

    // The panel opens on the button and stays open as the pointer crosses onto it.
    void volumePanelFollowsThePointer() {
        Scene s;
        PlayerVolumeControlState* v = s.controls()->volumeControl();
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(v->button(), &enter);
        QVERIFY(v->sliderShown);
        QApplication::sendEvent(v->button(), &leave);
        QApplication::sendEvent(v->panel(), &enter);
        settle();
        QVERIFY(v->sliderShown);
        QApplication::sendEvent(v->panel(), &leave);
        settle();
        QVERIFY(!v->sliderShown);
        QVERIFY(v->panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // The toggle asks the window's full-screen service; it starts from the window's state.
    void fullScreenSequence() {
        QList<bool> asked;
        engine::setNativeMethodHandler(
            nullptr, QString::fromLatin1(kFullScreenChannel),
            [&asked](const engine::MethodCall& call, engine::ReplyCallback reply) {
                asked << call.arguments.toBool();
                reply(engine::MethodResult::success());
            });
        {
            Scene s;
            QVERIFY(!s.controls()->fullScreen);
            s.move();  // the toggle works only where it is shown
            s.controls()->fullScreenNode()->activate();
            s.controls()->fullScreenNode()->activate();
            settle();
            QCOMPARE(asked, (QList<bool>{true, false}));
            QCOMPARE(s.controls()->fullScreenButton()->glyph(),
                     IconFont::standard(IconFont::Standard::Fullscreen));
        }
        asked.clear();
        {
            // An earlier player left the window full screen: the first press leaves it.
            Scene s;
            s.window->setWindowState(Qt::WindowFullScreen);
            auto* again = PlayerVideoView{s.player.get(), {}, {}}.createState(s.window.get());
            QVERIFY(again->controls()->fullScreen);
            again->show();
            again->controls()->restartHideTimer();
            again->controls()->fullScreenNode()->activate();
            settle();
            QCOMPARE(asked, (QList<bool>{false}));
        }
        engine::setNativeMethodHandler(nullptr, QString::fromLatin1(kFullScreenChannel), {});
    }

    void seekByDragAndTap() {
        Scene s;
        s.player->reportPlaying(true);
        s.player->reportPosition(10s, 100s);
        s.move();
        ui::SeekBar* bar = s.controls()->seekBar();
        const QRectF r = bar->barRect();
        auto at = [&](double fraction) {
            return QPoint(int(r.left() + r.width() * fraction), int(r.center().y()));
        };
        QCOMPARE(bar->thumbPosition(), media::Duration(10s));
        // A drag: reports during it do not move the thumb; the release seeks.
        QTest::mousePress(bar, Qt::LeftButton, {}, at(0.25));
        QMouseEvent drag(QEvent::MouseMove, at(0.5), bar->mapToGlobal(at(0.5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drag);
        s.player->reportPosition(11s, 100s);
        QVERIFY(bar->isDragging());
        QVERIFY(qAbs(bar->thumbPosition().count() - 50'000'000) < 1'000'000);
        QVERIFY(s.backend->calls.filter(QStringLiteral("seek")).isEmpty());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at(0.5));
        auto lastSeekMs = [&] {
            return s.backend->calls.filter(QStringLiteral("seek")).last().mid(5).toLongLong();
        };
        QVERIFY(qAbs(lastSeekMs() - 50'000) < 1'000);
        // A tap seeks too.
        QTest::mouseClick(bar, Qt::LeftButton, {}, at(0.75));
        QVERIFY(qAbs(lastSeekMs() - 75'000) < 1'000);
        QVERIFY(!s.controls()->controlsHidden);  // the bar took the tap
    }

    void seekBarLabels_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("seconds") << qint64(59) << "0:59";
        QTest::newRow("minutes") << qint64(61 * 10 + 5) << "10:15";
        QTest::newRow("just below an hour") << qint64(3599) << "59:59";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        QTest::newRow("hours") << qint64(2 * 3600 + 5 * 60 + 7) << "2:05:07";
    }
    void seekBarLabels() {
        QFETCH(qint64, seconds);
        QFETCH(QString, label);
        QCOMPARE(ui::SeekBar::formatTime(std::chrono::seconds(seconds)), label);
    }
};

QTEST_MAIN(PlayerViewsTest)
#include "test_player_views.moc"
