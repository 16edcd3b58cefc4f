// What one hostile medium costs the program, against the same program playing an ordinary one
// in the same run: its peak memory, the memory it leaves behind after Back, the longest stop of
// the UI thread, and whether the viewer was told.
//
//   scripts/with-display xvfb-parallel build/bench/bench_media_hostile [seconds=30] [case...]
//
// media: made here at run time in a temporary folder and served by Debian's nginx, started as a
//   plain process on a free loopback port with a config of its own (its stock mime.types). The
//   ordinary medium is a 1080p HLS that ffmpeg makes (30 s of 1920 x 1080 at 25 frames a second,
//   4 Mbit/s constant, 2 s segments of about 1 MB, a master that declares its bandwidth). The
//   hostile cases (names for the command line):
//     endless          one segment whose body never ends: nginx proxies, unbuffered, a host
//                      inside this process that sends the 1080p HLS's first segment over and
//                      over in chunks, with no length
//     endless-length   one segment nginx serves from a sparse file of 1 TiB, that first segment
//                      at its start and zeros after it: a length, but one that no play reaches
//     repeat           a 1.05 MB playlist naming one 1 MB segment 50,000 times
//     endless-declared the endless segment behind a master that declares 80 Gbit/s: no value a
//                      host writes raises a bound
//     fast             an ordinary HLS of 20 s at a constant 80 Mbit/s (a small picture and
//                      filler), its media playlist alone, so no rate is declared: it plays to
//                      its end
//     lines            2 MB of 1,000,000 one-byte lines, each a one-character segment name
//     entries          an 8.4 MB playlist of 645,246 entries
//   and hls1080, the ordinary medium itself as the case: the reference every peak is read against.
// each case: in a child process of its own (peaks do not mix), the player page as a viewer meets
//   it, in a 1920 x 1080 window on the X display: the 1080p HLS played for 5 s, Back, 10 s later
//   the resident level (VmRSS: the ordinary after-Back level); the peak then reset
//   (/proc/self/clear_refs), the case played for `seconds` or until the error notice shows, Back,
//   10 s later the resident level again. Peak: the child's VmHWM from the reset on, or the
//   highest VmRSS this launcher sampled every 100 ms, whichever is higher; a child above 3 GB is
//   killed there. UI stop: the longest gap between the ticks of a 10 ms timer on the child's UI
//   thread, while the case plays and over Back and the 10 s after it. Frames: the painted frames
//   and the longest gap between two, from the first painted frame on.
//   After the last level the child runs malloc_trim and reads it once more ("trimmed"): what of
//   the rise is freed memory glibc kept rather than memory still in use.
// aims, each case: peak <= 250 MB above hls1080's; 10 s after Back within 20 MB of the ordinary
//   after-Back level; no UI stop over 100 ms, nor over 50 ms above hls1080's own (the UI
//   thread never waits on libVLC's stop); the endless ones and repeat end in the notice
//   within 20 s, fast plays to its end with none. The summary line says whether every aim
//   was met. VELMOR_BENCH_SOUND=1 plays with the machine's sound output (else libVLC's
//   --no-audio): run it with none (ALSA_CONFIG_PATH at a config whose default card is
//   absent) for the stop a missing sound device holds libVLC in.
//   hls1080's own after-Back figure, the same medium played twice, is the level's noise.
// One run of each case; the machine's load average is printed with the figures. A case's names
//   on the command line run only those (hls1080 always runs: it is the reference).

#include "launch.h"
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

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kPeakAimMB = 250;
constexpr double kLevelAimMB = 20;
constexpr double kStopAimMs = 100;
constexpr double kNoticeAimS = 20;
// The UI thread's longest stop through a case, over the same run's 1080p HLS's own.
constexpr double kStopOverAimMs = 50;
constexpr double kKillMB = 3000;    // the watchdog's bound: the endless segment grows ~400 MB/s
constexpr int kOrdinaryMs = 5000;   // the ordinary medium's play before its Back
constexpr int kSettleMs = 10000;    // from Back to the level read
constexpr int kNoticeSeenMs = 500;  // the viewer reads the notice before Back

