// The player's start and its cost per frame, against a bare libVLC program in the same run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_player
//
// start: the whole application (its start-up, routes and window), its home page read until it
//   has made libVLC's instance, then title 1001's detail page open and its Play focused, the page
//   settled (its signature fetched, as a user who has read the page finds it): from the Enter key
//   on Play to the first video frame painted, against a bare libVLC player launched for the same
//   address, from just before its exec to its first display callback (bench_bare_vlc_play: the
//   viewer's other choice; aim <= 1.0), and against the bare program's libvlc_new to its first
//   display callback at the clip's size, and to its first frame painted at the page's size
//   (decoded at 1920 x 1080, painted in a window of that size that is on screen before its clock
//   starts, as the page's is); same arguments and callbacks, same clip from the same service.
// cpu: the page playing a 1080p clip in a 1920 x 1080 window, and a 640x360 clip in a 1280 x 720
//   window, against bare programs (see cpuCase): process CPU time per decoded frame, with each
//   program's decoded, painted and distinct painted (shown) frames and its decoded size.
// plays: the start above, Play after Play in fresh children while the machine carries a load of at
//   least its core count (spinning children of this program at the lowest priority add one per
//   core): the slowest Play against the median (aim <= 2x the median or 0.5 s, whichever is
//   larger).
// disk: the start above, then Back to the detail page and Back to home, with every fsync,
//   fdatasync, msync and sync_file_range made to take 500 ms (bench_slow_sync preloaded) and
//   without it: the UI thread's longest stop from the detail page's opening to a second after
//   leaving it (a probe thread's queued calls, timed from their post to their run; aim <= 50 ms),
//   and the syncs the UI thread made.
// bench_player [start runs=5] [cpu runs=3] [plays=0] [disk runs=0] (0 skips that part);
//   VELMOR_BENCH_VLC_ARGS adds libVLC arguments to every program alike.
//
// Each measurement runs in a child process of its own, with a home of its own (settings, history,
// caches start empty), so one does not warm the other's caches beyond what the shared disk cache
// does. The machine's load average is printed with the figures: other work on the machine moves
// them.

#include "my_window_app.h"
#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "screens/detail/movie_detail_screen.h"
#include "screens/vlc/vlc_player_screen.h"
#include "startup.h"
#include "tools/current_player_controller.h"
#include "tools/nav_utils.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "plugins/media_player/media_kit.h"
#include "service/content_service.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <vlc/vlc.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// ---- the bare program --------------------------------------------------------------------------

struct Bare {
    std::vector<unsigned char> buffer;
    QSize size;  // empty: the size libVLC proposes
    QElapsedTimer clock;
    qint64 firstMs = -1;       // the first display callback
    qint64 firstPaintMs = -1;  // the first frame painted, when the program paints
    std::atomic<int> frames{0};
    std::atomic<int> painted{0};
    int shown = 0;  // distinct frames painted; the paint's thread
    int lastShown = 0;
    double cpuAtFirst = 0;
    std::mutex mutex;
    QWidget* window = nullptr;  // paints every frame when set
    std::atomic<bool> pending{false};
};

// A window that paints the bare program's newest frame, as a viewer sees it: at the frame's
// size (decoded at the window's), so Qt only copies.
class BareWindow : public QWidget {
  public:
    explicit BareWindow(Bare* bare) : bare_(bare) { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        std::lock_guard lock(bare_->mutex);
        bare_->pending.store(false);
        if (bare_->frames.load() == 0 || bare_->size.isEmpty()) return;
        const QImage image(bare_->buffer.data(), bare_->size.width(), bare_->size.height(),
                           bare_->size.width() * 4, QImage::Format_RGB32);
        p.drawImage(QPoint(0, 0), image);
        if (bare_->painted.fetch_add(1) == 0) bare_->firstPaintMs = bare_->clock.elapsed();
        if (bare_->frames.load() != bare_->lastShown) {
            bare_->lastShown = bare_->frames.load();
            ++bare_->shown;
        }
    }

  private:
    Bare* bare_;
};

