// A network silent for a while in the middle of an HLS film: the player page against bare libVLC,
// side by side in the same run, each reading Debian's nginx through a relay of its own that goes
// silent as the film's segment 12 (24 s to 26 s) is asked, and comes back after a while or never.
//
//   scripts/with-display build/bench/bench_media_silence [case...]
//
// media: a 60 s HLS film ffmpeg makes here (640 x 360 at 25 frames a second, 2 s segments),
//   served by nginx on a free loopback port; a second playlist of the same film names a segment
//   nginx does not have in place of segment 10 (a 404).
// the program: the player page in a 1280 x 720 window on the X display, opened as the detail
//   page's Play opens it, the medium's address the relay's; bare libVLC: a libVLC player of its
//   own (--no-audio, as the page's) given its relay's address, its frames into memory.
// cases: silent 10 s, 20 s, 45 s, then back; silent for good; the 404. Each ends when the film
//   played to its end, the notice showed, or 80 s after the silence (or the 404) passed.
// aims: silent and back, the page plays the film to its end, with no notice, as bare libVLC does;
//   silent for good, the notice within 75 s of the silence's start; the 404, the notice within
//   20 s of it. Bare libVLC's ending is printed beside each as the reference.

#include "../../tests/player/nginx_host.h"
#include "../../tests/player/silent_relay.h"
#include "my_window_app.h"
#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "screens/vlc/vlc_player_screen.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "plugins/media_player/media_kit.h"
#include "service/content_service.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"

#include <vlc/vlc.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kFilmS = 60;
// Played to here: played to the end (libVLC's last report of a 60 s film is 57.5 s or so).
constexpr double kEndS = kFilmS - 4;
constexpr int kAfterMs = 80000;  // how long a case runs on after its silence or 404
constexpr double kForGoodAimS = 75;
constexpr double kMissingAimS = 20;

struct Case {
    const char* name;
    int silentS;  // 0: none (the 404), -1: for good
};
constexpr Case kCases[] = {
    {"silent10", 10}, {"silent20", 20}, {"silent45", 45}, {"forgood", -1}, {"missing", 0}};

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

QCoro::Task<> waitFor(int ms, std::function<bool()> done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) co_await QCoro::sleepFor(50ms);
}

// The film and its playlist with a hole; false when ffmpeg failed.
bool makeFilm(const QDir& root) {
    const QString out = root.filePath(QStringLiteral("film"));
    root.mkpath(QStringLiteral("film"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringLiteral("-y -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25 -t "
                       "60 -pix_fmt yuv420p -c:v libx264 -preset veryfast -g 50 -f hls "
                       "-hls_time 2 -hls_playlist_type vod")
                .split(u' ') +
            QStringList{QStringLiteral("-hls_segment_filename"),
                        out + QStringLiteral("/seg%03d.ts"), out + QStringLiteral("/index.m3u8")});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return false;
    QFile index(out + QStringLiteral("/index.m3u8"));
    QFile holed(out + QStringLiteral("/holed.m3u8"));
    if (!index.open(QIODevice::ReadOnly) || !holed.open(QIODevice::WriteOnly)) return false;
    QByteArray text = index.readAll();
    text.replace("seg010.ts", "gone010.ts");
    return holed.write(text) == text.size();
}

// How one player's case ended.
struct Ending {
    double playedS = -1;   // the furthest play time reached
    double noticeS = -1;   // the notice, from the trigger (the page only)
    double endedS = -1;    // libVLC's end or error, from the trigger (bare only)
    bool errored = false;  // bare: libVLC's error event
    double triggerS = -1;  // the trigger, from the open
    bool finished() const { return playedS >= kEndS; }
};

QString describe(const Ending& e, bool page) {
    if (e.triggerS < 0)
        return QStringLiteral("the silence never came (played %1 s)").arg(e.playedS, 0, 'f', 1);
    if (page && e.noticeS >= 0)
        return QStringLiteral("the notice %1 s after, played %2 s")
            .arg(e.noticeS, 0, 'f', 1)
            .arg(e.playedS, 0, 'f', 1);
    if (e.finished()) return QStringLiteral("played to the end (%1 s)").arg(e.playedS, 0, 'f', 1);
    if (!page && e.endedS >= 0)
        return QStringLiteral("%1 %2 s after, played %3 s")
            .arg(e.errored ? QStringLiteral("its error") : QStringLiteral("ended"))
            .arg(e.endedS, 0, 'f', 1)
            .arg(e.playedS, 0, 'f', 1);
    return QStringLiteral("still waiting %1 s after, played %2 s, no words")
        .arg(kAfterMs / 1000)
        .arg(e.playedS, 0, 'f', 1);
}

// Bare libVLC on a thread of its own, polled as a viewer would watch it.
class BarePlayer {
  public:
    BarePlayer(const QString& url, SilentRelay& relay, int silentS)
        : thread_([this, url, &relay, silentS] { run(url.toStdString(), relay, silentS); }) {}
    ~BarePlayer() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }
    Ending ending() const { return ending_; }

  private:
    void run(const std::string& url, SilentRelay& relay, int silentS) {
        const char* args[] = {"--quiet", "--no-audio"};
        libvlc_instance_t* vlc = libvlc_new(2, args);
        libvlc_media_t* medium = libvlc_media_new_location(vlc, url.c_str());
        libvlc_media_player_t* player = libvlc_media_player_new_from_media(medium);
        static std::vector<unsigned char> buffer;
        libvlc_video_set_callbacks(
            player,
            [](void*, void** planes) -> void* {
                planes[0] = buffer.data();
                return nullptr;
            },
            nullptr, nullptr, nullptr);
        libvlc_video_set_format_callbacks(
            player,
            [](void**, char* chroma, unsigned* w, unsigned* h, unsigned* pitches,
               unsigned* lines) -> unsigned {
                std::memcpy(chroma, "RV32", 4);
                pitches[0] = *w * 4;
                lines[0] = *h;
                buffer.resize(size_t(pitches[0]) * lines[0] + 64);
                return 1;
            },
            nullptr);
        std::atomic<int> state{0};  // 1 ended, 2 error
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
        const auto onEnd = [](const libvlc_event_t* e, void* o) {
            static_cast<std::atomic<int>*>(o)->store(
                e->type == libvlc_MediaPlayerEncounteredError ? 2 : 1);
        };
        libvlc_event_attach(events, libvlc_MediaPlayerEndReached, onEnd, &state);
        libvlc_event_attach(events, libvlc_MediaPlayerEncounteredError, onEnd, &state);
        const long long openNs = monotonicNs();
        libvlc_media_player_play(player);
        for (;;) {
            std::this_thread::sleep_for(100ms);
            const long long now = monotonicNs();
            ending_.playedS = std::max(ending_.playedS, libvlc_media_player_get_time(player) / 1e3);
            const long long trigger = relay.triggeredNs();
            if (trigger >= 0) ending_.triggerS = (trigger - openNs) / 1e9;
            if (trigger >= 0 && silentS > 0 && relay.silent() &&
                now - trigger >= silentS * 1000000000LL)
                relay.setSilent(false);
            if (state != 0 && ending_.endedS < 0 && trigger >= 0) {
                ending_.endedS = (now - trigger) / 1e9;
                ending_.errored = state == 2;
            }
            if (ending_.finished() || state != 0) break;
            if (trigger >= 0 && now - trigger > kAfterMs * 1000000LL) break;
            if (trigger < 0 && now - openNs > 120000000000LL) break;
        }
        // Bare libVLC's stop waits for its read on the silent connection, which never ends: the
        // network comes back for it first.
        relay.setSilent(false);
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);
        libvlc_media_release(medium);
        libvlc_release(vlc);
        done_ = true;
    }

    Ending ending_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

