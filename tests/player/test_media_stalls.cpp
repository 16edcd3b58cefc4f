// libVLC against HLS hosts that fail: a segment answering 500 once, or cut short once, plays on
// past it (libVLC 3 never asks for a failed segment again: the endpoint does); a playlist that
// names itself, or two that name each other, are fetched a few times and no more, so that no
// byte of the medium arrives any longer; a segment that answers 404 ends the medium short of its
// length, still wanted. The player page ends the last two in the notice (its stall watch). A
// network silent for a while, between the host and the endpoint, is waited for: the endpoint asks
// again until it is back, and gives up only after its minute.

#include "../support/io_wait.h"
#include "media_host.h"
#include "silent_relay.h"

#include "plugins/media_player/media_kit.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);

QString mediaFile(const char* name) {
    return QStringLiteral(VELMOR_MEDIA_SET_DIR "/hls_ts/") + QLatin1String(name);
}
}  // namespace

class MediaStallsTest : public QObject {
    Q_OBJECT
    // Before the host: its handlers use them until it stopped.
    std::map<std::string, std::string> files;
    MediaHost host;
    // Between host and endpoint for the silent network's media; gone before the host.
    std::unique_ptr<SilentRelay> relay;
    std::atomic<int> acceptedAtSilence{0};

    // The set's HLS (five segments of 2 s) under prefix; fail may answer seg2.ts's first ask.
    void serveSet(const std::string& prefix,
                  std::function<bool(const httplib::Request&, httplib::Response&)> fail) {
        for (const auto& [name, bytes] : files) {
            const std::string path = prefix + name;
            host.server().Get(path, [this, path, bytes = bytes, fail, name = name](
                                        const httplib::Request& req, httplib::Response& res) {
                if (name == "seg2.ts" && host.count(path) == 1 && fail(req, res)) return;
                res.set_header("ETag", "\"" + name + "\"");
                res.set_content(
                    bytes, name.ends_with(".ts") ? "video/mp2t" : "application/vnd.apple.mpegurl");
            });
        }
    }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        for (const char* name :
             {"master.m3u8", "index.m3u8", "seg0.ts", "seg1.ts", "seg2.ts", "seg3.ts", "seg4.ts"}) {
            files[name] = MediaHost::read(mediaFile(name));
            QVERIFY2(!files[name].empty(), name);
        }
        serveSet("/500/", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            return true;
        });
        serveSet("/cut/", [this](const httplib::Request&, httplib::Response& res) {
            const std::string& seg = files["seg2.ts"];
            res.set_header("ETag", "\"seg2.ts\"");
            res.set_content_provider(seg.size(), "video/mp2t",
                                     [&seg](size_t offset, size_t, httplib::DataSink& sink) {
                                         sink.write(seg.data() + offset, seg.size() / 3);
                                         return false;
                                     });
            return true;
        });
        // Asked again by libVLC, the 404 stays: no retry of ours asks for it.
        serveSet("/404/", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            return true;
        });
        const auto playlist = [this](const std::string& path, const std::string& names) {
            host.server().Get(path, [names](const httplib::Request&, httplib::Response& res) {
                res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=75900\n" + names + "\n",
                                "application/vnd.apple.mpegurl");
            });
        };
        // A variant libVLC cannot read: it asks again every few seconds.
        host.server().Get("/unreadable/index.m3u8",
                          [](const httplib::Request&, httplib::Response& res) {
                              std::string bytes(200, '\0');
                              for (size_t i = 0; i < bytes.size(); ++i)
                                  bytes[i] = char((i * 73 + 5) & 0xFF);
                              res.set_content(bytes, "application/vnd.apple.mpegurl");
                          });
        MediaHost::serve(host.server(), "/unreadable/master.m3u8", files["master.m3u8"],
                         "application/vnd.apple.mpegurl");
        playlist("/loop/self.m3u8", "self.m3u8");
        playlist("/loop/a.m3u8", "b.m3u8");
        playlist("/loop/b.m3u8", "a.m3u8");
        // The network goes silent as the host answers seg2's first ask: the answer is held.
        serveSet("/quiet/", [this](const httplib::Request&, httplib::Response&) {
            acceptedAtSilence = relay->accepted();
            relay->setSilent(true);
            return false;
        });
        QVERIFY(host.start());
        relay = std::make_unique<SilentRelay>(host.port());
        QVERIFY(relay->start());
    }
    void init() {
        host.clear();
        relay->setSilent(false);
    }

    // Past seg2 (4 to 6 s), with no error: the endpoint asked seg2 again.
    void aSegmentFailingOncePlaysOn_data() {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("500 once") << "/500/";
        QTest::newRow("cut short once") << "/cut/";
    }
    void aSegmentFailingOncePlaysOn() {
        QFETCH(QString, prefix);
        const std::string p = prefix.toStdString();
        media::MediaPlayer player(1, QSize(320, 180), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(host.url(p + "master.m3u8")));
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 7s || !errors.isEmpty() ||
                                     (player.hasPlayed() && !player.isPlaying()),
                                 kLimitMs);
        QCOMPARE(errors.count(), 0);
        QVERIFY2(player.position().position >= 7s,
                 qPrintable(QString::number(player.position().position.count())));
        QVERIFY(host.count(p + "seg2.ts") >= 2);
        player.dispose();
    }

    // libVLC reloads the playlist that has no segment every 2 s or so, for good: the endpoint
    // fetches it five times and then refuses it, and the medium's bytes stop. A variant whose
    // answer is no playlist is refused at its first answer: libVLC asks it again a few times at
    // most, and then either ends in its error or waits for good, with nothing arriving.
    void aPlaylistLeadingToItselfIsFetchedAFewTimes_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reloaded");
        QTest::addColumn<int>("fetched");
        QTest::addColumn<bool>("exactly");
        // The opening's own probe asks it first.
        QTest::newRow("naming itself") << "/loop/self.m3u8"
                                       << "/loop/self.m3u8" << 6 << true;
        QTest::newRow("a to b to a") << "/loop/a.m3u8"
                                     << "/loop/b.m3u8" << 5 << true;
        QTest::newRow("a variant libVLC cannot read") << "/unreadable/master.m3u8"
                                                      << "/unreadable/index.m3u8" << 1 << false;
    }
    void aPlaylistLeadingToItselfIsFetchedAFewTimes() {
        QFETCH(QString, address);
        QFETCH(QString, reloaded);
        QFETCH(int, fetched);
        QFETCH(bool, exactly);
        const std::string path = reloaded.toStdString();
        media::MediaPlayer player(1, QSize(320, 180), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(host.url(address.toStdString())));
        QTRY_VERIFY_WITH_TIMEOUT(host.count(path) >= size_t(fetched), kLimitMs);
        if (!exactly) QTest::qWait(6500);
        const size_t seen = host.count(path);
        const quint64 bytes = player.progress().receivedBytes;
        // Three reloads' time: none reaches the host, nothing arrives.
        QTest::qWait(6500);
        QCOMPARE(host.count(path), exactly ? size_t(fetched) : seen);
        QVERIFY(seen <= 6);
        QCOMPARE(player.progress().receivedBytes, bytes);
        QVERIFY(player.progress().wanted || !errors.isEmpty());
        player.dispose();
    }

    // On a clock twenty times as fast as real time: back after the endpoint asked seg2 again a
    // few times (over 15 s of that clock, three times the time it once gave a host), the film
    // plays on past seg2 with no error. Silent for good, the endpoint asks again for its minute,
    // then gives up, and libVLC ends short of the length: that end is the failure, told at once.
    void aSilentNetworkIsWaitedFor_data() {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("back after a while") << true;
        QTest::newRow("silent for good") << false;
    }
    void aSilentNetworkIsWaitedFor() {
        QFETCH(bool, comesBack);
        media::setTimeScaleSource([] { return 0.05; });
        struct RealTimeAgain {
            ~RealTimeAgain() { media::setTimeScaleSource(nullptr); }
        } realTimeAgain;
        media::MediaPlayer player(1, QSize(320, 180), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(
            QStringLiteral("http://127.0.0.1:%1/quiet/master.m3u8").arg(relay->port())));
        QTRY_VERIFY_WITH_TIMEOUT(relay->silent(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.progress().askingAgain, kLimitMs);
        if (comesBack) {
            QTRY_VERIFY_WITH_TIMEOUT(relay->accepted() >= acceptedAtSilence + 4, kLimitMs);
            QVERIFY(player.progress().askingAgain);
            relay->setSilent(false);
            QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 7s || !errors.isEmpty() ||
                                         (player.hasPlayed() && !player.isPlaying()),
                                     kLimitMs);
            QCOMPARE(errors.count(), 0);
            QVERIFY2(player.position().position >= 7s,
                     qPrintable(QString::number(player.position().position.count())));
            QVERIFY(!player.progress().askingAgain);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!player.progress().askingAgain, kLimitMs);
            // A minute of attempts a few seconds apart, each a connection of its own: more than
            // the five a host was once given. How many more depends on how promptly a loaded
            // machine runs each attempt on this fast clock, so no more is asked.
            QVERIFY2(relay->accepted() - acceptedAtSilence >= 6,
                     qPrintable(QString::number(relay->accepted() - acceptedAtSilence)));
            QTRY_VERIFY_WITH_TIMEOUT(
                (player.hasPlayed() && !player.isPlaying()) || !errors.isEmpty(), kLimitMs);
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kLimitMs);
            QVERIFY(player.position().position < 6s);
            QVERIFY(!player.progress().wanted);
        }
        player.dispose();
    }

    // libVLC plays up to the missing segment and ends there: the end of a failure, told as it
    // comes, and nothing more arrives.
    void aMissingSegmentEndsShortOfTheLength() {
        media::MediaPlayer player(1, QSize(320, 180), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(host.url("/404/master.m3u8")));
        QTRY_VERIFY_WITH_TIMEOUT(player.hasPlayed() && !player.isPlaying(), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kLimitMs);
        QVERIFY(player.position().duration >= 9s);
        QVERIFY2(player.position().position < 6s,
                 qPrintable(QString::number(player.position().position.count())));
        QVERIFY(!player.progress().wanted);
        QCOMPARE(host.count("/404/seg2.ts"), size_t(1));
        player.dispose();
    }
};

QTEST_MAIN(MediaStallsTest)
#include "test_media_stalls.moc"