// size: the frames' size ("" for libVLC's own proposal); window: paint every frame in a window
// of that size ("" for none).
int runBare(const QString& url, bool wholeClip, const QString& size, const QString& window) {
    Bare bare;
    if (!size.isEmpty())
        bare.size = QSize(size.section('x', 0, 0).toInt(), size.section('x', 1).toInt());
    std::unique_ptr<BareWindow> shown;
    if (!window.isEmpty()) {
        shown = std::make_unique<BareWindow>(&bare);
        shown->resize(window.section('x', 0, 0).toInt(), window.section('x', 1).toInt());
        shown->show();
        bare.window = shown.get();
        // The page's clock starts with its window on screen: so does this one.
        QElapsedTimer mapping;
        mapping.start();
        while (!(shown->windowHandle() && shown->windowHandle()->isExposed()) &&
               mapping.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bare.clock.start();
    std::vector<QByteArray> bytes;
    std::vector<const char*> argv;
    for (const QString& a : media::instanceArguments()) bytes.push_back(a.toUtf8());
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    libvlc_instance_t* vlc = libvlc_new(int(argv.size()), argv.data());
    libvlc_media_t* m = libvlc_media_new_location(vlc, url.toUtf8().constData());
    libvlc_media_player_t* mp = libvlc_media_player_new_from_media(m);
    libvlc_video_set_callbacks(
        mp,
        [](void* o, void** planes) -> void* {
            auto* b = static_cast<Bare*>(o);
            if (b->window) b->mutex.lock();
            planes[0] = b->buffer.data();
            return nullptr;
        },
        [](void* o, void*, void* const*) {
            auto* b = static_cast<Bare*>(o);
            if (b->window) b->mutex.unlock();
        },
        [](void* o, void*) {
            auto* b = static_cast<Bare*>(o);
            if (b->frames.fetch_add(1) == 0) {
                b->firstMs = b->clock.elapsed();
                b->cpuAtFirst = cpuSeconds();
            }
            if (b->window && !b->pending.exchange(true))
                QMetaObject::invokeMethod(
                    b->window, [w = b->window] { w->update(); }, Qt::QueuedConnection);
        },
        &bare);
    libvlc_video_set_format_callbacks(
        mp,
        [](void** o, char* chroma, unsigned* w, unsigned* h, unsigned* pitches,
           unsigned* lines) -> unsigned {
            auto* b = static_cast<Bare*>(*o);
            std::memcpy(chroma, "RV32", 4);
            if (!b->size.isEmpty()) {
                *w = unsigned(b->size.width());
                *h = unsigned(b->size.height());
            }
            pitches[0] = *w * 4;
            lines[0] = *h;
            std::lock_guard lock(b->mutex);
            b->size = QSize(int(*w), int(*h));
            b->buffer.resize(size_t(pitches[0]) * lines[0] + 64);
            return 1;
        },
        nullptr);
    libvlc_media_player_play(mp);
    auto done = [&] {
        return (wholeClip ? libvlc_media_player_get_state(mp) == libvlc_Ended ||
                                libvlc_media_player_get_state(mp) == libvlc_Error
                          : (shown ? bare.firstPaintMs : bare.firstMs) >= 0) ||
               bare.clock.elapsed() > 120000;
    };
    if (shown) {
        // The window's paints need the event loop; the state is polled beside them.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) qApp->quit();
        });
        poll.start(10);
        qApp->exec();
    } else {
        while (!done()) QThread::msleep(2);  // a benchmark's poll, not a test
    }
    const double cpu = cpuSeconds() - bare.cpuAtFirst;
    std::printf("bare first_ms=%lld frames=%d painted=%d shown=%d size=%dx%d cpu_s=%.3f\n",
                shown ? bare.firstPaintMs : bare.firstMs, bare.frames.load(), bare.painted.load(),
                bare.shown, bare.size.width(), bare.size.height(), cpu);
    std::fflush(stdout);
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    libvlc_media_release(m);
    libvlc_release(vlc);
    return 0;
}

// ---- the application, from the detail page's Play -------------------------------------------

// Hears the push of the player page, to follow its texture to the first frame painted.
class PushWatch : public kit::NavigatorObserver {
  public:
    std::function<void(kit::Route*)> pushed;
    void didPush(kit::Route* route, kit::Route*) override {
        if (pushed) pushed(route);
    }
    void didPop(kit::Route*, kit::Route*) override {}
    void didRemove(kit::Route*, kit::Route*) override {}
};

template <class T>
T* topContent() {
    const auto& stack = kit::Navigator::instance().stack();
    if (stack.empty() || !stack.back()->content()) return nullptr;
    QWidget* content = stack.back()->content();
    if (auto* t = qobject_cast<T*>(content)) return t;
    return content->findChild<T*>();
}

