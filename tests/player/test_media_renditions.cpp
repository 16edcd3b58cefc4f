// HLS whose audio is a rendition of its own, played with sound on (to a sound output that
// plays to nothing): libVLC reads the rendition's playlist, rewritten by the endpoint as a
// playlist, and its segments, as it reads the video's.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);
}  // namespace

class MediaRenditionsTest : public QObject {
    Q_OBJECT
    fixture::Service svc;

    size_t asked(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : svc->requests()) n += r.path == path;
        return n;
    }

  private slots:
    void initTestCase() {
        // Without audio libVLC never asks for an audio rendition.
        media::setInstanceArguments({QStringLiteral("--aout=adummy")});
        QVERIFY(media::initialize());
        svc.start();
    }

    void alternateAudioPlays() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        svc->clearRequests();
        QVERIFY(player.open(fixture::q(svc->origin() + "/media/set/hls_renditions/master.m3u8")));
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 3s || !errors.isEmpty(), kLimitMs);
        QCOMPARE(errors.count(), 0);
        QVERIFY(asked("/media/set/hls_renditions/s1.m3u8") >= 1);
        // The audio's segments, to the one that plays now.
        QTRY_VERIFY_WITH_TIMEOUT(asked("/media/set/hls_renditions/s1_1.ts") == 1, kLimitMs);
        QCOMPARE(asked("/media/set/hls_renditions/s1_0.ts"), size_t(1));
    }
};

QTEST_MAIN(MediaRenditionsTest)
#include "test_media_renditions.moc"
