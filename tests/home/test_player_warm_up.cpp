// The home page makes the player's libVLC instance once it has been left alone: no key, no
// request, on top of the stack. Keys, a request and a page above it each put it off; the real
// warm-up makes the instance without a medium.

#include "home_fixture.h"

#include "tools/player_warm_up.h"

#include "kit/http_client.h"
#include "plugins/media_player/media_kit.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

using home_fixture::blank;

class PlayerWarmUpTest : public QObject {
    Q_OBJECT
    home_fixture::Window window;
    int warmed = 0;
    QWidget* home = nullptr;

    void startHome() {
        warmed = 0;
        window.nav.clearAndPush(QStringLiteral("/"));
        window.settle();
        QVERIFY(home);
    }

  private slots:
    void initTestCase() {
        kit::Time::setManual(true);
        window.open({{QStringLiteral("/"),
                      [this] {
                          home = new QWidget;
                          new PlayerWarmUp(home, [this] { ++warmed; });
                          return home;
                      },
                      {}},
                     blank("/other")});
        window.nav.start("/");
    }
    void cleanupTestCase() { window.close(); }

    void aQuietHomeWarmsUpOnce() {
        startHome();
        window.advance(PlayerWarmUp::kQuietMs - 1);
        QCOMPARE(warmed, 0);
        window.advance(1);
        QCOMPARE(warmed, 1);
        window.key(Qt::Key_Down);
        window.advance(3 * PlayerWarmUp::kQuietMs);
        QCOMPARE(warmed, 1);
    }

    void aKeyPutsItOff() {
        startHome();
        window.advance(PlayerWarmUp::kQuietMs - 1000);
        window.key(Qt::Key_Right);
        window.advance(1000);
        QCOMPARE(warmed, 0);
        window.advance(PlayerWarmUp::kQuietMs - 1000);
        QCOMPARE(warmed, 1);
    }

    void aPageAboveHoldsItBack() {
        startHome();
        window.nav.push(QStringLiteral("/other"));
        window.settle();
        window.advance(2 * PlayerWarmUp::kQuietMs);
        QCOMPARE(warmed, 0);
        window.nav.back();
        window.settle();
        window.advance(PlayerWarmUp::kQuietMs);
        QCOMPARE(warmed, 1);
    }

    // A request still waiting for its reply, and one that just ended, are no quiet.
    void aRequestPutsItOff() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        startHome();
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api.php/x").arg(silent.serverPort())));
        QNetworkReply* reply = kit::networkManager().get(request);
        // Out of step with the quiet's own turns: the end of the request restarts it.
        window.advance(2 * PlayerWarmUp::kQuietMs + 2000);
        QCOMPARE(warmed, 0);
        reply->abort();
        reply->deleteLater();
        window.settle();
        window.advance(PlayerWarmUp::kQuietMs - 1);
        QCOMPARE(warmed, 0);
        window.advance(1);
        QCOMPARE(warmed, 1);
    }

    // Only a host that allows it maps libVLC; then the instance is made, with no player, and
    // what a first Play would load (the decoders' library, the text renderer with its fonts) is
    // loaded already.
    void theRealWarmUpMakesTheInstance() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        media::warmUp();
        // Whatever a warm-up would have started has run to its end by now.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!media::isWarm());
        media::allowWarmUp();
        media::warmUp();
        QTRY_VERIFY_WITH_TIMEOUT(media::isWarm(), fixture::ioWaitMs(30000));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char* library : {"libavcodec_plugin.so", "libfreetype_plugin.so"})
            QVERIFY2(mapped.contains(library), library);
    }
};

QTEST_MAIN(PlayerWarmUpTest)
#include "test_player_warm_up.moc"