// Where the UI thread spends a slow Play (VELMOR_BENCH_SAMPLE_PLAY set: a number of ms, 300 when
// it is no number): from Enter to the player page's push, a thread interrupts the UI thread every
// 5 ms and keeps its stack; a Play whose push took longer prints the frames in most samples.
namespace play_samples {
constexpr int MaxSamples = 4000;
constexpr int Depth = 48;
void* frames[MaxSamples][Depth];
int depths[MaxSamples];
std::atomic<int> taken{0};
std::atomic<bool> running{false};
pthread_t uiThread;
std::thread sampler;

void onSignal(int) {
    const int i = taken.fetch_add(1);
    if (i < MaxSamples) depths[i] = backtrace(frames[i], Depth);
}

void start(const char* variable = "VELMOR_BENCH_SAMPLE_PLAY") {
    if (qEnvironmentVariableIsEmpty(variable)) return;
    // The leave's spans add up; a Play's samples are its own.
    if (std::strcmp(variable, "VELMOR_BENCH_SAMPLE_PLAY") == 0) taken = 0;
    uiThread = pthread_self();
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    void* warm[4];
    backtrace(warm, 4);  // loads what backtrace needs before a signal asks for it
    running = true;
    sampler = std::thread([] {
        while (running) {
            pthread_kill(uiThread, SIGPROF);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

void stop() {
    if (!running) return;
    running = false;
    sampler.join();
}

// The frames in most samples, named by addr2line: enough of them to reach below the event loop's
// and the page push's frames, which every sample holds.
void print(qint64 pushMs, const char* variable = "VELMOR_BENCH_SAMPLE_PLAY",
           const char* span = "from Enter to the push") {
    const int n = std::min(taken.load(), MaxSamples);
    if (qEnvironmentVariableIsEmpty(variable)) return;
    const int over = qEnvironmentVariableIntValue(variable);
    if (n == 0 || pushMs <= (over > 0 ? over : 300)) return;
    std::map<QString, int> counts;  // "file+offset": samples holding the frame
    int busy = 0;
    for (int i = 0; i < n; ++i) {
        auto waiting = [&] {
            for (int f = 2; f < depths[i] && f < 8; ++f) {
                Dl_info info{};
                if (dladdr(frames[i][f], &info) && info.dli_sname &&
                    std::strstr(info.dli_sname, "poll"))
                    return true;
            }
            return false;
        };
        if (waiting()) continue;
        ++busy;
        std::set<QString> seen;
        for (int f = 2; f < depths[i]; ++f) {
            Dl_info info{};
            if (!dladdr(frames[i][f], &info) || !info.dli_fname) continue;
            const auto offset = quintptr(frames[i][f]) - quintptr(info.dli_fbase) - 1;
            seen.insert(QStringLiteral("%1+%2").arg(QString::fromLocal8Bit(info.dli_fname),
                                                    QString::number(offset, 16)));
        }
        for (const QString& key : seen) ++counts[key];
    }
    std::vector<std::pair<int, QString>> top;
    for (const auto& [key, count] : counts) top.push_back({count, key});
    std::sort(top.rbegin(), top.rend());
    std::printf("samples of the UI thread %s (%lld ms): %d, %d out of its poll\n", span, pushMs, n,
                busy);
    for (size_t i = 0; i < top.size() && i < 70; ++i) {
        const QString file = top[i].second.section('+', 0, 0);
        const QString offset = top[i].second.section('+', 1);
        QProcess a2l;
        a2l.start(QStringLiteral("addr2line"),
                  {"-f", "-C", "-e", file, QStringLiteral("0x") + offset});
        a2l.waitForFinished();
        const QString name =
            QString::fromLocal8Bit(a2l.readAllStandardOutput()).section('\n', 0, 0).left(110);
        std::printf("  %4d %s (%s)\n", top[i].first, qPrintable(name),
                    qPrintable(QFileInfo(file).fileName()));
    }
}
}  // namespace play_samples

// How long the UI thread leaves a call queued to it unrun: one call at a time, from its post to
// its run, a few milliseconds apart. The longest wait is the longest stop a viewer meets.
class StallProbe {
  public:
    explicit StallProbe(QObject* target) : target_(target) {}
    ~StallProbe() { stop(); }
    void start() {
        startNs_ = nowNs();
        thread_ = std::thread([this] {
            while (!state_->stopping) {
                const qint64 sent = nowNs();
                state_->handled = false;
                QMetaObject::invokeMethod(
                    target_,
                    [state = state_, sent] {
                        const qint64 now = nowNs();
                        if (now - sent > state->longestNs) {
                            state->longestNs = now - sent;
                            state->longestEndNs = now;
                        }
                        if (now - sent > 20000000) state->longStops.push_back({sent, now - sent});
                        state->handled = true;
                    },
                    Qt::QueuedConnection);
                while (!state_->handled && !state_->stopping)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // On the UI thread: the longest stop so far, in milliseconds.
    qint64 stop() {
        if (thread_.joinable()) {
            state_->stopping = true;
            thread_.join();
        }
        return state_->longestNs / 1000000;
    }
    // Milliseconds since start(): now, and when the longest stop so far began.
    qint64 sinceStartMs() const { return (nowNs() - startNs_) / 1000000; }
    // On the UI thread, after stop(): "start+length" in ms of every stop over 20 ms.
    QString longStops() const {
        QStringList out;
        for (const auto& [at, length] : state_->longStops)
            out << QStringLiteral("%1+%2").arg((at - startNs_) / 1000000).arg(length / 1000000);
        return out.join(u',');
    }
    qint64 longestStartMs() const {
        return (state_->longestEndNs - state_->longestNs - startNs_) / 1000000;
    }

  private:
    static qint64 nowNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    struct State {
        std::atomic<bool> stopping{false};
        std::atomic<bool> handled{false};
        std::atomic<qint64> longestNs{0};
        std::atomic<qint64> longestEndNs{0};
        // Stops over 20 ms: their start and length (the UI thread's own list).
        std::vector<std::pair<qint64, qint64>> longStops;
    };
    qint64 startNs_ = 0;
    QObject* target_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

qint64 monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sendKey(QWidget& root, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(root.windowHandle(), &press);
    QCoreApplication::sendEvent(root.windowHandle(), &release);
}

// leave: after the first frame, Back to the detail page and Back to home, with the UI thread's
// longest stop measured from the detail page's opening to a second after that.
int runStart(const QString& origin, bool leave) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
    // As the host does.
    media::allowWarmUp();
    MyWindowApp root(startApplication());
    root.resize(1920, 1080);
    ui::FocusManager::instance().bind(&root, &kit::Navigator::instance());
    kit::FrameScheduler::instance().setRoot(&root);
    root.show();
    root.activateWindow();
    root.setFocus();
    kit::FrameScheduler::instance().renderFirstFrame();

    PushWatch watch;
    kit::Navigator::instance().addObserver(&watch);
    StallProbe stalls(&root);
    qint64 stallMs = -1;
    // Where the longest stop lies: the milliseconds since the detail page's opening of the stop
    // and of each step (Enter, first frame, first Back, second Back).
    QString stallPhases;
    auto mark = [&](const char* step) {
        stallPhases += QStringLiteral(",%1@%2").arg(QLatin1String(step)).arg(stalls.sinceStartMs());
    };
    // After the first frame: a second of play, Back, a second on the detail page, Back, a second
    // on home.
    auto leaveBy = [&] {
        auto topName = [] {
            const auto& stack = kit::Navigator::instance().stack();
            return stack.empty() ? QString() : stack.back()->bareName();
        };
        mark("first");
        QTimer::singleShot(1000, &root, [&, topName] {
            mark("back");
            // VELMOR_BENCH_SAMPLE_LEAVE=1: the UI thread's stack while it is busy (out of its
            // poll) in the 400 ms after the detail page's opening and after this Back.
            play_samples::start("VELMOR_BENCH_SAMPLE_LEAVE");
            sendKey(root, Qt::Key_Escape);
            QTimer::singleShot(400, &root, [] { play_samples::stop(); });
            auto* poll = new QTimer(&root);
            QObject::connect(poll, &QTimer::timeout, &root, [&, poll, topName] {
                if (topName() == QLatin1String("/vlc-player")) return;
                poll->stop();
                QTimer::singleShot(1000, &root, [&, topName] {
                    mark("back");
                    sendKey(root, Qt::Key_Escape);
                    auto* home = new QTimer(&root);
                    QObject::connect(home, &QTimer::timeout, &root, [&, home, topName] {
                        if (topName() != QLatin1String("/")) return;
                        home->stop();
                        QTimer::singleShot(1000, &root, [&] {
                            stallMs = stalls.stop();
                            // Named once the stops are counted: addr2line's runs stop the UI.
                            play_samples::print(400, "VELMOR_BENCH_SAMPLE_LEAVE",
                                                "busy in the 400 ms after the detail page's "
                                                "opening and after Back");
                            stallPhases = QStringLiteral("stop@%1").arg(stalls.longestStartMs()) +
                                          stallPhases + QStringLiteral(",over20ms:") +
                                          stalls.longStops();
                            qApp->quit();
                        });
                    });
                    home->start(20);
                });
            });
            poll->start(20);
        });
    };
    QElapsedTimer clock;
    qint64 firstMs = -1, pushMs = -1, enterMonoMs = -1;
    // The player page and its texture are gone once the page is left.
    QPointer<media::Texture> texture;
    watch.pushed = [&](kit::Route* route) {
        if (route->bareName() != QLatin1String("/vlc-player") || !clock.isValid()) return;
        pushMs = clock.elapsed();
        play_samples::stop();
        VlcPlayerScreenState* page = route->content()->findChild<VlcPlayerScreenState*>();
        if (!page) page = qobject_cast<VlcPlayerScreen*>(route->content())->state();
        QObject::connect(page->player.get(), &media::MediaPlayer::textureIdChanged, &root,
                         [&](std::optional<qint64> id) {
                             if (!id || texture) return;
                             texture = media::texture(*id);
                             QObject::connect(texture, &media::Texture::firstFramePainted, &root,
                                              [&] {
                                                  if (firstMs >= 0) return;
                                                  firstMs = clock.elapsed();
                                                  if (leave) {
                                                      leaveBy();
                                                  } else {
                                                      qApp->quit();
                                                  }
                                              });
                         });
    };

    // The page as a user finds it before pressing Enter: the home page read for a while (long
    // enough for it to make libVLC's instance, as the host allows), then the detail shown, Play
    // focused, the signature the page fetches 2 s after it opened stored, and a second of quiet
    // after that.
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 warmMs = -1;
    QTimer poll;
    QElapsedTimer ready;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.isValid()) return;
        if (warmMs < 0) {
            if (!media::isWarm() && sinceStart.elapsed() < 30000) return;
            warmMs = media::isWarm() ? sinceStart.elapsed() : 0;
            if (leave) {
                stalls.start();
                play_samples::start("VELMOR_BENCH_SAMPLE_LEAVE");
                QTimer::singleShot(400, &root, [] { play_samples::stop(); });
            }
            openMovieDetailPage(1001);
            return;
        }
        auto* detail = topContent<MovieDetailScreen>();
        auto& settings = services::SettingsStore::instance();
        const QVariant sign = settings.value(QStringLiteral("sign"));
        const QVariant time = settings.value(QStringLiteral("sign_writed_time"));
        const bool settled =
            detail && detail->state()->controller()->playFocus->hasPrimaryFocus() &&
            detail->state()->controller()->view().id.value_or(0) == 1001 &&
            !detail->state()->controller()->view().childList.empty() &&
            PlayerProvider::isReusable(
                sign.isValid() ? std::optional(sign.toString()) : std::nullopt,
                time.isValid() ? std::optional(time.toString()) : std::nullopt, kit::Time::now());
        if (!settled) {
            ready.invalidate();
            return;
        }
        if (!ready.isValid()) ready.start();
        if (ready.elapsed() < 1000) return;
        poll.stop();
        QWindow* window = root.windowHandle();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        clock.start();
        enterMonoMs = monotonicMs();
        if (leave) mark("enter");
        play_samples::start();
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
    });
    poll.start(20);
    QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
    qApp->exec();
    kit::Navigator::instance().removeObserver(&watch);
    play_samples::stop();
    play_samples::print(pushMs);
    const QSize decoded = texture ? texture->frameSize() : QSize();
    std::printf(
        "app first_ms=%lld push_ms=%lld warm_ms=%lld enter_mono_ms=%lld stall_ms=%lld "
        "stall_at=%s frames=%llu size=%dx%d cpu_s=0\n",
        firstMs, pushMs, warmMs, enterMonoMs, stallMs,
        stallPhases.isEmpty() ? "-" : qPrintable(stallPhases),
        texture ? (unsigned long long)texture->paintedFrames() : 0ULL, decoded.width(),
        decoded.height());
    std::fflush(stdout);
    if (firstMs < 0)
        std::fprintf(stderr, "start: %s\n",
                     !clock.isValid() ? "the detail page never settled with Play focused"
                     : pushMs < 0     ? "Enter on Play did not open the player"
                                      : "no frame painted");
    kit::Navigator::instance().clearAndPush(QStringLiteral("/"));
    QCoreApplication::processEvents();
    return 0;
}

// ---- the application's page --------------------------------------------------------------------

// mode: start, hidden or shown (the overlay); window: its size; frame: "strip" for the
// application's frame with its title strip over the page, "plain" for a bare widget.
int runApp(const QString& origin, const QString& mode, QSize window, const QString& frame) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
    QTemporaryDir dir;
    services::SettingsStore::instance().init(dir.filePath(QStringLiteral("settings.json")));
    auto current = kit::put(std::make_shared<CurrentPlayerController>());
    kit::put(std::make_shared<PlayerProvider>());
    auto video = kit::put(std::make_shared<VideoProvider>());

    auto* host = new QWidget;
    std::unique_ptr<QWidget> rootHolder;
    if (frame == QLatin1String("strip")) {
        rootHolder = std::make_unique<MyWindowApp>(host);
    } else {
        rootHolder = std::make_unique<QWidget>();
        host->setParent(rootHolder.get());
        ui::Screen::track(rootHolder.get());
    }
    QWidget& root = *rootHolder;
    root.resize(window);
    host->resize(root.size());
    kit::Navigator& nav = kit::Navigator::instance();
    nav.setHost(host);
    nav.setRoutes({{QStringLiteral("/"), [] { return new QWidget; }, {}},
                   {QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}}});
    ui::FocusManager::instance().bind(&root, &nav);
    root.show();
    nav.start(QStringLiteral("/"));

    QElapsedTimer clock;
    double cpuAtFirst = 0;
    qint64 firstMs = -1;
    media::Texture* texture = nullptr;
    VlcPlayerScreenState* page = nullptr;
    auto start = [&]() -> QCoro::Task<> {
        const kit::HttpReply reply = co_await video->getVideoDetail(QStringLiteral("1001"));
        current->data =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        current->currentIndex = 1;
        // A warm signature, as the detail page's Play leaves it.
        co_await kit::find<PlayerProvider>()->getVideoSign(false);
        clock.start();
        kit::Route* route = nav.push(QStringLiteral("/vlc-player"));
        page = route->content()->findChild<VlcPlayerScreenState*>();
        if (!page) page = qobject_cast<VlcPlayerScreen*>(route->content())->state();
        QObject::connect(page->player.get(), &media::MediaPlayer::textureIdChanged, &root,
                         [&](std::optional<qint64> id) {
                             if (!id) return;
                             texture = media::texture(*id);
                             QObject::connect(texture, &media::Texture::firstFramePainted, &root,
                                              [&] {
                                                  firstMs = clock.elapsed();
                                                  cpuAtFirst = cpuSeconds();
                                                  if (mode == QLatin1String("start")) qApp->quit();
                                              });
                         });
        if (mode != QLatin1String("start")) {
            QObject::connect(page->player.get(), &media::MediaPlayer::playbackChanged, &root,
                             [&](bool playing) {
                                 if (!playing && page->player->hasPlayed()) qApp->quit();
                             });
        }
    };
    QCoro::Task<> task;
    QTimer::singleShot(0, [&] { task = start(); });
    // The shown overlay stays up: a move over it every second.
    QTimer keepShown;
    if (mode == QLatin1String("shown")) {
        QObject::connect(&keepShown, &QTimer::timeout, [&] {
            if (page && page->videoView()) page->videoView()->controls()->restartHideTimer();
        });
        keepShown.start(1000);
    }
    QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
    qApp->exec();
    const double cpu = cpuSeconds() - cpuAtFirst;
    const QSize decoded = texture ? texture->frameSize() : QSize();
    std::printf("app first_ms=%lld frames=%llu painted=%llu shown=%llu size=%dx%d cpu_s=%.3f\n",
                firstMs, texture ? (unsigned long long)texture->decodedFrames() : 0ULL,
                texture ? (unsigned long long)texture->paintedFrames() : 0ULL,
                texture ? (unsigned long long)texture->shownFrames() : 0ULL, decoded.width(),
                decoded.height(), cpu);
    std::fflush(stdout);
    nav.clearAndPush(QStringLiteral("/"));
    QCoreApplication::processEvents();
    return 0;
}

struct Result {
    qint64 firstMs = -1;
    qint64 pushMs = -1;
    qint64 warmMs = -1;   // the application's libVLC made, from its start (0: not made)
    qint64 stallMs = -1;  // the UI thread's longest stop
    QString stallAt;      // when, against the steps of the run
    qint64 enterMonoMs = -1;
    QList<QByteArray> uiSyncLines;  // bench_slow_sync's log of the UI thread's syncs
    QStringList sampleLines;        // the UI thread's samples of a slow Play
    int uiSyncs = -1;               // syncs the UI thread made, when bench_slow_sync was preloaded
    double frames = 0;              // decoded
    double painted = 0;
    double shown = 0;  // distinct frames painted
    QString size;      // the frames' decoded size
    double cpu = 0;
    double perFrameMs() const { return frames > 0 ? 1000.0 * cpu / frames : 0.0; }
};

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// Each child gets an empty home: settings, history and caches of its own. preload: a library
// to preload into it.
Result child(const QStringList& args, const QString& preload = {}) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), home.path());
    e.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    e.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    if (!preload.isEmpty()) e.insert(QStringLiteral("LD_PRELOAD"), preload);
    p.setProcessEnvironment(e);
    // libVLC and the pages write much to stderr; it is shown only when a run fails.
    const QString errors = home.filePath(QStringLiteral("stderr"));
    p.setStandardErrorFile(errors);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(180000);
    Result r;
    bool inSamples = false;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("samples of the UI thread"))) inSamples = true;
        if (inSamples && !line.startsWith(QLatin1String("app "))) {
            r.sampleLines << line;
            continue;
        }
        inSamples = false;
        if (!line.startsWith(QLatin1String("app ")) && !line.startsWith(QLatin1String("bare ")))
            continue;
        for (const QString& field : line.split(' ')) {
            const QString v = field.section('=', 1);
            if (field.startsWith(QLatin1String("first_ms="))) r.firstMs = v.toLongLong();
            if (field.startsWith(QLatin1String("push_ms="))) r.pushMs = v.toLongLong();
            if (field.startsWith(QLatin1String("warm_ms="))) r.warmMs = v.toLongLong();
            if (field.startsWith(QLatin1String("stall_ms="))) r.stallMs = v.toLongLong();
            if (field.startsWith(QLatin1String("stall_at="))) r.stallAt = v;
            if (field.startsWith(QLatin1String("enter_mono_ms="))) r.enterMonoMs = v.toLongLong();
            if (field.startsWith(QLatin1String("frames="))) r.frames = v.toDouble();
            if (field.startsWith(QLatin1String("painted="))) r.painted = v.toDouble();
            if (field.startsWith(QLatin1String("shown="))) r.shown = v.toDouble();
            if (field.startsWith(QLatin1String("size="))) r.size = v;
            if (field.startsWith(QLatin1String("cpu_s="))) r.cpu = v.toDouble();
        }
    }
    if (!preload.isEmpty()) {
        QFile log(errors);
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray text = log.readAll();
            const qsizetype at = text.lastIndexOf("slow_sync main_thread_syncs=");
            if (at >= 0) r.uiSyncs = text.mid(at + 28).split(' ').value(0).trimmed().toInt();
        }
    }
    if (r.firstMs < 0) {
        QFile log(errors);
        log.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = log.readAll().split('\n');
        std::fprintf(stderr, "run %s failed; the end of its stderr:\n",
                     qPrintable(args.join(u' ')));
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 15); i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", lines[i].constData());
    }
    return r;
}

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The player a viewer would launch instead, with an empty home too: from just before its exec to
// its first display callback.
Result bareLaunched(const QString& url) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), home.path());
    e.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(e);
    p.setStandardErrorFile(QProcess::nullDevice());
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_vlc_play");
    const qint64 before = monotonicNs();
    p.start(program, QStringList{url} + media::instanceArguments());
    p.waitForFinished(90000);
    Result r;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qint64 first = out.section(QStringLiteral("first_ns="), 1).trimmed().toLongLong();
    if (first > 0)
        r.firstMs = (first - before) / 1000000;
    else
        std::fprintf(stderr, "%s did not play %s\n", qPrintable(program), qPrintable(url));
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU per decoded frame from the first frame painted to the clip's end: the page (overlay hidden
// and shown, in the application's frame with its title strip; hidden without the strip, when
// asked), against bare programs with the same callbacks that decode at the clip's size without
// painting, and at the window's size painting every frame into a window of that size. The
// programs run interleaved, so each run's ratios share the machine's load of the moment.
void cpuCase(const char* title, const QString& clip, const QString& window, const QString& clipSize,
             const QString& windowSize, bool withPlain, int runs) {
    service::Config config = service::defaultConfig();
    config.mediaFile = clip.toStdString();
    service::ContentService svc(config);
    svc.start();
    const QString origin = QString::fromStdString(svc.origin());
    const QString url = origin + QStringLiteral("/media/clip.mp4?vid=1001&index=1");
    std::vector<double> hiddenBare, shownBare, hiddenPaint, shownPaint, plainPaint, paintBare;
    std::printf("%s:\n", title);
    for (int i = 0; i < runs; ++i) {
        const double load = loadAverage();
        const Result hidden = child({"--app", origin, "hidden", window, "strip"});
        const Result bare = child({"--bare", url, "whole", clipSize, ""});
        const Result shown = child({"--app", origin, "shown", window, "strip"});
        const Result painting = child({"--bare", url, "whole", windowSize, window});
        const Result plain =
            withPlain ? child({"--app", origin, "hidden", window, "plain"}) : Result{};
        // Each program's cost, and what it put on screen: decoded, painted and distinct frames
        // painted, at the size it decoded.
        auto line = [](const char* name, const Result& r) {
            return QStringLiteral("%1 %2 (%3 decoded, %4 painted, %5 shown, at %6)")
                .arg(QLatin1String(name))
                .arg(r.perFrameMs(), 0, 'f', 2)
                .arg(r.frames)
                .arg(r.painted)
                .arg(r.shown)
                .arg(r.size);
        };
        std::printf("  run %d (load average %.1f), ms CPU per decoded frame:\n    %s\n    %s\n",
                    i + 1, load, qPrintable(line("hidden", hidden)),
                    qPrintable(line("shown", shown)));
        if (withPlain) std::printf("    %s\n", qPrintable(line("hidden without the strip", plain)));
        std::printf("    %s\n    %s\n", qPrintable(line("bare", bare)),
                    qPrintable(line("bare painting", painting)));
        if (bare.perFrameMs() <= 0 || painting.perFrameMs() <= 0) continue;
        hiddenBare.push_back(hidden.perFrameMs() / bare.perFrameMs());
        shownBare.push_back(shown.perFrameMs() / bare.perFrameMs());
        hiddenPaint.push_back(hidden.perFrameMs() / painting.perFrameMs());
        shownPaint.push_back(shown.perFrameMs() / painting.perFrameMs());
        paintBare.push_back(painting.perFrameMs() / bare.perFrameMs());
        if (withPlain) plainPaint.push_back(plain.perFrameMs() / painting.perFrameMs());
    }
    std::printf(
        "  medians of %zu runs' ratios: hidden/bare %.2f (aim <= 2), shown/bare %.2f; "
        "hidden/bare painting %.2f (aim <= 1.25), shown/bare painting %.2f; bare "
        "painting/bare %.2f",
        hiddenBare.size(), median(hiddenBare), median(shownBare), median(hiddenPaint),
        median(shownPaint), median(paintBare));
    if (withPlain) std::printf("; hidden without the strip/bare painting %.2f", median(plainPaint));
    std::printf("\n");
    std::fflush(stdout);
}

