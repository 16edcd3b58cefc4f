// The player's start and its cost per frame, against a bare libVLC program in the same run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_player
//
// start: from the push of "/vlc-player" (the current-player state already holding title 1001)
//   to the first video frame painted, against the bare program's libvlc_new to its first
//   display callback, same arguments and callbacks, same clip from the same service.
// cpu: a 1080p clip made by ffmpeg, the page in a 1920 x 1080 window with the overlay hidden and
//   shown, against the bare program decoding it: process CPU time per frame painted (decoded
//   for the bare program).
// Each measurement runs in a child process of its own, so one does not warm the other's caches
// beyond what the shared disk cache does.

#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "screens/vlc/vlc_player_screen.h"
#include "tools/current_player_controller.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "plugins/media_player/media_kit.h"
#include "service/content_service.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <vlc/vlc.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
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
    QElapsedTimer clock;
    qint64 firstMs = -1;
    std::atomic<int> frames{0};
    double cpuAtFirst = 0;
};

int runBare(const QString& url, bool wholeClip) {
    Bare bare;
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
            planes[0] = static_cast<Bare*>(o)->buffer.data();
            return nullptr;
        },
        nullptr,
        [](void* o, void*) {
            auto* b = static_cast<Bare*>(o);
            if (b->frames.fetch_add(1) == 0) {
                b->firstMs = b->clock.elapsed();
                b->cpuAtFirst = cpuSeconds();
            }
        },
        &bare);
    libvlc_video_set_format_callbacks(
        mp,
        [](void** o, char* chroma, unsigned* w, unsigned* h, unsigned* pitches,
           unsigned* lines) -> unsigned {
            auto* b = static_cast<Bare*>(*o);
            std::memcpy(chroma, "RV32", 4);
            pitches[0] = *w * 4;
            lines[0] = *h;
            b->buffer.resize(size_t(pitches[0]) * lines[0] + 64);
            return 1;
        },
        nullptr);
    libvlc_media_player_play(mp);
    while (wholeClip ? libvlc_media_player_get_state(mp) != libvlc_Ended &&
                           libvlc_media_player_get_state(mp) != libvlc_Error
                     : bare.firstMs < 0) {
        QThread::msleep(2);  // a benchmark's poll, not a test
        if (bare.clock.elapsed() > 120000) break;
    }
    const double cpu = cpuSeconds() - bare.cpuAtFirst;
    std::printf("bare first_ms=%lld frames=%d cpu_s=%.3f\n", bare.firstMs, bare.frames.load(), cpu);
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    libvlc_media_release(m);
    libvlc_release(vlc);
    return 0;
}

// ---- the application's page --------------------------------------------------------------------

int runApp(const QString& origin, const QString& mode) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
    QTemporaryDir dir;
    services::SettingsStore::instance().init(dir.filePath(QStringLiteral("settings.json")));
    auto current = kit::put(std::make_shared<CurrentPlayerController>());
    kit::put(std::make_shared<PlayerProvider>());
    auto video = kit::put(std::make_shared<VideoProvider>());

    QWidget root;
    root.resize(1920, 1080);
    ui::Screen::track(&root);
    auto* host = new QWidget(&root);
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
    std::printf("app first_ms=%lld frames=%llu cpu_s=%.3f\n", firstMs,
                texture ? (unsigned long long)texture->paintedFrames() : 0ULL, cpu);
    nav.clearAndPush(QStringLiteral("/"));
    QCoreApplication::processEvents();
    return 0;
}

struct Result {
    qint64 firstMs = -1;
    double frames = 0;
    double cpu = 0;
};

Result child(const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(180000);
    Result r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(QLatin1String("app ")) && !line.startsWith(QLatin1String("bare ")))
            continue;
        for (const QString& field : line.split(' ')) {
            const QString v = field.section('=', 1);
            if (field.startsWith(QLatin1String("first_ms="))) r.firstMs = v.toLongLong();
            if (field.startsWith(QLatin1String("frames="))) r.frames = v.toDouble();
            if (field.startsWith(QLatin1String("cpu_s="))) r.cpu = v.toDouble();
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    media::initialize();
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--bare"))
        return runBare(args[2], args[3] == QLatin1String("whole"));
    if (args.size() >= 4 && args[1] == QLatin1String("--app")) return runApp(args[2], args[3]);

    QTemporaryDir dir;
    const QString clip1080 = dir.filePath(QStringLiteral("clip1080.mp4"));
    const int made = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-t",
         "10", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-movflags", "+faststart", clip1080});
    if (made != 0) {
        std::fprintf(stderr, "ffmpeg could not make the 1080p clip\n");
        return 1;
    }
    const int runs = 5;
    {
        service::ContentService svc;
        svc.start();
        const QString origin = QString::fromStdString(svc.origin());
        const QString clip = origin + QStringLiteral("/media/clip.mp4?vid=1001&index=1");
        std::vector<double> ratios;
        for (int i = 0; i < runs; ++i) {
            const Result a = child({"--app", origin, "start"});
            const Result b = child({"--bare", clip, "first"});
            std::printf("start run %d: page %lld ms, bare %lld ms\n", i + 1, a.firstMs, b.firstMs);
            if (a.firstMs > 0 && b.firstMs > 0) ratios.push_back(double(a.firstMs) / b.firstMs);
        }
        std::sort(ratios.begin(), ratios.end());
        if (!ratios.empty())
            std::printf("start ratio (median of %zu): %.2f (aim <= 1.25)\n", ratios.size(),
                        ratios[ratios.size() / 2]);
    }
    {
        service::Config config = service::defaultConfig();
        config.mediaFile = clip1080.toStdString();
        service::ContentService svc(config);
        svc.start();
        const QString origin = QString::fromStdString(svc.origin());
        const QString clip = origin + QStringLiteral("/media/clip.mp4?vid=1001&index=1");
        const Result hidden = child({"--app", origin, "hidden"});
        const Result shown = child({"--app", origin, "shown"});
        const Result bare = child({"--bare", clip, "whole"});
        auto per = [](const Result& r) { return r.frames > 0 ? 1000.0 * r.cpu / r.frames : 0.0; };
        std::printf("1080p, overlay hidden: %.0f frames painted, %.2f ms CPU per frame\n",
                    hidden.frames, per(hidden));
        std::printf("1080p, overlay shown:  %.0f frames painted, %.2f ms CPU per frame\n",
                    shown.frames, per(shown));
        std::printf("1080p, bare:           %.0f frames decoded, %.2f ms CPU per frame\n",
                    bare.frames, per(bare));
        if (per(bare) > 0)
            std::printf("CPU ratio hidden/bare: %.2f (aim <= 2), shown/bare: %.2f\n",
                        per(hidden) / per(bare), per(shown) / per(bare));
    }
    return 0;
}
