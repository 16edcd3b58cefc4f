// A media host decides where its redirects lead and what its bodies say, and the player must
// still open nothing but http(s) on the network: redirects to local files, folders and devices,
// and every playlist or manifest naming a local file (as UTF-8, as UTF-16 with its byte order
// mark, behind a few bytes of binary junk, under a container's type), all end in the error
// notice with nothing opened, while a redirect to another http host still plays and seeks. A
// marker file and folder, real media that would play if opened, are watched with inotify (access
// times are unreliable).

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);

QByteArray utf16(const QByteArray& utf8, bool littleEndian) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out.append(littleEndian ? low : high);
        out.append(littleEndian ? high : low);
    }
    return out;
}

// Bytes no container begins with.
QByteArray junk(int length) {
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) bytes[i] = char((i * 73 + 5) & 0xFF);
    return bytes;
}

// The inotify events seen on the watched paths since the last call.
class OpenWatch {
  public:
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool add(const QString& path) {
        return inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    int drain() {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                ++events;
            }
        return events;
    }

  private:
    int fd_;
};
}  // namespace

class MediaRedirectTest : public QObject {
    Q_OBJECT
    fixture::Service svc;
    httplib::Server host;
    std::thread hostThread;
    int hostPort = 0;
    QTemporaryDir dir;
    QString markerFile, markerFolder;
    OpenWatch watch;
    QStringList textPaths;
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    bool heldReleased = false;
    std::atomic<int> heldAsked{0}, heldAnswered{0};

    QString hostUrl(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(hostPort).arg(QLatin1String(path));
    }

