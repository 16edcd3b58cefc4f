// The media kit over libVLC at the two ends of playback a viewer meets without pressing a key: a
// medium that ends before anything of it was shown (and one that ended well, played again), and
// a paused picture. Every wait is for an
// event, with a generous limit; nothing here sleeps.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;

namespace {
constexpr int kLimitMs = 30000;

QByteArray mediaSetFile(const char* name) {
    QFile file(QStringLiteral(VELMOR_MEDIA_SET_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The MP4 with the length its index declares (mvhd, version 0) doubled: its tracks end halfway,
// as a host's files whose tracks were cut after the index was written do.
QByteArray declaredLonger(QByteArray mp4) {
    const qsizetype at = mp4.indexOf("mvhd");
    if (at < 0 || mp4.size() < at + 24 || mp4[at + 4] != 0) return {};
    auto* field = reinterpret_cast<uchar*>(mp4.data() + at + 20);
    const quint32 length = qFromBigEndian<quint32>(field);
    qToBigEndian<quint32>(length * 2, field);
    return mp4;
}

// Paints every frame the texture announces, as the player's view does: a texture unpainted
// announces no further frame.
struct Painter {
    media::Texture* texture;
    QImage canvas{320, 180, QImage::Format_RGB32};
    int announced = 0;
    QMetaObject::Connection connection;

    explicit Painter(media::Texture* t) : texture(t) {
        connection = QObject::connect(t, &media::Texture::frameAvailable, [this] {
            ++announced;
            QPainter p(&canvas);
            texture->paint(p, QRectF(canvas.rect()));
        });
    }
    ~Painter() { QObject::disconnect(connection); }
};
}  // namespace

class MediaPlaybackTest : public QObject {
    Q_OBJECT
    fixture::Service svc;

    QString url(const std::string& path) { return fixture::q(svc->origin() + path); }

    static media::Texture* textureOf(media::MediaPlayer& player) {
        QSignalSpy spy(&player, &media::MediaPlayer::textureIdChanged);
        if (!player.textureId() && !spy.wait(kLimitMs)) return nullptr;
        return media::texture(*player.textureId());
    }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        svc.start();
        QVERIFY2(mediaSetFile("mp4_faststart.mp4").size() > 10000, "the build makes the media set");
    }
    void cleanup() { svc->clearOverrides(); }

    // libVLC ends such media as if played, with no error: the player says it failed. A medium
    // that showed its picture, or whose time moved, ended well.
    void endedBeforeShown_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        const QByteArray mp4 = mediaSetFile("mp4_faststart.mp4");
        const int moovEnd = mp4.indexOf("mdat") + 4;  // the index whole, no picture after it
        QByteArray junk(64 * 1024, '\0');
        for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 131 + (i >> 7)) & 0xff);
        QTest::newRow("an MP4 index with no pictures") << mp4.left(moovEnd + 16) << true;
        QTest::newRow("MP3 frames of nothing but noise")
            << QByteArray("\xff\xfb\x90\x64", 4) + junk << true;
        QTest::newRow("the MP3 to its end") << mediaSetFile("audio.mp3") << false;
        QTest::newRow("the MP4 to its end") << mp4 << false;
        QTest::newRow("an MP4 whose tracks end before its declared length")
            << declaredLonger(mp4) << false;
    }
    void endedBeforeShown() {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        svc->setReply("/media/ended", body.toStdString(), 200, -1, "application/octet-stream");
        media::MediaPlayer player(1, QSize(640, 360), true);
        media::Texture* texture = textureOf(player);
        QVERIFY(texture);
        Painter painter(texture);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QSignalSpy playing(&player, &media::MediaPlayer::playbackChanged);
        QVERIFY(player.open(url("/media/ended")));
        if (fails) {
            QVERIFY(errors.wait(kLimitMs));
            QCOMPARE(errors.count(), 1);
            QVERIFY(!player.isPlaying());
            return;
        }
        // Played through: it starts, then stops at its end, with no error.
        QTRY_VERIFY_WITH_TIMEOUT(player.hasPlayed(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 5s, kLimitMs);
        QCOMPARE(errors.count(), 0);
        // Its end is its own, whatever length it declared: nothing is wanted of it any more, so
        // no stall is told.
        QVERIFY(!player.progress().wanted);
        // Play again: from its start, on a new native player, into the same texture.
        const int announced = painter.announced;
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position < 5s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 0s, kLimitMs);
        if (announced > 0) QTRY_VERIFY_WITH_TIMEOUT(painter.announced >= announced + 3, kLimitMs);
        QCOMPARE(errors.count(), 0);
    }

    // libVLC shows a paused picture again and again; the same pixels announce no new frame, so
    // the view paints nothing. (libVLC 3 shows no new picture for a seek while paused.)
    void pausedPictureIsAnnouncedOnce() {
        svc->setReply("/media/set.mp4", mediaSetFile("mp4_faststart.mp4").toStdString(), 200, -1,
                      "video/mp4");
        media::MediaPlayer player(1, QSize(640, 360), true);
        media::Texture* texture = textureOf(player);
        QVERIFY(texture);
        Painter painter(texture);
        QVERIFY(player.open(url("/media/set.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(painter.announced >= 3, kLimitMs);
        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), kLimitMs);
        // A frame decoded before the pause took hold may still come.
        const quint64 settled = texture->decodedFrames() + 2;
        QTRY_VERIFY_WITH_TIMEOUT(texture->decodedFrames() >= settled, kLimitMs);
        const int before = painter.announced;
        // Ten more redisplays of the paused picture.
        QTRY_VERIFY_WITH_TIMEOUT(texture->decodedFrames() >= settled + 10, kLimitMs);
        QCOMPARE(painter.announced, before);

        // Playing again, every new frame is announced.
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(painter.announced >= before + 3, kLimitMs);
    }
};

QTEST_MAIN(MediaPlaybackTest)
#include "test_media_playback.moc"
