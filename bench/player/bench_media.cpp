// The player over every form of the media set, and what the program costs while a viewer does
// nothing, each against the bare library in the same run.
//
//   scripts/with-display build/bench/bench_media [runs=5] [idle_seconds=20] [playing_seconds=20]
//
// media: Debian's nginx, started here as a plain process on a free loopback port with a config of
//   its own in a temporary folder, serves the media set the build makes (its stock mime.types:
//   what a real host sends). For each medium, interleaved run by run: the kit's player from
//   open() to its first frame painted, then from a seek (to 7 s, or back to 2 s when already past
//   the middle) to the first frame painted from the new side of the middle; bare libVLC given the
//   same address, from making its medium and player to its first display callback, and from
//   libvlc_media_player_set_time to its first display from the new side. The set's picture
//   turns white at its top-left from 5 s on, which tells that frame from those still in flight
//   (libVLC reports the new time at once, and shows a frame or two of the old place after it).
//   Audio's first frame is its time moving; after a seek, its time moving on from the new
//   position. One warm-up run of each is dropped. Ratios are the medians of the runs' ratios
//   (seeks: aim <= 1.25; the first Play's aim is bench_player's, against a player launched).
// idle: each program in a child process of its own, left alone; over idle_seconds, once it has
//   settled, its CPU time (the kernel's nanosecond account of every thread, read every 250 ms
//   so that a thread ending meanwhile keeps what it spent) per minute and its context switches
//   (wakeups) per second: the home page against a bare Qt window, and the
//   paused player against a bare libVLC program paused at the same frame of the same address,
//   decoded at the size the page decodes it for its window.
//   (aims: the paused player near the bare paused libVLC; home at most 2 wakeups/s and 20 ms of
//   CPU a minute.)
// decoded sizes: MP4, HLS (a media playlist alone) and DASH of a picture of 360, 720 and 1080
//   lines (made here by ffmpeg, served by its own nginx): the size the kit's player decodes each
//   at for a 1280 x 720 view, against the size bare libVLC decodes it at for a window of that
//   size, asked for the picture fitted in it (aim: equal). `bench_media --decoded-sizes` runs
//   this part alone.
// playing: four programs, each in a child process of its own, playing a 90 s HLS clip of 720p
//   at 6 Mbit/s in 4 s segments (made here by ffmpeg, served by its own nginx), all decoding at
//   1280 x 720: the kit's player painting each frame; bare libVLC; bare libVLC painting each
//   frame on the UI thread as the kit does; bare libVLC given the medium's endpoint address, so
//   reading it through the endpoint and the medium's session. Over playing_seconds from 10 s in,
//   the CPU time and the wakeups per second of each (the child's own account of all its threads,
//   those that ended meanwhile included: a segment's request runs on threads that live a few
//   milliseconds), interleaved run by run. By then libVLC's adaptive demux has filled its
//   read-ahead and asks a segment as each one plays out, as through a whole film: bare through
//   the endpoint against bare is what the way between the host and libVLC adds while segments
//   come one after another and the connections wait between them (aim: wakeups <= 1.10x). The
//   kit's CPU against bare libVLC painting its frames (aim: <= 1.25x).

#include "launch.h"
#include "my_window_app.h"
#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "screens/vlc/vlc_player_screen.h"
#include "startup.h"
#include "tools/current_player_controller.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "plugins/media_player/loopback_endpoint.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_kit.h"
#include "plugins/media_player/medium_session.h"
#include "service/content_service.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"

#include <vlc/vlc.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifndef VELMOR_MEDIA_SET_DIR
#define VELMOR_MEDIA_SET_DIR ""
#endif

namespace {

using namespace std::chrono_literals;
constexpr qint64 kLimitMs = 30000;

// Forward to 7 s from the start, back to 2 s from past the middle: far from where it is, and
// across the middle, where the picture's mark changes.
qint64 seekTarget(qint64 positionMs) {
    return positionMs < 4500 ? 7000 : 2000;
}
constexpr qint64 kMarkFromMs = 5000;

// Whether an RV32 frame carries the mark of the set's second half: its top-left quarter white
// (a red field there before).
bool marked(const uchar* frame, int width, int height, qsizetype stride) {
    if (width < 8 || height < 8) return false;
    const uchar* pixel = frame + qsizetype(height / 8) * stride + qsizetype(width / 8) * 4;
    return pixel[0] > 180 && pixel[1] > 180 && pixel[2] > 180;
}
// Whether a frame shown after a seek to target is from the new place.
bool fromTarget(bool isMarked, qint64 target) {
    return isMarked == (target >= kMarkFromMs);
}
// Whether a reported time after a seek to target shows audio playing on from there.
bool movedOnFrom(qint64 timeMs, qint64 target) {
    return timeMs > target && timeMs <= target + 1000;
}

struct Media {
    const char* label;
    const char* path;
};
constexpr Media kMedia[] = {
    {"MP4, index first", "mp4_faststart.mp4"},
    {"MP4, index at the end", "mp4_tail.mp4"},
    {"HEVC in MKV", "hevc.mkv"},
    {"VP9 in WebM", "vp9.webm"},
    {"MP3", "audio.mp3"},
    {"HLS master, TS", "hls_ts/master.m3u8"},
    {"HLS, fMP4", "hls_fmp4/index.m3u8"},
    {"DASH", "dash/manifest.mpd"},
};

// Runs the event loop until done() or the limit.
double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

template <class F>
bool waitFor(F done, qint64 limitMs = kLimitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);  // a benchmark's poll, not a test
    }
    return true;
}

