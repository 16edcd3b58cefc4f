// Posters fetched ahead of the card that shows them: one request per address and size whether the
// card comes before or after the prefetch is done, and a failed prefetch leaves the card to ask
// by itself.

#include "../providers/http_peer.h"
#include "ui/image_cache.h"
#include "ui/network_image.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray png(int side) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngReply() {
    return HttpPeer::answer(200, "OK", {{"Content-Type", "image/png"}}, png(40));
}

}  // namespace

class ImagePrefetchTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ui::ImageCache::instance().clear(); }

    // The card loads after the prefetch has its image, or while its request is still out.
    void cardTakesThePrefetchedImage_data() {
        QTest::addColumn<bool>("cardWhileRequestIsOut");
        QTest::newRow("prefetch done first") << false;
        QTest::newRow("card while the request is out") << true;
    }
    void cardTakesThePrefetchedImage() {
        QFETCH(bool, cardWhileRequestIsOut);
        HttpPeer peer;
        peer.respond = [](const PeerRequest&) { return QByteArray(); };  // held
        const QString url =
            peer.origin() + QStringLiteral("/poster-%1.png").arg(cardWhileRequestIsOut);
        ui::NetworkImage::prefetch(url, 20);
        QTRY_COMPARE_WITH_TIMEOUT(peer.held.size(), 1, 10000);
        ui::NetworkImage card;
        QSignalSpy ready(&card, &ui::NetworkImage::ready);
        if (cardWhileRequestIsOut) {
            card.load(url, 20);
            // It waits for the prefetch's answer instead of asking by itself.
            QVERIFY(!card.findChild<QNetworkReply*>());
        }
        peer.answerHeld(0, pngReply());
        if (!cardWhileRequestIsOut) {
            QTRY_VERIFY_WITH_TIMEOUT(ui::ImageCache::instance().size() == 1, 10000);
            card.load(url, 20);
            QVERIFY(!card.findChild<QNetworkReply*>());
        }
        if (ready.isEmpty()) QVERIFY(ready.wait(10000));
        QVERIFY(card.hasImage());
        QCOMPARE(card.url(), url);
        QCOMPARE(card.image().width(), 20);
        QVERIFY(!card.findChild<QNetworkReply*>());
        QCOMPARE(peer.received.size(), 1);
    }

    // A prefetch of another size is another image: the card asks for its own.
    void otherSizeIsNotShared() {
        HttpPeer peer;
        peer.respond = [](const PeerRequest&) { return pngReply(); };
        const QString url = peer.origin() + QStringLiteral("/poster.png");
        ui::NetworkImage::prefetch(url, 20);
        QTRY_VERIFY_WITH_TIMEOUT(ui::ImageCache::instance().size() == 1, 10000);
        ui::NetworkImage card;
        QSignalSpy ready(&card, &ui::NetworkImage::ready);
        card.load(url, 30, ui::NetworkImage::Fit::Width, false);
        QVERIFY(ready.wait(10000));
        QCOMPARE(card.image().width(), 30);
        QCOMPARE(peer.received.size(), 2);
    }

    // The prefetch's request fails while the card waits for it: the card asks again by itself.
    void failedPrefetchLeavesTheCardToAsk() {
        HttpPeer peer;
        peer.respond = [&](const PeerRequest&) {
            if (peer.received.size() == 1) return QByteArray();  // the prefetch's: held
            return pngReply();
        };
        const QString url = peer.origin() + QStringLiteral("/poster-fails.png");
        ui::NetworkImage::prefetch(url, 20);
        QTRY_COMPARE_WITH_TIMEOUT(peer.held.size(), 1, 10000);
        ui::NetworkImage card;
        QSignalSpy ready(&card, &ui::NetworkImage::ready);
        card.load(url, 20);
        peer.answerHeld(0, HttpPeer::answer(404, "Not Found", {}));
        QVERIFY(ready.wait(10000));
        QVERIFY(card.hasImage());
        QCOMPARE(peer.received.size(), 2);
    }

    // Nothing but the web is fetched ahead either.
    void onlyWebAddressesArePrefetched() {
        ui::NetworkImage::prefetch(QStringLiteral("file:///etc/passwd"), 20);
        ui::NetworkImage::prefetch(QString(), 20);
        QVERIFY(qApp->findChildren<ui::NetworkImage*>().isEmpty());
    }
};

QTEST_MAIN(ImagePrefetchTest)
#include "test_image_prefetch.moc"
