// Without a sound output (the sound library's default device names a card that is not there; the
// test's environment points ALSA at such a configuration) a medium with sound plays its picture
// to its end, and libVLC does not open the missing device again for every block of sound it
// decodes: the sound library's complaints, once each time, would flood the program's stderr.
// With one (the same test under a configuration whose default device takes the sound), the
// medium keeps its sound: the check that tells the two apart must never find a working output
// missing.

#include "media_host.h"

#include "plugins/media_player/media_kit.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = 60000;

// What the process writes to its stderr while it lives, in a file.
class StderrCapture {
  public:
    StderrCapture() {
        file_.open();
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QList<QByteArray> lines() {
        restore();
        file_.seek(0);
        QList<QByteArray> found;
        for (const QByteArray& line : file_.readAll().split('\n'))
            if (!line.isEmpty()) found << line;
        return found;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};
}  // namespace

class MediaSoundTest : public QObject {
    Q_OBJECT
    MediaHost http;
    bool soundCard = false;

  private slots:
    void initTestCase() {
        const QString config = qEnvironmentVariable("ALSA_CONFIG_PATH");
        soundCard = config.endsWith("/null_sound_card.conf");
        QVERIFY2(soundCard || config.endsWith("/no_sound_card.conf"),
                 "the test runs under one of its ALSA configurations");
        // The program's own arguments: sound on.
        QVERIFY(media::initialize());
        const std::string mp4 =
            MediaHost::read(QStringLiteral(VELMOR_MEDIA_SET_DIR "/mp4_faststart.mp4"));
        QVERIFY(!mp4.empty());
        MediaHost::serve(http.server(), "/clip.mp4", mp4, "video/mp4");
        QVERIFY(http.start());
    }

    void aMediumWithSoundPlaysToItsEndQuietly() {
        StderrCapture capture;
        media::MediaPlayer player(1, QSize(640, 360), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(http.url("/clip.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player.hasPlayed() || !errors.isEmpty(), kLimitMs);
        // The clip's 10 s, to its end.
        QTRY_VERIFY_WITH_TIMEOUT(
            (!player.isPlaying() && player.position().position >= 9s) || !errors.isEmpty(),
            kLimitMs);
        QCOMPARE(errors.count(), 0);
        media::Texture* texture = media::texture(player.textureId().value_or(0));
        QVERIFY(texture && texture->decodedFrames() >= 90);  // of its 100
        player.dispose();
        const QList<QByteArray> lines = capture.lines();
        QVERIFY2(lines.size() <= 6, qPrintable(QStringLiteral("%1 lines, the first: %2")
                                                   .arg(lines.size())
                                                   .arg(QString::fromUtf8(lines.value(0)))));
        QCOMPARE(lines.contains("media: no sound output; videos play without sound"), !soundCard);
    }
};

QTEST_MAIN(MediaSoundTest)
#include "test_media_sound.moc"