// ---- nginx
// ---------------------------------------------------------------------------------------

class Nginx {
  public:
    bool start(const QString& root) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port_ = probe.serverPort();
        probe.close();
        const QString conf = dir_.filePath(QStringLiteral("nginx.conf"));
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QString d = dir_.path();
        // One process of the bench's own user: no master, no daemon, every path in our folder.
        file.write(
            QStringLiteral("daemon off;\nmaster_process off;\npid %1/nginx.pid;\n"
                           "error_log %1/error.log warn;\nevents { worker_connections 256; }\n"
                           "http {\n  include /etc/nginx/mime.types;\n"
                           "  default_type application/octet-stream;\n  access_log off;\n"
                           "  sendfile on;\n  tcp_nopush on;\n  keepalive_timeout 65;\n"
                           "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                           "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n"
                           "  scgi_temp_path %1/scgi;\n"
                           "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n  }\n}\n")
                .arg(d)
                .arg(port_)
                .arg(root)
                .toUtf8());
        file.close();
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral("nginx"),
                       {QStringLiteral("-p"), d, QStringLiteral("-c"), conf, QStringLiteral("-e"),
                        dir_.filePath(QStringLiteral("error.log"))});
        if (!process_.waitForStarted()) return false;
        return waitFor(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port_);
                return socket.waitForConnected(100);
            },
            10000);
    }
    ~Nginx() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// ---- bare libVLC
// ---------------------------------------------------------------------------------

struct BareTimes {
    double firstMs = -1;
    double seekMs = -1;
};

struct Bare {
    std::vector<unsigned char> buffer;
    QSize size;  // empty: the size libVLC proposes
    QElapsedTimer clock;
    std::atomic<qint64> timeMs{0};
    std::atomic<qint64> seekTarget{-1};
    std::atomic<int> width{0}, height{0};  // of the frames, set by the format callback
    std::atomic<qint64> firstNs{-1};
    std::atomic<qint64> seekNs{-1};
    std::atomic<int> frames{0};
    // Each frame painted on the UI thread, as a program that shows them does; at most one
    // waiting to be painted.
    bool paint = false;
    std::atomic<bool> paintPending{false};
    QImage canvas;
};

libvlc_instance_t* bareInstance() {
    static libvlc_instance_t* vlc = [] {
        std::vector<QByteArray> bytes;
        std::vector<const char*> argv;
        for (const QString& a : media::instanceArguments()) bytes.push_back(a.toUtf8());
        for (const QByteArray& b : bytes) argv.push_back(b.constData());
        return libvlc_new(int(argv.size()), argv.data());
    }();
    return vlc;
}

// A libVLC player writing its frames to memory, as the kit's does, with the same arguments.
libvlc_media_player_t* barePlayer(Bare& bare, const QString& url) {
    libvlc_media_t* m = libvlc_media_new_location(bareInstance(), url.toUtf8().constData());
    libvlc_media_player_t* mp = libvlc_media_player_new_from_media(m);
    libvlc_media_release(m);
    libvlc_video_set_callbacks(
        mp,
        [](void* o, void** planes) -> void* {
            planes[0] = static_cast<Bare*>(o)->buffer.data();
            return nullptr;
        },
        nullptr,
        [](void* o, void*) {
            auto* b = static_cast<Bare*>(o);
            const qint64 now = b->clock.nsecsElapsed();
            if (b->paint && !b->paintPending.exchange(true))
                QMetaObject::invokeMethod(
                    qApp,
                    [b] {
                        const QImage frame(b->buffer.data(), b->width, b->height,
                                           qsizetype(b->width) * 4, QImage::Format_RGB32);
                        QPainter p(&b->canvas);
                        p.drawImage(QRectF(b->canvas.rect()), frame);
                        b->paintPending.store(false);
                    },
                    Qt::QueuedConnection);
            if (b->frames.fetch_add(1) == 0) b->firstNs.store(now);
            const qint64 target = b->seekTarget.load();
            if (target >= 0 && b->seekNs.load() < 0 &&
                fromTarget(marked(b->buffer.data(), b->width, b->height, qsizetype(b->width) * 4),
                           target))
                b->seekNs.store(now);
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
            b->buffer.resize(size_t(pitches[0]) * lines[0] + 64);
            b->width.store(int(*w));
            b->height.store(int(*h));
            return 1;
        },
        nullptr);
    libvlc_event_attach(
        libvlc_media_player_event_manager(mp), libvlc_MediaPlayerTimeChanged,
        [](const libvlc_event_t* e, void* o) {
            auto* b = static_cast<Bare*>(o);
            const qint64 time = e->u.media_player_time_changed.new_time;
            b->timeMs.store(time);
            // Audio has no frames: its time moving stands for the frame.
            if (b->frames.load() > 0) return;
            const qint64 target = b->seekTarget.load();
            if (b->firstNs.load() < 0 && time > 0) b->firstNs.store(b->clock.nsecsElapsed());
            if (target >= 0 && b->seekNs.load() < 0 && movedOnFrom(time, target))
                b->seekNs.store(b->clock.nsecsElapsed());
        },
        &bare);
    return mp;
}