// Play after Play, each the first of a fresh child, under a load of at least the core count.
void playsPart(int plays) {
    service::ContentService svc;
    svc.start();
    const QString origin = QString::fromStdString(svc.origin());
    const int cores = QThread::idealThreadCount();
    std::vector<std::unique_ptr<QProcess>> spinners;
    for (int i = 0; i < cores; ++i) {
        spinners.push_back(std::make_unique<QProcess>());
        spinners.back()->start(QCoreApplication::applicationFilePath(), {"--spin"});
    }
    std::vector<double> ms, pushes;
    double lowestLoad = 1e9;
    int failed = 0;
    // VELMOR_SLOW_SYNC_LOG set: each run with bench_slow_sync preloaded (VELMOR_SLOW_SYNC_MS
    // sets its delay), and the UI thread's syncs from Enter to the first frame listed.
    const QString preload =
        qEnvironmentVariableIsSet("VELMOR_SLOW_SYNC_LOG")
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench_slow_sync.so")
            : QString();
    for (int i = 0; i < plays; ++i) {
        const Result a = child({"--start", origin}, preload);
        for (const QByteArray& line : a.uiSyncLines) {
            const qint64 at =
                line.mid(line.indexOf("at_ms=") + 6).split(' ').value(0).toLongLong() -
                a.enterMonoMs;
            if (a.enterMonoMs < 0 || at < 0 || at > a.firstMs) continue;
            std::printf("  run %d: the UI thread synced %lld ms after Enter: %s\n", i + 1, at,
                        line.mid(line.indexOf("file=") + 5).constData());
        }
        const double load = loadAverage();
        lowestLoad = std::min(lowestLoad, load);
        if (a.firstMs < 0) {
            ++failed;
            continue;
        }
        ms.push_back(double(a.firstMs));
        pushes.push_back(double(a.pushMs));
        for (const QString& line : a.sampleLines) std::printf("  %s\n", qPrintable(line));
        std::printf("play %d: Enter on Play %lld ms (player page pushed at %lld ms; load %.1f)\n",
                    i + 1, a.firstMs, a.pushMs, load);
        std::fflush(stdout);
    }
    for (auto& p : spinners) {
        p->kill();
        p->waitForFinished();
    }
    if (ms.empty()) return;
    const double med = median(ms);
    const double slowest = *std::max_element(ms.begin(), ms.end());
    const double bound = std::max(2 * med, 500.0);
    std::printf(
        "%zu Plays (%d failed) at a load average of at least %.1f on %d cores: Enter on Play to "
        "first frame painted median %.0f ms, slowest %.0f ms (aim <= %.0f ms: 2x the median or "
        "0.5 s, whichever is larger); the player page pushed at median %.0f ms, slowest %.0f ms\n",
        ms.size(), failed, lowestLoad, cores, med, slowest, bound, median(pushes),
        *std::max_element(pushes.begin(), pushes.end()));
    std::fflush(stdout);
}