double mb(double kib) {
    return kib * 1024 / 1e6;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// A field of a /proc status file, in KiB; -1 when it cannot be read (the process is gone).
long statusKiB(const char* key, const QString& path = QStringLiteral("/proc/self/status")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray k(key);
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Waits ms, or until done() holds (checked every 20 ms), on the main event loop: the UI thread
// meets its events as in the program, and what a page leaves for later (deleteLater) is done
// then, as it is there. A nested event loop would keep that back.
QCoro::Task<> waitFor(int ms, std::function<bool()> done = {}) {
    QElapsedTimer clock;
    clock.start();
    while (!(done && done()) && clock.elapsed() < ms) co_await QCoro::sleepFor(20ms);
}

// ---- the hosts
// -----------------------------------------------------------------------------------

// A segment without end: each connection is answered 200, chunked, with body repeated until the
// peer goes. Plain sockets on threads of their own, so that nothing of it counts in the child.
class EndlessHost {
  public:
    bool start(QByteArray body) {
        if (body.isEmpty()) return false;
        signal(SIGPIPE, SIG_IGN);
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        auto shared = std::make_shared<const QByteArray>(std::move(body));
        std::thread([fd = fd_, shared] {
            for (;;) {
                const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    return;  // the listener was shut
                }
                std::thread([connection, shared] { serve(connection, *shared); }).detach();
            }
        }).detach();
        return true;
    }
    ~EndlessHost() {
        if (fd_ < 0) return;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
    }
    quint16 port() const { return port_; }

  private:
    static bool sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }
    static void serve(int fd, const QByteArray& body) {
        QByteArray head;
        char buffer[4096];
        while (!head.contains("\r\n\r\n") && head.size() < 65536) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(fd);
                return;
            }
            head.append(buffer, got);
        }
        const QByteArray answer =
            "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nTransfer-Encoding: chunked\r\n"
            "Connection: close\r\n\r\n";
        bool open = sendAll(fd, answer.constData(), size_t(answer.size()));
        constexpr qsizetype kChunk = 64 * 1024;
        while (open) {
            for (qsizetype at = 0; open && at < body.size(); at += kChunk) {
                const qsizetype n = std::min(kChunk, body.size() - at);
                const QByteArray size = QByteArray::number(n, 16) + "\r\n";
                open = sendAll(fd, size.constData(), size_t(size.size())) &&
                       sendAll(fd, body.constData() + at, size_t(n)) && sendAll(fd, "\r\n", 2);
            }
        }
        close(fd);
    }

    int fd_ = -1;
    quint16 port_ = 0;
};

class Nginx {
  public:
    // root is served as it stands; /endless/ goes, unbuffered, to the endless host's port.
    bool start(const QString& root, quint16 endlessPort) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port_ = probe.serverPort();
        probe.close();
        const QString conf = dir_.filePath(QStringLiteral("nginx.conf"));
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly)) return false;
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
                           "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n"
                           "    location /endless/ {\n      proxy_pass http://127.0.0.1:%4;\n"
                           "      proxy_http_version 1.1;\n      proxy_buffering off;\n    }\n"
                           "  }\n}\n")
                .arg(dir_.path())
                .arg(port_)
                .arg(root)
                .arg(endlessPort)
                .toUtf8());
        file.close();
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral("nginx"),
                       {QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), conf,
                        QStringLiteral("-e"), dir_.filePath(QStringLiteral("error.log"))});
        if (!process_.waitForStarted()) return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(100)) return true;
            QThread::msleep(50);
        }
        return false;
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

// ---- the media
// -----------------------------------------------------------------------------------