BareTimes runBareOnce(const QString& url) {
    Bare bare;
    BareTimes t;
    // From the address, as the kit's open() is timed: the medium and its player are made for it.
    bare.clock.start();
    libvlc_media_player_t* mp = barePlayer(bare, url);
    libvlc_media_player_play(mp);
    if (waitFor([&] { return bare.firstNs.load() >= 0 && bare.timeMs.load() >= 500; })) {
        t.firstMs = bare.firstNs.load() / 1e6;
        const qint64 target = seekTarget(bare.timeMs.load());
        const qint64 at = bare.clock.nsecsElapsed();
        bare.seekTarget.store(target);
        libvlc_media_player_set_time(mp, target);
        if (waitFor([&] { return bare.seekNs.load() >= 0; })) t.seekMs = (bare.seekNs - at) / 1e6;
    }
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    return t;
}

// ---- the kit
// ---------------------------------------------------------------------------------------

BareTimes runKitOnce(const QString& url) {
    BareTimes t;
    media::MediaPlayer player(1, QSize(1280, 720), true);
    if (!waitFor([&] { return player.textureId().has_value(); })) return t;
    media::Texture* texture = media::texture(*player.textureId());
    QImage canvas(1280, 720, QImage::Format_RGB32);
    QElapsedTimer clock;
    qint64 firstNs = -1, seekNs = -1, target = -1;
    QObject::connect(texture, &media::Texture::frameAvailable, &player, [&] {
        {
            QPainter p(&canvas);
            if (!texture->paint(p, QRectF(canvas.rect()))) return;
        }
        const qint64 now = clock.nsecsElapsed();
        if (firstNs < 0) firstNs = now;
        if (target >= 0 && seekNs < 0 &&
            fromTarget(
                marked(canvas.constBits(), canvas.width(), canvas.height(), canvas.bytesPerLine()),
                target))
            seekNs = now;
    });
    QObject::connect(&player, &media::MediaPlayer::positionChanged, &player,
                     [&](media::PositionState s) {
                         const qint64 ms = s.position.count() / 1000;
                         if (texture->decodedFrames() > 0) return;  // audio only below
                         const qint64 now = clock.nsecsElapsed();
                         if (firstNs < 0 && ms > 0) firstNs = now;
                         if (target >= 0 && seekNs < 0 && movedOnFrom(ms, target)) seekNs = now;
                     });
    bool failed = false;
    QObject::connect(&player, &media::MediaPlayer::errorOccurred, &player, [&] { failed = true; });
    clock.start();
    if (!player.open(url)) return t;
    if (waitFor([&] { return failed || (firstNs >= 0 && player.position().position >= 500ms); }) &&
        !failed) {
        t.firstMs = firstNs / 1e6;
        target = seekTarget(player.position().position.count() / 1000);
        const qint64 at = clock.nsecsElapsed();
        player.seek(std::chrono::milliseconds(target));
        if (waitFor([&] { return failed || seekNs >= 0; }) && !failed)
            t.seekMs = (seekNs - at) / 1e6;
    }
    player.dispose();
    return t;
}