// The detail page opened, played and left with and without a disk whose every sync takes
// 500 ms.
void diskPart(int runs) {
    const QString preload =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_slow_sync.so");
    if (!QFile::exists(preload)) {
        std::fprintf(stderr, "%s is missing (build bench_slow_sync)\n", qPrintable(preload));
        return;
    }
    service::ContentService svc;
    svc.start();
    const QString origin = QString::fromStdString(svc.origin());
    std::vector<double> slow, plain;
    int uiSyncs = 0;
    for (int i = 0; i < runs; ++i) {
        const double load = loadAverage();
        const Result s = child({"--start", origin, "leave"}, preload);
        const Result p = child({"--start", origin, "leave"});
        std::printf(
            "disk run %d: longest UI stop with 500 ms syncs %lld ms (UI thread syncs %d, Play to "
            "first frame %lld ms, ms from the detail page's opening: %s), without %lld ms (Play "
            "to first frame %lld ms, %s) (load average %.1f)\n",
            i + 1, s.stallMs, s.uiSyncs, s.firstMs, qPrintable(s.stallAt), p.stallMs, p.firstMs,
            qPrintable(p.stallAt), load);
        for (const QString& line : s.sampleLines) std::printf("  %s\n", qPrintable(line));
        std::fflush(stdout);
        if (s.stallMs >= 0) slow.push_back(double(s.stallMs));
        if (p.stallMs >= 0) plain.push_back(double(p.stallMs));
        uiSyncs = std::max(uiSyncs, s.uiSyncs);
    }
    if (slow.empty() || plain.empty()) return;
    std::printf(
        "detail page opened, played and left, every sync taking 500 ms: the UI thread's longest "
        "stop %.0f ms at worst of %zu runs (aim <= 50 ms), %d syncs on the UI thread; on the disk "
        "as it is: %.0f ms\n",
        *std::max_element(slow.begin(), slow.end()), slow.size(), uiSyncs,
        *std::max_element(plain.begin(), plain.end()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Extra libVLC arguments for every child alike (--swscale-mode=0, say).
    const QString extra = qEnvironmentVariable("VELMOR_BENCH_VLC_ARGS");
    if (!extra.isEmpty()) media::setInstanceArguments(extra.split(u' ', Qt::SkipEmptyParts));
    if (args.size() >= 6 && args[1] == QLatin1String("--bare"))
        return runBare(args[2], args[3] == QLatin1String("whole"), args[4], args[5]);
    if (args.size() >= 4 && args[1] == QLatin1String("--bare"))
        return runBare(args[2], args[3] == QLatin1String("whole"), {}, {});
    // The application's start-up initialises the media kit itself.
    if (args.size() >= 3 && args[1] == QLatin1String("--start"))
        return runStart(args[2], args.size() >= 4 && args[3] == QLatin1String("leave"));
    if (args.size() >= 2 && args[1] == QLatin1String("--spin")) {
        // The load stands for the machine's other work: it is runnable all the time, but yields
        // to the programs measured, as background work does.
        setpriority(PRIO_PROCESS, 0, 19);
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
    }
    if (args.size() >= 6 && args[1] == QLatin1String("--app")) {
        media::initialize();
        return runApp(args[2], args[3],
                      QSize(args[4].section('x', 0, 0).toInt(), args[4].section('x', 1).toInt()),
                      args[5]);
    }

    QTemporaryDir dir;
    // The service's picture (testsrc, 25 frames a second), 10 s long for steadier figures.
    auto makeClip = [&](const char* name, const char* size) {
        const QString path = dir.filePath(QLatin1String(name));
        const int made = QProcess::execute(
            QStringLiteral("ffmpeg"),
            {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
             QStringLiteral("testsrc=size=%1:rate=25").arg(QLatin1String(size)), "-t", "10",
             "-pix_fmt", "yuv420p", "-c:v", "libx264", "-movflags", "+faststart", path});
        return made == 0 ? path : QString();
    };
    const QString clip1080 = makeClip("clip1080.mp4", "1920x1080");
    const QString clip360 = makeClip("clip360.mp4", "640x360");
    if (clip1080.isEmpty() || clip360.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    // 0 runs skips a part.
    const int runs = args.size() > 1 ? std::max(0, args[1].toInt()) : 5;
    if (runs > 0) {
        service::ContentService svc;
        svc.start();
        const QString origin = QString::fromStdString(svc.origin());
        const QString clip = origin + QStringLiteral("/media/clip.mp4?vid=1001&index=1");
        std::vector<double> ratios, paintRatios, launchRatios, appMs, bareMs, paintMs, launchMs;
        QString appSize;
        for (int i = 0; i < runs; ++i) {
            const double load = loadAverage();
            const Result a = child({"--start", origin});
            const Result b = child({"--bare", clip, "first"});
            // The page decodes the service's clip at the size it shows it: the bare program
            // doing the same, to its first frame painted in a window of the page's size.
            const Result c = child({"--bare", clip, "first", "1920x1080", "1920x1080"});
            const Result d = bareLaunched(clip);
            appSize = a.size;
            std::printf(
                "start run %d: Enter on Play %lld ms (player page pushed at %lld ms, frames at "
                "%s, libVLC made %s), bare %lld ms, bare painting at 1920x1080 %lld ms, bare "
                "player launched %lld ms (load average %.1f)\n",
                i + 1, a.firstMs, a.pushMs, qPrintable(a.size),
                a.warmMs > 0 ? qPrintable(QStringLiteral("%1 ms after the start").arg(a.warmMs))
                             : "at the first Play",
                b.firstMs, c.firstMs, d.firstMs, load);
            if (a.firstMs > 0 && b.firstMs > 0 && c.firstMs > 0) {
                ratios.push_back(double(a.firstMs) / b.firstMs);
                paintRatios.push_back(double(a.firstMs) / c.firstMs);
                appMs.push_back(double(a.firstMs));
                bareMs.push_back(double(b.firstMs));
                paintMs.push_back(double(c.firstMs));
            }
            if (a.firstMs > 0 && d.firstMs > 0) {
                launchRatios.push_back(double(a.firstMs) / d.firstMs);
                launchMs.push_back(double(d.firstMs));
            }
        }
        if (!ratios.empty()) {
            auto range = [](const char* what, const std::vector<double>& v) {
                std::printf("%s median %.0f ms (min %.0f, max %.0f)\n", what, median(v),
                            *std::min_element(v.begin(), v.end()),
                            *std::max_element(v.begin(), v.end()));
            };
            range("Enter on Play to first frame painted:           ", appMs);
            range("bare libvlc_new to first display:               ", bareMs);
            range("bare libvlc_new to first frame painted 1920x1080:", paintMs);
            std::printf(
                "start ratios (medians of %zu runs' ratios): %.2f against the bare program, %.2f "
                "against the bare program painting\n",
                ratios.size(), median(ratios), median(paintRatios));
        }
        // The viewer's other choice: a player they launch for the address.
        if (!launchRatios.empty()) {
            std::printf("bare player from its exec to first display:      median %.0f ms\n",
                        median(launchMs));
            std::printf(
                "first Play against a bare player launched (median of %zu runs' ratios): %.2f "
                "(aim <= 1.0)\n",
                launchRatios.size(), median(launchRatios));
        }
    }
    const int plays = args.size() > 3 ? std::max(0, args[3].toInt()) : 0;
    if (plays > 0) playsPart(plays);
    const int diskRuns = args.size() > 4 ? std::max(0, args[4].toInt()) : 0;
    if (diskRuns > 0) diskPart(diskRuns);
    const int cpuRuns = args.size() > 2 ? std::max(0, args[2].toInt()) : 3;
    if (cpuRuns == 0) return 0;
    cpuCase("1080p clip, 1920 x 1080 window", clip1080, QStringLiteral("1920x1080"),
            QStringLiteral("1920x1080"), QStringLiteral("1920x1080"), false, cpuRuns);
    cpuCase("640x360 clip, 1280 x 720 window", clip360, QStringLiteral("1280x720"),
            QStringLiteral("640x360"), QStringLiteral("1280x720"), true, cpuRuns);
    return 0;
}