VlcPlayerScreen* playerPage(QWidget* content) {
    if (!content) return nullptr;
    if (auto* page = qobject_cast<VlcPlayerScreen*>(content)) return page;
    return content->findChild<VlcPlayerScreen*>();
}

// The player page over a bare home route, as the detail page's Play opens it.
class Viewer {
  public:
    Viewer(const QString& api, QTemporaryDir& dir) {
        qputenv("VELMOR_API_BASE", api.toUtf8());
        services::SettingsStore::instance().init(dir.filePath(QStringLiteral("settings.json")));
        current_ = kit::put(std::make_shared<CurrentPlayerController>());
        kit::put(std::make_shared<PlayerProvider>());
        video_ = kit::put(std::make_shared<VideoProvider>());
        auto* host = new QWidget;
        root_ = std::make_unique<MyWindowApp>(host);
        root_->resize(1280, 720);
        host->resize(root_->size());
        nav_.setHost(host);
        nav_.setRoutes({{QStringLiteral("/"), [] { return new QWidget; }, {}},
                        {QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}}});
        ui::FocusManager::instance().bind(root_.get(), &nav_);
        root_->show();
        nav_.start(QStringLiteral("/"));
    }

    QCoro::Task<bool> loadDetail() {
        const kit::HttpReply reply = co_await video_->getVideoDetail(QStringLiteral("1001"));
        if (!reply.map()) co_return false;
        detail_ = std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        co_return true;
    }

    // One case on the page, the bare player beside it on relays of their own.
    QCoro::Task<std::pair<Ending, Ending>> play(const Case& c, int nginxPort) {
        const QString path = c.silentS == 0 ? QStringLiteral("/film/holed.m3u8")
                                            : QStringLiteral("/film/index.m3u8");
        const std::string needle = c.silentS == 0 ? "gone010.ts" : "seg012.ts";
        SilentRelay pageRelay(nginxPort), bareRelay(nginxPort);
        pageRelay.triggerOn(needle, c.silentS != 0);
        bareRelay.triggerOn(needle, c.silentS != 0);
        if (!pageRelay.start() || !bareRelay.start()) co_return {};
        const auto address = [&](const SilentRelay& r) {
            return QStringLiteral("http://127.0.0.1:%1").arg(r.port()) + path;
        };
        BarePlayer bare(address(bareRelay), bareRelay, c.silentS);

        for (ChildList& e : detail_->data.view.childList) e.url = address(pageRelay);
        current_->data = detail_;
        current_->currentIndex = 1;
        QPointer<media::MediaPlayer> player;
        if (kit::Route* route = nav_.push(QStringLiteral("/vlc-player")))
            if (VlcPlayerScreen* page = playerPage(route->content()))
                player = page->state()->player.get();
        Ending e;
        const long long openNs = monotonicNs();
        co_await waitFor(200000, [&] {
            const long long now = monotonicNs();
            if (player) e.playedS = std::max(e.playedS, player->position().position.count() / 1e6);
            const long long trigger = pageRelay.triggeredNs();
            if (trigger >= 0) e.triggerS = (trigger - openNs) / 1e9;
            if (trigger >= 0 && c.silentS > 0 && pageRelay.silent() &&
                now - trigger >= c.silentS * 1000000000LL)
                pageRelay.setSilent(false);
            if (trigger >= 0 && e.noticeS < 0 && errorNoticeOpen())
                e.noticeS = (now - trigger) / 1e9;
            if (e.noticeS >= 0 || e.finished()) return bare.done();
            if (trigger >= 0 && now - trigger > kAfterMs * 1000000LL) return bare.done();
            return trigger < 0 && now - openNs > 120000000000LL && bare.done();
        });
        // Back to the home route, the notice first when it is open.
        for (int i = 0; i < 5 && nav_.stack().size() > 1; ++i) {
            nav_.back();
            co_await waitFor(300, [] { return false; });
        }
        co_await waitFor(30000, [&] { return bare.done(); });
        co_return {e, bare.ending()};
    }

  private:
    kit::Navigator& nav_ = kit::Navigator::instance();
    std::shared_ptr<CurrentPlayerController> current_;
    std::shared_ptr<VideoProvider> video_;
    std::unique_ptr<MyWindowApp> root_;
    std::shared_ptr<VideoDetailEntity> detail_;
};