void mediaPart(const QString& origin, int runs) {
    std::printf("media over nginx at %s, %d runs (load average %.1f)\n", qPrintable(origin), runs,
                loadAverage());
    std::vector<double> allStart, allSeek;
    for (const Media& m : kMedia) {
        const QString url = origin + QLatin1Char('/') + QLatin1String(m.path);
        std::vector<double> kitFirst, bareFirst, kitSeek, bareSeek, startRatio, seekRatio;
        for (int i = 0; i <= runs; ++i) {
            const BareTimes kit = runKitOnce(url);
            const BareTimes bare = runBareOnce(url);
            if (i == 0) continue;  // warm-up
            if (kit.firstMs > 0 && bare.firstMs > 0) {
                kitFirst.push_back(kit.firstMs);
                bareFirst.push_back(bare.firstMs);
                startRatio.push_back(kit.firstMs / bare.firstMs);
            }
            if (kit.seekMs > 0 && bare.seekMs > 0) {
                kitSeek.push_back(kit.seekMs);
                bareSeek.push_back(bare.seekMs);
                seekRatio.push_back(kit.seekMs / bare.seekMs);
            }
        }
        const auto med = [](const std::vector<double>& v) { return bench::median(v); };
        if (startRatio.empty()) {
            std::printf("%-22s the kit did not play it\n", m.label);
            continue;
        }
        std::printf(
            "%-22s play->frame %6.1f ms, bare %6.1f ms: %.2fx   seek->frame %6.1f ms, "
            "bare %6.1f ms: %s\n",
            m.label, med(kitFirst), med(bareFirst), med(startRatio), med(kitSeek), med(bareSeek),
            seekRatio.empty() ? "no seek" : qPrintable(QString::asprintf("%.2fx", med(seekRatio))));
        allStart.push_back(med(startRatio));
        if (!seekRatio.empty()) allSeek.push_back(med(seekRatio));
    }
    std::printf(
        "media ratios (medians over the media): play->frame %.2fx, seek->frame %.2fx "
        "(seek aim <= 1.25; the first Play's is bench_player's)\n",
        bench::median(allStart), bench::median(allSeek));
}

// ---- decoded sizes
// ----------------------------------------------------------------------------------

// ffmpeg's arguments for seconds of its test picture of size at rate, as H.264 made quickly.
QStringList testPicture(QSize size, int rate, int seconds) {
    return {"-y",
            "-loglevel",
            "error",
            "-f",
            "lavfi",
            "-i",
            QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                .arg(size.width())
                .arg(size.height())
                .arg(rate),
            "-t",
            QString::number(seconds),
            "-pix_fmt",
            "yuv420p",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast"};
}

// The picture at each height and form, 4 s of it, into folder: "<form><height>/<entry>".
bool makeSizedMedia(const QString& folder) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{640, 360}, Size{1280, 720}, Size{1920, 1080}}) {
        const QString h = QString::number(size.height);
        const QStringList input =
            testPicture(QSize(size.width, size.height), 25, 4) + QStringList{"-g", "25"};
        const QList<QStringList> forms{
            {"-movflags", "+faststart", folder + "/mp4" + h + ".mp4"},
            // A media playlist alone, as most packagers serve one: no master names its size.
            {"-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod", "-hls_segment_filename",
             folder + "/hls" + h + "_%d.ts", folder + "/hls" + h + ".m3u8"},
            {"-f", "dash", "-seg_duration", "2", folder + "/dash" + h + "/manifest.mpd"}};
        QDir(folder).mkpath(QStringLiteral("dash") + h);
        for (const QStringList& form : forms) {
            QProcess ffmpeg;
            ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            ffmpeg.start(QStringLiteral("ffmpeg"), input + form);
            if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) return false;
        }
    }
    return true;
}

// The size the kit's player decodes url at for a 1280 x 720 view, as the page makes it.
QSize kitDecodedSize(const QString& url) {
    media::MediaPlayer player(1, QSize(2880, 1620), true);
    player.setDisplayBox(QSize(1280, 720));
    if (!waitFor([&] { return player.textureId().has_value(); })) return {};
    media::Texture* texture = media::texture(*player.textureId());
    if (!player.open(url) || !waitFor([&] { return texture->decodedFrames() > 0; })) return {};
    const QSize size = texture->frameSize();
    player.dispose();
    return size;
}

// Bare libVLC decoding url for a window of 1280 x 720, as a program that shows a picture of
// that size fitted in its window: the size it asks libVLC for, and that libVLC decodes at.
QSize bareDecodedSize(const QString& url, QSize picture) {
    Bare bare;
    bare.size = picture.scaled(QSize(1280, 720), Qt::KeepAspectRatio);
    bare.size = QSize(bare.size.width() & ~1, bare.size.height() & ~1);
    libvlc_media_player_t* mp = barePlayer(bare, url);
    libvlc_media_player_play(mp);
    const bool shown = waitFor([&] { return bare.frames.load() > 0; });
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    return shown ? QSize(bare.width.load(), bare.height.load()) : QSize();
}