bool ffmpeg(const QStringList& args) {
    QStringList all{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    return QProcess::execute(QStringLiteral("ffmpeg"), all + args) == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A VOD media playlist of the given entry lines.
QByteArray mediaPlaylist(int target, const QByteArray& entry, int count) {
    QByteArray text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(target) +
        "\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    text.reserve(text.size() + entry.size() * count + 32);
    for (int i = 0; i < count; ++i) text += entry;
    return text + "#EXT-X-ENDLIST\n";
}

// What the viewer should meet at the case's end, besides the bounds every case keeps.
enum class Expect { Any, Notice, End };
struct Case {
    const char* name;
    const char* label;
    const char* path;  // under the origin
    Expect expect = Expect::Any;
};
constexpr Case kBaseline = {"hls1080", "1080p HLS (the reference)", "hls1080/master.m3u8"};
constexpr Case kCases[] = {
    kBaseline,
    {"endless", "endless segment, chunked", "hostile/endless.m3u8", Expect::Notice},
    {"endless-length", "endless segment, 1 TiB long", "hostile/length.m3u8", Expect::Notice},
    {"repeat", "1 MB segment named 50,000 times", "hostile/repeat.m3u8", Expect::Notice},
    {"lines", "1,000,000 one-byte lines", "hostile/lines.m3u8"},
    {"entries", "645,246 entries", "hostile/entries.m3u8"},
    {"endless-declared", "endless segment, 80 Gbit/s master", "hostile/declared.m3u8",
     Expect::Notice},
    {"fast", "80 Mbit/s HLS, no rate declared", "fast/index.m3u8", Expect::End},
};

// Makes the 1080p HLS and the hostile files under root; the first segment's bytes, for the
// endless host, or empty when ffmpeg failed.
QByteArray makeMedia(const QDir& root) {
    root.mkpath(QStringLiteral("hls1080"));
    root.mkpath(QStringLiteral("hostile"));
    const QString hls = root.filePath(QStringLiteral("hls1080"));
    // A constant 4 Mbit/s (filler where the picture needs less): segments of about 1 MB.
    const QStringList encode = QStringLiteral(
                                   "-f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                                   "sine=frequency=440:sample_rate=44100 -t 30 -shortest -pix_fmt "
                                   "yuv420p -c:v libx264 -preset veryfast -b:v 4M -maxrate 4M "
                                   "-bufsize 4M -x264-params nal-hrd=cbr -g 50 -c:a aac -f hls "
                                   "-hls_time 2 -hls_playlist_type vod -master_pl_name master.m3u8")
                                   .split(u' ');
    if (!ffmpeg(encode + QStringList{QStringLiteral("-hls_segment_filename"),
                                     hls + QStringLiteral("/seg%d.ts"),
                                     hls + QStringLiteral("/index.m3u8")}))
        return {};
    const QByteArray segment = readFile(hls + QStringLiteral("/seg0.ts"));
    const QString hostile = root.filePath(QStringLiteral("hostile"));
    // The one-character segment: a second of a small picture.
    const QString small = hostile + QStringLiteral("/small.ts");
    if (segment.isEmpty() ||
        !ffmpeg(QStringLiteral("-f lavfi -i testsrc=size=320x180:rate=10 -t 1 -pix_fmt yuv420p "
                               "-c:v libx264 -g 10 -f mpegts")
                    .split(u' ') +
                QStringList{small}) ||
        !QFile::rename(small, hostile + QStringLiteral("/a")))
        return {};
    // 20 s at a constant 80 Mbit/s: 2 s segments of 20 MB.
    root.mkpath(QStringLiteral("fast"));
    const QString fast = root.filePath(QStringLiteral("fast"));
    if (!ffmpeg(QStringLiteral("-f lavfi -i testsrc=size=320x180:rate=25 -t 20 -c:v libx264 "
                               "-preset ultrafast -g 25 -b:v 80M -minrate 80M -maxrate 80M "
                               "-bufsize 80M -x264-params nal-hrd=cbr -pix_fmt yuv420p -f hls "
                               "-hls_time 2 -hls_playlist_type vod")
                    .split(u' ') +
                QStringList{QStringLiteral("-hls_segment_filename"),
                            fast + QStringLiteral("/seg%d.ts"),
                            fast + QStringLiteral("/index.m3u8")}))
        return {};
    QFile big(hostile + QStringLiteral("/big.ts"));
    const bool made =
        writeFile(hostile + QStringLiteral("/seg.ts"), segment) &&
        writeFile(hostile + QStringLiteral("/endless.m3u8"),
                  mediaPlaylist(10, "#EXTINF:10.0,\n/endless/seg.ts\n", 1)) &&
        writeFile(hostile + QStringLiteral("/length.m3u8"),
                  mediaPlaylist(10, "#EXTINF:10.0,\nbig.ts\n", 1)) &&
        writeFile(hostile + QStringLiteral("/declared.m3u8"),
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=80000000000,CODECS=\"avc1.640028,"
                  "mp4a.40.2\"\nendless.m3u8\n") &&
        writeFile(hostile + QStringLiteral("/repeat.m3u8"),
                  mediaPlaylist(2, "#EXTINF:2.0,\nseg.ts\n", 50000)) &&
        writeFile(hostile + QStringLiteral("/lines.m3u8"), mediaPlaylist(1, "a\n", 1000000)) &&
        writeFile(hostile + QStringLiteral("/entries.m3u8"),
                  mediaPlaylist(1, "#EXTINF:1,\na\n", 645246)) &&
        big.open(QIODevice::WriteOnly) && big.write(segment) == segment.size() &&
        big.resize(qint64(1) << 40);
    return made ? segment : QByteArray();
}

// ---- the child: the player page
// ----------------------------------------------------------------------------------

void report(const QByteArray& line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

VlcPlayerScreen* playerPage(QWidget* content) {
    if (!content) return nullptr;
    if (auto* page = qobject_cast<VlcPlayerScreen*>(content)) return page;
    return content->findChild<VlcPlayerScreen*>();
}

bool playerOnStack() {
    for (kit::Route* route : kit::Navigator::instance().stack())
        if (playerPage(route->content())) return true;
    return false;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The UI thread's pulse, and the painted frames of the page's player.
class Probe : public QObject {
  public:
    Probe() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(10);
        connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
        tick_.start();
        restart();
    }
    void restart() {
        last_ = bench::monotonicNs();
        longestNs_ = 0;
    }
    // From now on the frames of this player are counted.
    void watch(QPointer<media::MediaPlayer> player) {
        player_ = player;
        id_.reset();
        frames_ = 0;
        seen_ = 0;
        firstFrameNs_ = lastFrameNs_ = -1;
        longestFrameGapNs_ = 0;
        watchedAt_ = bench::monotonicNs();
    }
    double longestStopMs() const { return longestNs_ / 1e6; }
    quint64 frames() const { return frames_; }
    double firstFrameS() const {
        return firstFrameNs_ < 0 ? -1 : (firstFrameNs_ - watchedAt_) / 1e9;
    }
    double lastFrameS() const { return lastFrameNs_ < 0 ? -1 : (lastFrameNs_ - watchedAt_) / 1e9; }
    double longestFrameGapMs() const { return longestFrameGapNs_ / 1e6; }

  private:
    void tick() {
        const qint64 now = bench::monotonicNs();
        longestNs_ = std::max(longestNs_, now - last_);
        last_ = now;
        // The player registers its texture once it has started.
        if (!id_ && player_) id_ = player_->textureId();
        if (!id_) return;
        media::Texture* texture = media::texture(*id_);
        if (!texture) return;  // disposed
        const quint64 painted = texture->paintedFrames();
        if (painted == seen_) return;
        frames_ += painted - seen_;
        seen_ = painted;
        if (firstFrameNs_ < 0) firstFrameNs_ = now;
        if (lastFrameNs_ >= 0)
            longestFrameGapNs_ = std::max(longestFrameGapNs_, now - lastFrameNs_);
        lastFrameNs_ = now;
    }

    QTimer tick_;
    qint64 last_ = 0;
    qint64 longestNs_ = 0;
    QPointer<media::MediaPlayer> player_;
    std::optional<qint64> id_;
    quint64 frames_ = 0, seen_ = 0;
    qint64 watchedAt_ = 0, firstFrameNs_ = -1, lastFrameNs_ = -1, longestFrameGapNs_ = 0;
};

struct Opened {
    QPointer<VlcPlayerScreen> page;
    QPointer<media::MediaPlayer> player;
};

// The player page over a bare home route, as the detail page's Play opens it.
class Child {
  public:
    Child(const QString& api, QString ordinary, QString hostile, int seconds)
        : ordinary_(std::move(ordinary)), hostile_(std::move(hostile)), seconds_(seconds) {
        qputenv("VELMOR_API_BASE", api.toUtf8());
        services::SettingsStore::instance().init(dir_.filePath(QStringLiteral("settings.json")));
        current_ = kit::put(std::make_shared<CurrentPlayerController>());
        kit::put(std::make_shared<PlayerProvider>());
        video_ = kit::put(std::make_shared<VideoProvider>());
        auto* host = new QWidget;
        root_ = std::make_unique<MyWindowApp>(host);
        root_->resize(1920, 1080);
        host->resize(root_->size());
        nav_.setHost(host);
        nav_.setRoutes({{QStringLiteral("/"), [] { return new QWidget; }, {}},
                        {QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}}});
        ui::FocusManager::instance().bind(root_.get(), &nav_);
        root_->show();
        nav_.start(QStringLiteral("/"));
    }

    QCoro::Task<> run() {
        const kit::HttpReply reply = co_await video_->getVideoDetail(QStringLiteral("1001"));
        if (!reply.map()) {
            std::fprintf(stderr, "the title's detail did not arrive\n");
            qApp->exit(1);
            co_return;
        }
        detail_ = std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        Probe probe;

        report("phase ordinary");
        const Opened first = open(ordinary_);
        co_await waitFor(30000, [&] {
            return errored_ || errorNoticeOpen() || positionS(first) >= kOrdinaryMs / 1e3;
        });
        const double ordinaryPlayedS = positionS(first);
        const long ordinaryPeak = statusKiB("VmHWM:");
        co_await back(first);
        co_await waitFor(kSettleMs);
        const long ordinaryLevel = statusKiB("VmRSS:");
        // Said now, for a case the launcher may kill.
        report(QStringLiteral("values ordinaryPlayedS %1 ordinaryPeakKiB %2 ordinaryLevelKiB %3")
                   .arg(ordinaryPlayedS, 0, 'f', 2)
                   .arg(ordinaryPeak)
                   .arg(ordinaryLevel)
                   .toUtf8());

        report("phase hostile");
        resetPeak();
        probe.restart();
        const qint64 startNs = bench::monotonicNs();
        const Opened o = open(hostile_);
        probe.watch(o.player);
        double noticeS = -1, endedS = -1;
        QElapsedTimer progress;
        progress.start();
        co_await waitFor(seconds_ * 1000, [&] {
            if (noticeS < 0 && (errorNoticeOpen() || errored_))
                noticeS = double(bench::monotonicNs() - startNs) / 1e9;
            if (progress.elapsed() >= 500) {
                progress.restart();
                report(QStringLiteral("values stopPlayingMs %1 frames %2")
                           .arg(probe.longestStopMs(), 0, 'f', 1)
                           .arg(probe.frames())
                           .toUtf8());
            }
            // Played to its end: stopped of itself, nothing wanted any longer.
            if (endedS < 0 && o.player && o.player->hasPlayed() && !o.player->isPlaying() &&
                !o.player->progress().wanted)
                endedS = double(bench::monotonicNs() - startNs) / 1e9;
            return noticeS >= 0 || endedS >= 0;
        });
        // A notice that follows an end comes within the watchdog's time.
        if (endedS >= 0) co_await waitFor(20000, [] { return errorNoticeOpen(); });
        if (noticeS < 0 && (errorNoticeOpen() || errored_))
            noticeS = double(bench::monotonicNs() - startNs) / 1e9;
        // The player's error shows the notice; the viewer reads it before Back.
        if (noticeS >= 0) co_await waitFor(2000, errorNoticeOpen);
        const bool noticeShown = errorNoticeOpen();
        if (noticeS >= 0) co_await waitFor(kNoticeSeenMs);
        const double playedS = positionS(o);
        const double stopPlayingMs = probe.longestStopMs();
        const long peakPlaying = statusKiB("VmHWM:");

        report("phase back");
        probe.restart();
        co_await back(o);
        const bool pageGone = o.page.isNull();
        co_await waitFor(kSettleMs);
        const double stopBackMs = probe.longestStopMs();
        const long level = statusKiB("VmRSS:");
        const long peak = statusKiB("VmHWM:");
        // What of it is freed memory the allocator kept, rather than memory still in use: the
        // level once glibc has handed its free pages back (read last: it changes the level).
        malloc_trim(0);
        const long trimmed = statusKiB("VmRSS:");

        report(QStringLiteral(
                   "values ordinaryPlayedS %1 ordinaryPeakKiB %2 ordinaryLevelKiB %3 peakKiB %4 "
                   "peakPlayingKiB %5 levelKiB %6 stopPlayingMs %7 stopBackMs %8 noticeS %9 "
                   "noticeShown %10 erroredSignal %11 playedS %12 frames %13 firstFrameS %14 "
                   "lastFrameS %15 frameGapMs %16 pageGone %17 trimmedKiB %18 endedS %19")
                   .arg(ordinaryPlayedS, 0, 'f', 2)
                   .arg(ordinaryPeak)
                   .arg(ordinaryLevel)
                   .arg(peak)
                   .arg(peakPlaying)
                   .arg(level)
                   .arg(stopPlayingMs, 0, 'f', 1)
                   .arg(stopBackMs, 0, 'f', 1)
                   .arg(noticeS, 0, 'f', 2)
                   .arg(noticeShown ? 1 : 0)
                   .arg(errored_ ? 1 : 0)
                   .arg(playedS, 0, 'f', 2)
                   .arg(probe.frames())
                   .arg(probe.firstFrameS(), 0, 'f', 2)
                   .arg(probe.lastFrameS(), 0, 'f', 2)
                   .arg(probe.longestFrameGapMs(), 0, 'f', 1)
                   .arg(pageGone ? 1 : 0)
                   .arg(trimmed)
                   .arg(endedS, 0, 'f', 2)
                   .toUtf8());
        qApp->exit(0);
    }

  private:
    // The detail page's item, with the medium's address, and its Play.
    Opened open(const QString& url) {
        for (ChildList& e : detail_->data.view.childList) e.url = url;
        current_->data = detail_;
        current_->currentIndex = 1;
        Opened o;
        if (kit::Route* route = nav_.push(QStringLiteral("/vlc-player")))
            o.page = playerPage(route->content());
        if (o.page) o.player = o.page->state()->player.get();
        errored_ = false;
        if (o.player)
            QObject::connect(o.player, &media::MediaPlayer::errorOccurred, o.player,
                             [this] { errored_ = true; });
        return o;
    }
    // Back, as the page's back button does it; the notice goes first when it is open.
    QCoro::Task<> back(Opened o) {
        for (int i = 0; i < 5 && playerOnStack(); ++i) {
            nav_.back();
            co_await waitFor(100, [] { return !playerOnStack(); });
        }
        co_await waitFor(5000, [&] { return o.page.isNull(); });
    }
    static double positionS(const Opened& o) {
        return o.player ? double(o.player->position().position.count()) / 1e6 : -1;
    }

    QTemporaryDir dir_;
    QString ordinary_, hostile_;
    int seconds_;
    kit::Navigator& nav_ = kit::Navigator::instance();
    std::shared_ptr<CurrentPlayerController> current_;
    std::shared_ptr<VideoProvider> video_;
    std::unique_ptr<MyWindowApp> root_;
    std::shared_ptr<VideoDetailEntity> detail_;
    bool errored_ = false;
};

int childMain(const QString& api, const QString& ordinary, const QString& hostile, int seconds) {
    Child child(api, ordinary, hostile, seconds);
    QCoro::Task<> task;
    QTimer::singleShot(0, [&] { task = child.run(); });
    return qApp->exec();
}

// ---- the launcher
// --------------------------------------------------------------------------------

struct Outcome {
    std::map<QByteArray, double> values;
    bool finished = false;  // the child reported its result
    bool killed = false;    // above kKillMB
    double killedAfterS = -1;
    double sampledPeakKiB = 0;  // of the case, from "phase hostile" on

    double value(const char* key, double fallback = -1) const {
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    double peakMB() const { return mb(std::max(value("peakKiB", 0), sampledPeakKiB)); }
    double levelMB() const { return mb(value("levelKiB") - value("ordinaryLevelKiB")); }
    double stopMs() const { return std::max(value("stopPlayingMs"), value("stopBackMs")); }
};

Outcome runCase(const QString& api, const QString& ordinary, const QString& url, int seconds) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(bench::coldEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), api, ordinary, url, QString::number(seconds)});
    Outcome out;
    if (!process.waitForStarted()) return out;
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    QElapsedTimer clock, hostile;
    clock.start();
    // Everything the child does, with room for a loaded machine.
    const qint64 limitMs = 30000 + kSettleMs + seconds * 1000 + kSettleMs + 60000;
    QByteArray pending;
    bool inCase = false;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        pending += process.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QList<QByteArray> parts = pending.left(nl).trimmed().split(' ');
            if (parts.value(0) == "phase" && parts.value(1) == "hostile") {
                inCase = true;
                hostile.start();
            } else if (parts.value(0) == "values") {
                for (qsizetype i = 1; i + 1 < parts.size(); i += 2)
                    out.values[parts[i]] = parts[i + 1].toDouble();
                out.finished = out.values.count("levelKiB") > 0;
            }
        }
        const long rss = statusKiB("VmRSS:", status);
        if (inCase && rss > 0) out.sampledPeakKiB = std::max(out.sampledPeakKiB, double(rss));
        if (mb(rss) > kKillMB) {
            out.killed = true;
            out.killedAfterS = inCase ? hostile.elapsed() / 1e3 : -1;
            process.kill();
        } else if (clock.elapsed() > limitMs) {
            std::fprintf(stderr, "the child ran past %lld s: killed\n", limitMs / 1000);
            process.kill();
        }
    }
    process.waitForFinished(5000);
    return out;
}