    void redirect(const std::string& path, std::string location) {
        host.Get(path, [location](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", location);
        });
    }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        svc.start();
        QVERIFY(dir.isValid());
        // Both are the service's clip: whatever opened them would play them.
        markerFolder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(markerFolder));
        markerFile = dir.filePath(QStringLiteral("marker.mp4"));
        const QString clip = QString::fromStdString(svc->config().mediaFile);
        QVERIFY(QFile::copy(clip, markerFile));
        QVERIFY(QFile::copy(clip, markerFolder + QStringLiteral("/clip.mp4")));
        QVERIFY(watch.add(markerFile));
        QVERIFY(watch.add(markerFolder));

        const std::string file = QUrl::fromLocalFile(markerFile).toString().toStdString();
        redirect("/to-file", file);
        redirect("/to-folder", QUrl::fromLocalFile(markerFolder).toString().toStdString() + "/");
        redirect("/to-v4l2", "v4l2:///dev/video0");
        redirect("/to-alsa", "alsa://plughw:0,0");
        // http -> http -> file: the third hop is refused like a first one would be.
        redirect("/chain-1", "/chain-2");
        redirect("/chain-2", file);
        redirect("/loop", "/loop");
        redirect("/to-clip", svc->origin() + "/media/clip.mp4");
        const std::string manifest =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n"
            "#EXTINF:4.0,\n" +
            file + "\n#EXT-X-ENDLIST\n";
        host.Get("/live.m3u8", [manifest](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest, "application/vnd.apple.mpegurl");
        });
        // The same manifest under a container's type: only its first bytes tell.
        host.Get("/disguised.mp4", [manifest](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest, "video/mp4");
        });
        // Each playlist and manifest a player would follow, naming the marker file or folder.
        const std::string folder = QUrl::fromLocalFile(markerFolder).toString().toStdString() + "/";
        const std::map<std::string, std::string> texts{
            {"hls-segment", manifest},
            {"hls-variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + file + "\n"},
            {"hls-map", "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:4\n#EXT-X-MAP:URI=\"" +
                            file + "\"\n#EXTINF:4,\nseg.m4s\n#EXT-X-ENDLIST\n"},
            {"dash-baseurl",
             "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
             "mediaPresentationDuration=\"PT4S\"><BaseURL>" +
                 folder +
                 "</BaseURL><Period><AdaptationSet><Representation id=\"1\" bandwidth=\"1\">"
                 "<SegmentTemplate media=\"clip.mp4\" duration=\"4\"/></Representation>"
                 "</AdaptationSet></Period></MPD>"},
            {"dash-segmentbase",
             "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
             "mediaPresentationDuration=\"PT4S\"><BaseURL>" +
                 file +
                 "</BaseURL><Period><AdaptationSet><Representation id=\"1\" bandwidth=\"1\">"
                 "<SegmentBase/></Representation></AdaptationSet></Period></MPD>"},
            {"m3u", file + "\n"},
            {"pls", "[playlist]\nNumberOfEntries=1\nFile1=" + file + "\n"},
            {"xspf",
             "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
             "<trackList><track><location>" +
                 file + "</location></track></trackList></playlist>"},
            {"asx", "<asx version=\"3.0\"><entry><ref href=\"" + file + "\"/></entry></asx>"},
        };
        for (const auto& [name, text] : texts) {
            const QByteArray utf8 = QByteArray::fromStdString(text);
            std::map<std::string, QByteArray> forms{
                {"utf8", utf8}, {"utf16le", utf16(utf8, true)}, {"utf16be", utf16(utf8, false)}};
            for (int length : {1, 2, 17, 63})
                forms["junk" + std::to_string(length)] = junk(length) + utf8;
            for (const auto& [form, body] : forms) {
                const std::string path = "/text/" + name + "/" + form;
                host.Get(path, [body = body.toStdString()](const httplib::Request&,
                                                           httplib::Response& res) {
                    res.set_content(body, "application/octet-stream");
                });
                textPaths << QString::fromStdString(path);
            }
        }
        // Answers once the test lets it: a medium still being judged when its player goes.
        host.Get("/held.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++heldAsked;
            std::unique_lock lock(heldMutex);
            heldChanged.wait(lock, [this] { return heldReleased; });
            res.set_content(std::string("\0\0\0\x20"
                                        "ftypisom",
                                        12) +
                                std::string(2000, '\0'),
                            "video/mp4");
            ++heldAnswered;
        });
        hostPort = host.bind_to_any_port("127.0.0.1");
        QVERIFY(hostPort > 0);
        hostThread = std::thread([this] { host.listen_after_bind(); });
        // Bound means listening: connections wait in the backlog until the thread accepts.
        // The watch is live: an open of our own is seen.
        QFile probe(markerFile);
        QVERIFY(probe.open(QIODevice::ReadOnly));
        int seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT((seen += watch.drain()) > 0, kLimitMs);
    }

    void cleanupTestCase() {
        {
            std::lock_guard lock(heldMutex);
            heldReleased = true;
        }
        heldChanged.notify_all();
        host.stop();
        if (hostThread.joinable()) hostThread.join();
    }

    void refused_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("to a file") << hostUrl("/to-file");
        QTest::newRow("to a folder") << hostUrl("/to-folder");
        QTest::newRow("to a capture device") << hostUrl("/to-v4l2");
        QTest::newRow("to a sound device") << hostUrl("/to-alsa");
        QTest::newRow("a manifest with a file segment") << hostUrl("/live.m3u8");
        QTest::newRow("a disguised manifest") << hostUrl("/disguised.mp4");
        QTest::newRow("a chain ending in a file") << hostUrl("/chain-1");
        QTest::newRow("endless redirects") << hostUrl("/loop");
    }
    void refused() {
        QFETCH(QString, address);
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(address));
        QVERIFY(errors.wait(kLimitMs));
        QVERIFY(!player.hasPlayed());
        player.dispose();
        QCOMPARE(watch.drain(), 0);
    }

    // Every text, in every form, on its own player: the notice, nothing played, nothing opened.
    void textsAreRefused() {
        QVERIFY(textPaths.size() > 50);
        for (const QString& path : std::as_const(textPaths)) {
            media::MediaPlayer player(1, QSize(2880, 1620), true);
            QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
            QVERIFY(player.open(hostUrl(path.toUtf8().constData())));
            QVERIFY2(errors.wait(kLimitMs), qPrintable(path));
            QVERIFY2(!player.hasPlayed(), qPrintable(path));
            player.dispose();
            QVERIFY2(watch.drain() == 0, qPrintable(path));
        }
    }

    // The host answers only after the player is gone: what the opening worker found is dropped,
    // and nothing reaches the dead player.
    void judgedAfterThePlayerWent() {
        const int dropped = media::droppedOpenings();
        auto player = std::make_unique<media::MediaPlayer>(1, QSize(2880, 1620), true);
        QVERIFY(player->open(hostUrl("/held.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(heldAsked.load() > 0, kLimitMs);
        player.reset();
        {
            std::lock_guard lock(heldMutex);
            heldReleased = true;
        }
        heldChanged.notify_all();
        QTRY_VERIFY_WITH_TIMEOUT(heldAnswered.load() > 0, kLimitMs);
        // The worker's result itself came back to the UI thread, and was dropped there.
        QTRY_COMPARE_WITH_TIMEOUT(media::droppedOpenings(), dropped + 1, kLimitMs);
        QCOMPARE(watch.drain(), 0);
    }

    // Another http host still plays, and a seek asks it for a range.
    void redirectToAnotherHostPlaysAndSeeks() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        svc->clearRequests();
        QVERIFY(player.open(hostUrl("/to-clip")));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(player.position().duration, media::Duration(4000ms), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(player.videoDimensions(), (media::VideoDimensions{640, 360}),
                                  kLimitMs);
        // A seek from near the start to near the end shows as one jump of the position.
        QList<media::Duration> positions{player.position().position};
        connect(&player, &media::MediaPlayer::positionChanged, this,
                [&](media::PositionState p) { positions << p.position; });
        if (positions.first() >= 1000ms)
            QSKIP("the clip played too far before the seek could be made");
        player.seek(3500ms);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), kLimitMs);
        media::Duration jump{0};
        for (qsizetype i = 1; i < positions.size(); ++i)
            jump = std::max(jump, positions[i] - positions[i - 1]);
        QVERIFY2(jump >= 2000ms, qPrintable(QString::number(jump.count())));
        QCOMPARE(errors.count(), 0);
        // Every request for the clip went straight to the service, none to a file.
        QVERIFY(!svc->requests("/media/clip.mp4").empty());
        QCOMPARE(watch.drain(), 0);
    }
};

QTEST_MAIN(MediaRedirectTest)
#include "test_media_redirects.moc"