void decodedSizesPart() {
    QTemporaryDir folder;
    if (!makeSizedMedia(folder.path())) {
        std::fprintf(stderr, "ffmpeg did not make the sized media\n");
        return;
    }
    Nginx nginx;
    if (!nginx.start(folder.path())) return;
    std::printf("decoded sizes in a 1280 x 720 view (aim: the kit's equals bare libVLC's)\n");
    int equal = 0, all = 0;
    for (const auto& [height, width] :
         {std::pair{360, 640}, std::pair{720, 1280}, std::pair{1080, 1920}}) {
        const QString h = QString::number(height);
        for (const auto& [label, path] :
             {std::pair{"MP4", QStringLiteral("/mp4%1.mp4").arg(h)},
              std::pair{"HLS", QStringLiteral("/hls%1.m3u8").arg(h)},
              std::pair{"DASH", QStringLiteral("/dash%1/manifest.mpd").arg(h)}}) {
            const QString url = nginx.origin() + path;
            const QSize kit = kitDecodedSize(url);
            const QSize bare = bareDecodedSize(url, QSize(width, height));
            ++all;
            equal += !kit.isEmpty() && kit == bare;
            std::printf("%-5s %4dp: the kit %4d x %-4d bare libVLC %4d x %-4d %s\n", label, height,
                        kit.width(), kit.height(), bare.width(), bare.height(),
                        kit == bare ? "equal" : "DIFFERENT");
        }
    }
    std::printf("decoded sizes: %d of %d equal to bare libVLC's\n", equal, all);
}

// ---- idle programs
// -------------------------------------------------------------------------------

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

int idleHome(const QString& origin) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
    MyWindowApp root(startApplication());
    root.resize(1280, 720);
    ui::FocusManager::instance().bind(&root, &kit::Navigator::instance());
    kit::FrameScheduler::instance().setRoot(&root);
    root.show();
    kit::FrameScheduler::instance().renderFirstFrame();
    // The launcher lets the feeds and the posters arrive before it measures.
    QTimer::singleShot(0, [] { ready(); });
    return qApp->exec();
}

int idlePlayer(const QString& origin, const QString& url) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
    QTemporaryDir dir;
    services::SettingsStore::instance().init(dir.filePath(QStringLiteral("settings.json")));
    auto current = kit::put(std::make_shared<CurrentPlayerController>());
    kit::put(std::make_shared<PlayerProvider>());
    auto video = kit::put(std::make_shared<VideoProvider>());
    auto* host = new QWidget;
    MyWindowApp root(host);
    root.resize(1280, 720);
    host->resize(root.size());
    kit::Navigator& nav = kit::Navigator::instance();
    nav.setHost(host);
    nav.setRoutes({{QStringLiteral("/"), [] { return new QWidget; }, {}},
                   {QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}}});
    ui::FocusManager::instance().bind(&root, &nav);
    root.show();
    nav.start(QStringLiteral("/"));
    VlcPlayerScreenState* page = nullptr;
    auto start = [&]() -> QCoro::Task<> {
        const kit::HttpReply reply = co_await video->getVideoDetail(QStringLiteral("1001"));
        auto detail =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        for (ChildList& e : detail->data.view.childList) e.url = url;
        current->data = detail;
        current->currentIndex = 1;
        kit::Route* route = nav.push(QStringLiteral("/vlc-player"));
        page = route->content()->findChild<VlcPlayerScreenState*>();
        if (!page) page = qobject_cast<VlcPlayerScreen*>(route->content())->state();
        media::MediaPlayer* player = page->player.get();
        // Paused at 2 s, as a viewer pauses with the remote; the overlay then hides by itself.
        QObject::connect(player, &media::MediaPlayer::positionChanged, &root,
                         [player](media::PositionState s) {
                             static bool paused = false;
                             if (paused || s.position < 2s) return;
                             paused = true;
                             player->pause();
                             ready();
                         });
    };
    QCoro::Task<> task;
    QTimer::singleShot(0, [&] { task = start(); });
    return qApp->exec();
}

int idleBareWindow() {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QTimer::singleShot(0, [] { ready(); });
    return qApp->exec();
}

int idleBareVlc(const QString& url) {
    Bare bare;
    // At the size the player's page decodes the picture for its 1280 x 720 window.
    bare.size = QSize(1280, 720);
    libvlc_media_player_t* mp = barePlayer(bare, url);
    bare.clock.start();
    libvlc_media_player_play(mp);
    waitFor([&] { return bare.timeMs.load() >= 2000; });
    libvlc_media_player_set_pause(mp, 1);
    ready();
    QTimer::singleShot(3600 * 1000, qApp, &QCoreApplication::quit);
    const int rc = qApp->exec();
    libvlc_media_player_release(mp);
    return rc;
}