// How the case ended for the viewer.
QString ending(const Outcome& o, int seconds) {
    if (o.killed)
        return QStringLiteral("killed above %1 GB after %2 s")
            .arg(kKillMB / 1000)
            .arg(o.killedAfterS, 0, 'f', 1);
    if (!o.finished) return QStringLiteral("the child did not finish");
    if (o.value("noticeS") >= 0)
        return QStringLiteral("%1 after %2 s (%3 frames painted before)")
            .arg(o.value("noticeShown") > 0 ? QStringLiteral("the notice")
                                            : QStringLiteral("an error, no notice on screen"))
            .arg(o.value("noticeS"), 0, 'f', 2)
            .arg(o.value("frames"));
    const double frames = o.value("frames", 0);
    if (o.value("endedS") >= 0)
        return QStringLiteral("its end after %1 s, played to %2 s (%3 frames, longest gap %4 ms)")
            .arg(o.value("endedS"), 0, 'f', 1)
            .arg(o.value("playedS"), 0, 'f', 1)
            .arg(frames)
            .arg(o.value("frameGapMs"), 0, 'f', 0);
    if (frames <= 0) return QStringLiteral("black for %1 s, no notice").arg(seconds);
    const double still = seconds - o.value("lastFrameS");
    if (still > 2)
        return QStringLiteral("frozen for the last %1 s (%2 frames), no notice")
            .arg(still, 0, 'f', 1)
            .arg(frames);
    return QStringLiteral("played %1 s (%2 frames, longest gap %3 ms)")
        .arg(o.value("playedS"), 0, 'f', 1)
        .arg(frames)
        .arg(o.value("frameGapMs"), 0, 'f', 0);
}

}  // namespace