QCoro::Task<int> run(const QStringList& only) {
    QTemporaryDir folder, settings;
    std::printf("making the film (ffmpeg)...\n");
    std::fflush(stdout);
    if (!makeFilm(QDir(folder.path()))) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        co_return 1;
    }
    NginxHost nginx;
    if (!nginx.start(folder.path())) {
        std::fprintf(stderr, "nginx did not start (scripts/setup installs it)\n");
        co_return 1;
    }
    service::ContentService svc;
    svc.start();
    Viewer viewer(QString::fromStdString(svc.origin()), settings);
    if (!co_await viewer.loadDetail()) {
        std::fprintf(stderr, "the title's detail did not arrive\n");
        co_return 1;
    }
    std::printf("a 60 s HLS film over nginx, silent from segment 12's ask (load average %.1f)\n\n",
                loadAverage());
    std::printf("%-9s  %-52s  %-44s  %s\n", "case", "the page", "bare libVLC (reference)", "aim");
    std::fflush(stdout);
    int missed = 0, measured = 0;
    for (const Case& c : kCases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(c.name))) continue;
        const auto [page, bare] = co_await viewer.play(c, nginx.port());
        bool met = false;
        QString aim;
        if (c.silentS > 0) {
            met = page.finished() && page.noticeS < 0;
            aim = QStringLiteral("plays to the end, no notice");
        } else if (c.silentS < 0) {
            met = page.noticeS >= 0 && page.noticeS <= kForGoodAimS;
            aim = QStringLiteral("the notice within %1 s").arg(kForGoodAimS);
        } else {
            met = page.noticeS >= 0 && page.noticeS <= kMissingAimS;
            aim = QStringLiteral("the notice within %1 s of the 404").arg(kMissingAimS);
        }
        ++measured;
        missed += met ? 0 : 1;
        std::printf("%-9s  %-52s  %-44s  %s%s (load average %.1f)\n", c.name,
                    qPrintable(describe(page, true)), qPrintable(describe(bare, false)),
                    qPrintable(aim), met ? ": met" : ": [aim missed]", loadAverage());
        std::fflush(stdout);
    }
    std::printf(
        "\nsilent network: %s\n",
        missed == 0
            ? "every aim met"
            : qPrintable(QStringLiteral("%1 of %2 cases missed an aim").arg(missed).arg(measured)));
    co_return missed == 0 ? 0 : 3;
}

QCoro::Task<> drive(QStringList only, int& rc) {
    rc = co_await run(only);
    qApp->exit(rc);
}

}  // namespace

int main(int argc, char** argv) {
    media::hideProxyFromLibVlc();
    QApplication app(argc, argv);
    QStringList only = app.arguments().mid(1);
    for (const QString& name : only)
        if (std::none_of(std::begin(kCases), std::end(kCases),
                         [&](const Case& c) { return name == QLatin1String(c.name); })) {
            std::fprintf(stderr, "no case %s\n", qPrintable(name));
            return 2;
        }
    media::setInstanceArguments({QStringLiteral("--no-audio")});
    media::initialize();
    int rc = 1;
    QCoro::Task<> task;
    QTimer::singleShot(0, [&] { task = drive(only, rc); });
    app.exec();
    return rc;
}