// What the whole process spent so far, the threads that ended included: a segment's request
// runs on threads that live a few milliseconds, which no look at /proc/PID/task catches.
struct Usage {
    double cpuMs = 0;
    double switches = 0;
};
Usage ownUsage() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
                double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3,
            double(r.ru_nvcsw + r.ru_nivcsw)};
}

// Once settled for settleMs after it began playing: what the process spends over seconds, as one
// line "usage <CPU ms a minute> <wakeups a second>"; then the program ends.
void reportUsage(int settleMs, int seconds) {
    QTimer::singleShot(settleMs, qApp, [seconds] {
        const Usage start = ownUsage();
        QTimer::singleShot(seconds * 1000, qApp, [start, seconds] {
            const Usage end = ownUsage();
            std::printf("usage %f %f\n", (end.cpuMs - start.cpuMs) / seconds * 60,
                        (end.switches - start.switches) / seconds);
            std::fflush(stdout);
            qApp->quit();
        });
    });
}

// The kit's player playing url, each frame painted as the page paints it; measured from 2 s in
// and settleMs more.
int playingKit(const QString& url, int settleMs, int seconds) {
    media::MediaPlayer player(1, QSize(1280, 720), true);
    if (!waitFor([&] { return player.textureId().has_value(); })) return 1;
    media::Texture* texture = media::texture(*player.textureId());
    QImage canvas(1280, 720, QImage::Format_RGB32);
    QObject::connect(texture, &media::Texture::frameAvailable, &player, [&] {
        QPainter p(&canvas);
        texture->paint(p, QRectF(canvas.rect()));
    });
    bool announced = false;
    QObject::connect(&player, &media::MediaPlayer::positionChanged, &player,
                     [&](media::PositionState s) {
                         if (announced || s.position < 2s) return;
                         announced = true;
                         reportUsage(settleMs, seconds);
                     });
    if (!player.open(url)) return 1;
    const int rc = qApp->exec();
    player.dispose();
    return rc;
}

// Bare libVLC playing url at the size the kit decodes it, measured as playingKit() is.
int playingBare(const QString& url, int settleMs, int seconds, bool paint) {
    Bare bare;
    bare.size = QSize(1280, 720);
    bare.paint = paint;
    bare.canvas = QImage(1280, 720, QImage::Format_RGB32);
    libvlc_media_player_t* mp = barePlayer(bare, url);
    bare.clock.start();
    libvlc_media_player_play(mp);
    waitFor([&] { return bare.timeMs.load() >= 2000; });
    reportUsage(settleMs, seconds);
    const int rc = qApp->exec();
    libvlc_media_player_release(mp);
    return rc;
}

// Every thread's time on a CPU (ns) and context switches, from /proc, by thread id.
struct Account {
    double cpuNs = 0;
    double switches = 0;
};
QHash<QString, Account> threadAccounts(qint64 pid) {
    QHash<QString, Account> threads;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        Account a;
        QFile sched(base + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!sched.open(QIODevice::ReadOnly)) continue;
        a.cpuNs = sched.readAll().split(' ').value(0).toDouble();
        QFile status(base + QLatin1Char('/') + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                a.switches += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        threads.insert(task, a);
    }
    return threads;
}

// What the process's threads spent over ms. A thread's account goes with it when it ends (a
// pool's idle thread does, 30 s after its last job), so each thread is read every quarter of a
// second and counts with what it had when last seen: summing only the threads alive at the end
// would take an ended thread's whole past off the window.
Account accountOver(qint64 pid, qint64 ms) {
    const QHash<QString, Account> first = threadAccounts(pid);
    QHash<QString, Account> last = first;
    QElapsedTimer clock, sample;
    clock.start();
    sample.start();
    waitFor(
        [&] {
            if (sample.elapsed() >= 250 || clock.elapsed() >= ms) {
                sample.restart();
                const QHash<QString, Account> now = threadAccounts(pid);
                for (auto it = now.begin(); it != now.end(); ++it) last.insert(it.key(), *it);
            }
            return clock.elapsed() >= ms;
        },
        ms + 60000);
    Account spent;
    for (auto it = last.begin(); it != last.end(); ++it) {
        const Account before = first.value(it.key());
        spent.cpuNs += it->cpuNs - before.cpuNs;
        spent.switches += it->switches - before.switches;
    }
    return spent;
}

struct Idle {
    double cpuMsPerMinute = -1;
    double wakeupsPerSecond = -1;
};