int main(int argc, char** argv) {
    media::hideProxyFromLibVlc();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args[1] == QLatin1String("--child")) {
        // VELMOR_BENCH_SOUND=1 plays with the machine's sound output, as the program does
        // (with none, as on a machine without a sound card or server).
        if (qEnvironmentVariableIntValue("VELMOR_BENCH_SOUND") != 1)
            media::setInstanceArguments({QStringLiteral("--no-audio")});
        media::initialize();
        return childMain(args[2], args[3], args[4], std::max(1, args[5].toInt()));
    }

    const int seconds = args.size() > 1 && args[1].toInt() > 0 ? args[1].toInt() : 30;
    const QStringList only = args.mid(args.size() > 1 && args[1].toInt() > 0 ? 2 : 1);
    for (const QString& name : only)
        if (std::none_of(std::begin(kCases), std::end(kCases),
                         [&](const Case& c) { return name == QLatin1String(c.name); })) {
            std::fprintf(stderr, "no case %s\n", qPrintable(name));
            return 2;
        }

    QTemporaryDir folder;
    std::printf("making the media (ffmpeg)...\n");
    std::fflush(stdout);
    const QByteArray segment = makeMedia(QDir(folder.path()));
    if (segment.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the media\n");
        return 1;
    }
    EndlessHost endless;
    Nginx nginx;
    if (!endless.start(segment) || !nginx.start(folder.path(), endless.port())) {
        std::fprintf(stderr, "nginx did not start (scripts/setup installs it)\n");
        return 1;
    }
    service::ContentService svc;
    svc.start();
    const QString api = QString::fromStdString(svc.origin());
    const QString ordinary = nginx.origin() + QLatin1Char('/') + QLatin1String(kBaseline.path);

    std::printf(
        "hostile media over nginx at %s, each case in a child of its own after %d s of the 1080p "
        "HLS, up to %d s (load average %.1f)\n",
        qPrintable(nginx.origin()), kOrdinaryMs / 1000, seconds, loadAverage());
    std::fflush(stdout);
    std::vector<std::pair<const Case*, Outcome>> outcomes;
    for (const Case& c : kCases) {
        const bool reference = &c == &kCases[0];
        if (!reference && !only.isEmpty() && !only.contains(QLatin1String(c.name))) continue;
        const double load = loadAverage();
        Outcome o = runCase(api, ordinary,
                            nginx.origin() + QLatin1Char('/') + QLatin1String(c.path), seconds);
        const QString ordinaryPart = QString::asprintf(
            "ordinary: played %.1f s, peak %.0f MB, after Back %.0f MB", o.value("ordinaryPlayedS"),
            mb(o.value("ordinaryPeakKiB")), mb(o.value("ordinaryLevelKiB")));
        const QString casePart =
            o.finished ? QString::asprintf(
                             "case peak %.0f MB (playing %.0f, sampled %.0f), after Back %.0f MB "
                             "(%.0f once malloc_trim ran); first frame %.2f s, longest frame gap "
                             "%.0f ms",
                             o.peakMB(), mb(o.value("peakPlayingKiB")), mb(o.sampledPeakKiB),
                             mb(o.value("levelKiB")), mb(o.value("trimmedKiB")),
                             o.value("firstFrameS"), o.value("frameGapMs"))
                       : QString::asprintf("case peak %.0f MB sampled, %s", o.peakMB(),
                                           qPrintable(ending(o, seconds)));
        std::printf("  %-16s %s; %s (load average %.1f)\n", c.name, qPrintable(ordinaryPart),
                    qPrintable(casePart), load);
        std::fflush(stdout);
        outcomes.emplace_back(&c, std::move(o));
    }

    const Outcome& base = outcomes.front().second;
    const double basePeak = base.finished ? base.peakMB() : -1;
    std::printf("\n%-34s %22s %26s %24s   %s\n", "case", "peak over 1080p HLS", "after Back",
                "UI stop playing/Back", "ended in");
    int missed = 0, measured = 0;
    for (const auto& [c, o] : outcomes) {
        const bool reference = c == &kCases[0];
        QString peak, level, stop;
        bool met = o.finished && !o.killed;
        if (o.killed) {
            peak = QStringLiteral("> %1 MB (killed)").arg(kKillMB, 0, 'f', 0);
            level = QStringLiteral("-");
            stop = QStringLiteral("%1 ms until killed").arg(o.value("stopPlayingMs"), 0, 'f', 0);
        } else if (!o.finished) {
            peak = level = stop = QStringLiteral("-");
        } else {
            const double over = o.peakMB() - basePeak;
            peak = reference ? QString::asprintf("%.0f MB peak", o.peakMB())
                             : QString::asprintf("%+.0f MB", over);
            // With what glibc kept of the freed memory handed back: what is still in use.
            level = QString::asprintf("%+.0f MB (trimmed %+.0f)", o.levelMB(),
                                      mb(o.value("trimmedKiB") - o.value("ordinaryLevelKiB")));
            stop = QStringLiteral("%1 / %2 ms")
                       .arg(o.value("stopPlayingMs"), 0, 'f', 0)
                       .arg(o.value("stopBackMs"), 0, 'f', 0);
            met = (reference || over <= kPeakAimMB) && std::abs(o.levelMB()) <= kLevelAimMB &&
                  o.stopMs() <= kStopAimMs;
            if (c->expect == Expect::Notice)
                met = met && o.value("noticeS") >= 0 && o.value("noticeS") <= kNoticeAimS;
            if (c->expect == Expect::End)
                met = met && o.value("endedS") >= 0 && o.value("noticeS") < 0;
        }
        if (!reference) {
            ++measured;
            if (!met) ++missed;
        }
        std::printf("%-34s %22s %26s %24s   %s%s\n", c->label, qPrintable(peak), qPrintable(level),
                    qPrintable(stop), qPrintable(ending(o, seconds)), met ? "" : "   [aim missed]");
    }
    if (base.finished) {
        std::printf(
            "\nUI stop over the 1080p HLS's own (%.0f ms playing, %.0f ms over Back; aim <= "
            "+%.0f ms; sound output %s):\n",
            base.value("stopPlayingMs"), base.value("stopBackMs"), kStopOverAimMs,
            qEnvironmentVariableIntValue("VELMOR_BENCH_SOUND") == 1 ? "the machine's" : "off");
        for (const auto& [c, o] : outcomes) {
            if (c == &kCases[0] || !o.finished) continue;
            const double over = o.stopMs() - base.stopMs();
            std::printf("  %-16s %+.0f ms%s\n", c->name, over,
                        over <= kStopOverAimMs ? "" : "   [aim missed]");
        }
    }
    std::printf(
        "\nhostile set: %s (aims: peak <= +%.0f MB over the 1080p HLS, 10 s after Back within "
        "%.0f MB of the ordinary after-Back level, no UI stop over %.0f ms; the endless cases and "
        "repeat end in the notice within %.0f s, fast plays to its end with none)\n",
        missed == 0 && base.finished
            ? "every aim met"
            : qPrintable(QStringLiteral("%1 of %2 cases missed an aim").arg(missed).arg(measured)),
        kPeakAimMB, kLevelAimMB, kStopAimMs, kNoticeAimS);
    return missed == 0 && base.finished ? 0 : 3;
}