// Starts this program in one of its idle modes, waits for it to be ready and settled, and
// accounts for seconds of its idling.
Idle idleChild(const QStringList& args, int settleMs, int seconds) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(bench::coldEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    Idle idle;
    if (!process.waitForStarted() ||
        !waitFor(
            [&] {
                return process.readAllStandardOutput().contains("ready") ||
                       process.state() == QProcess::NotRunning;
            },
            60000) ||
        process.state() == QProcess::NotRunning) {
        std::fprintf(stderr, "idle %s did not get ready\n", qPrintable(args.join(u' ')));
        return idle;
    }
    waitFor([] { return false; }, settleMs);
    const Account spent = accountOver(process.processId(), seconds * 1000);
    idle.cpuMsPerMinute = spent.cpuNs / 1e6 / seconds * 60;
    idle.wakeupsPerSecond = spent.switches / seconds;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
    return idle;
}

void idlePart(const QString& origin, const QString& url, int seconds) {
    std::printf("idle, %d s each (load average %.1f)\n", seconds, loadAverage());
    const Idle home = idleChild({"--idle-home", origin}, 10000, seconds);
    const Idle window = idleChild({"--idle-bare-window"}, 2000, seconds);
    const Idle player = idleChild({"--idle-player", origin, url}, 5000, seconds);
    const Idle vlc = idleChild({"--idle-bare-vlc", url}, 5000, seconds);
    const auto line = [](const char* what, const Idle& i) {
        std::printf("%-34s %8.1f ms CPU a minute %8.1f wakeups/s\n", what, i.cpuMsPerMinute,
                    i.wakeupsPerSecond);
    };
    line("home page, idle", home);
    line("bare Qt window", window);
    line("player paused", player);
    line("bare libVLC paused", vlc);
    if (player.cpuMsPerMinute >= 0 && vlc.cpuMsPerMinute > 0)
        std::printf("paused player against bare paused libVLC: CPU %.2fx, wakeups %.2fx\n",
                    player.cpuMsPerMinute / vlc.cpuMsPerMinute,
                    player.wakeupsPerSecond / std::max(0.1, vlc.wakeupsPerSecond));
    std::printf("home idle: %.1f wakeups/s (aim <= 2), %.1f ms CPU a minute (aim <= 20)\n",
                home.wakeupsPerSecond, home.cpuMsPerMinute);
}

// A 90 s HLS clip into folder, long enough to play playing_seconds from 10 s in; false when
// ffmpeg could not make it.
bool makePlayingClip(const QString& folder) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 testPicture(QSize(1280, 720), 30, 90) +
                     QStringList{"-g", "60", "-b:v", "6M", "-maxrate", "6M", "-bufsize", "12M",
                                 "-f", "hls", "-hls_time", "4", "-hls_playlist_type", "vod",
                                 "-hls_segment_filename", folder + QStringLiteral("/seg%d.ts"),
                                 folder + QStringLiteral("/index.m3u8")});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

// This program in one of its playing modes, and what it reported spending.
Idle playingChild(const char* mode, const QString& url, int seconds) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(bench::coldEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(mode), url, QStringLiteral("8000"), QString::number(seconds)});
    Idle usage;
    QByteArray out;
    if (!process.waitForStarted() || !waitFor(
                                         [&] {
                                             out += process.readAllStandardOutput();
                                             return out.contains('\n') ||
                                                    process.state() == QProcess::NotRunning;
                                         },
                                         seconds * 1000 + 60000)) {
        std::fprintf(stderr, "%s did not report\n", mode);
    } else if (const QList<QByteArray> parts = out.trimmed().split(' ');
               parts.size() == 3 && parts[0] == "usage") {
        usage.cpuMsPerMinute = parts[1].toDouble();
        usage.wakeupsPerSecond = parts[2].toDouble();
    }
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
    return usage;
}

void playingPart(int seconds, int runs) {
    QTemporaryDir folder;
    if (!makePlayingClip(folder.path())) {
        std::fprintf(stderr, "ffmpeg did not make the playing clip\n");
        return;
    }
    Nginx nginx;
    if (!nginx.start(folder.path())) return;
    const QString url = nginx.origin() + QStringLiteral("/index.m3u8");
    std::printf("playing HLS, %d s each, %d runs (load average %.1f)\n", seconds, runs,
                loadAverage());
    // The kit's player; bare libVLC decoding only; bare libVLC whose frames are painted on the UI
    // thread as the kit's are; and bare libVLC reading the medium through the endpoint, which
    // against bare alone is what the way between the host and libVLC adds.
    struct Program {
        const char* mode;
        const char* label;
        std::vector<double> wake, cpu;
    };
    Program programs[] = {{"--playing-kit", "the kit", {}, {}},
                          {"--playing-bare", "bare libVLC", {}, {}},
                          {"--playing-bare-painting", "bare libVLC painting its frames", {}, {}},
                          {"--playing-bare-endpoint", "bare libVLC through the endpoint", {}, {}}};
    std::vector<double> endpointRatio, kitRatio, kitPaintingRatio, kitPaintingCpu;
    for (int i = 0; i < runs; ++i) {
        Idle got[std::size(programs)];
        bool all = true;
        for (size_t p = 0; p < std::size(programs); ++p) {
            got[p] = playingChild(programs[p].mode, url, seconds);
            all = all && got[p].wakeupsPerSecond > 0;
        }
        if (!all) continue;
        for (size_t p = 0; p < std::size(programs); ++p) {
            programs[p].wake.push_back(got[p].wakeupsPerSecond);
            programs[p].cpu.push_back(got[p].cpuMsPerMinute);
        }
        endpointRatio.push_back(got[3].wakeupsPerSecond / got[1].wakeupsPerSecond);
        kitRatio.push_back(got[0].wakeupsPerSecond / got[1].wakeupsPerSecond);
        kitPaintingRatio.push_back(got[0].wakeupsPerSecond / got[2].wakeupsPerSecond);
        if (got[2].cpuMsPerMinute > 0)
            kitPaintingCpu.push_back(got[0].cpuMsPerMinute / got[2].cpuMsPerMinute);
    }
    if (endpointRatio.empty()) {
        std::printf("playing HLS: a program did not play it\n");
        return;
    }
    const auto med = [](const std::vector<double>& v) { return bench::median(v); };
    for (const Program& p : programs)
        std::printf("%-34s %8.1f ms CPU a minute %8.1f wakeups/s\n", p.label, med(p.cpu),
                    med(p.wake));
    std::printf(
        "playing HLS, wakeups: through the endpoint against bare %.2fx (aim <= 1.10); the kit "
        "against bare %.2fx, against bare painting its frames %.2fx\n",
        med(endpointRatio), med(kitRatio), med(kitPaintingRatio));
    std::printf(
        "playing 720p HLS, CPU: the kit against bare libVLC painting its frames %.2fx (aim <= "
        "1.25)\n",
        med(kitPaintingCpu));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    media::setInstanceArguments({QStringLiteral("--no-audio")});
    media::initialize();
    if (args.size() >= 3 && args[1] == QLatin1String("--idle-home")) return idleHome(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("--idle-player"))
        return idlePlayer(args[2], args[3]);
    if (args.size() >= 2 && args[1] == QLatin1String("--idle-bare-window")) return idleBareWindow();
    if (args.size() >= 3 && args[1] == QLatin1String("--idle-bare-vlc"))
        return idleBareVlc(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("--playing-kit"))
        return playingKit(args[2], args[3].toInt(), args[4].toInt());
    if (args.size() >= 5 && args[1] == QLatin1String("--playing-bare-endpoint")) {
        // Bare libVLC given the endpoint's address of the medium, as the kit gives it.
        media::LoopbackEndpoint* endpoint = media::LoopbackEndpoint::shared();
        auto medium = endpoint ? endpoint->add(std::make_shared<media::MediumSession>(),
                                               QUrl(args[2], QUrl::StrictMode),
                                               media::AddressRole::HlsPlaylist)
                               : nullptr;
        if (!medium) return 1;
        return playingBare(medium->address(), args[3].toInt(), args[4].toInt(), false);
    }
    if (args.size() >= 5 && args[1].startsWith(QLatin1String("--playing-bare")))
        return playingBare(args[2], args[3].toInt(), args[4].toInt(),
                           args[1] == QLatin1String("--playing-bare-painting"));

    if (args.size() >= 2 && args[1] == QLatin1String("--decoded-sizes")) {
        decodedSizesPart();
        return 0;
    }
    const int runs = args.size() > 1 ? std::max(0, args[1].toInt()) : 5;
    const int idleSeconds = args.size() > 2 ? std::max(0, args[2].toInt()) : 20;
    const int playingSeconds = args.size() > 3 ? std::clamp(args[3].toInt(), 0, 30) : 20;
    const QString mediaSet = QStringLiteral(VELMOR_MEDIA_SET_DIR);
    if (!QFile::exists(mediaSet + QStringLiteral("/dash/manifest.mpd"))) {
        std::fprintf(stderr, "the media set is missing: build the velmor_media_set target\n");
        return 1;
    }
    Nginx nginx;
    if (!nginx.start(mediaSet)) {
        std::fprintf(stderr, "nginx did not start (scripts/setup installs it)\n");
        return 1;
    }
    if (runs > 0) mediaPart(nginx.origin(), runs);
    decodedSizesPart();
    if (idleSeconds > 0) {
        service::ContentService svc;
        svc.start();
        idlePart(QString::fromStdString(svc.origin()),
                 nginx.origin() + QStringLiteral("/mp4_faststart.mp4"), idleSeconds);
    }
    if (playingSeconds > 0) playingPart(playingSeconds, std::max(runs, 3));
    return 0;
}
