#include "../providers/http_peer.h"
#include "../providers/stream_peer.h"
#include "ui/image_cache.h"
#include "ui/network_image.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QImageWriter>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
ui::ImageCache::Image image(int side) {
    return std::make_shared<const QImage>(side, side, QImage::Format_ARGB32);
}

// A two-colour BMP, run-length coded, whose data end at once: a few dozen bytes for any size.
QByteArray bmpRle8(int width, int height) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    const QByteArray data("\x00\x01", 2);  // end of bitmap
    const quint32 offset = 14 + 40 + 2 * 4;
    s.writeRawData("BM", 2);
    s << quint32(offset + data.size()) << quint32(0) << offset;
    s << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(8)
      << quint32(1) /* RLE8 */ << quint32(data.size()) << qint32(2835) << qint32(2835) << quint32(2)
      << quint32(2) << quint32(0) << quint32(0x00FFFFFF);
    s.writeRawData(data.constData(), data.size());
    return bytes;
}

// A GIF whose logical screen is width x height and whose one frame is a single pixel.
QByteArray gifScreen(int width, int height) {
    QByteArray b("GIF89a");
    const auto u16 = [&b](int v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    u16(width);
    u16(height);
    b.append("\x80\x00\x00", 3);  // a global table of two colours
    b.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    b.append(',');
    u16(0), u16(0), u16(1), u16(1);
    b.append("\x00\x02\x02\x44\x01\x00;", 7);  // one LZW-coded pixel, the trailer
    return b;
}

QByteArray encoded(const QImage& picture, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

QImage flat(int width, int height, QImage::Format format) {
    QImage picture(width, height, format);
    if (format == QImage::Format_Indexed8) picture.setColorTable({qRgb(0, 0, 0), qRgb(90, 90, 90)});
    picture.fill(1);
    return picture;
}

// The process's peak resident memory since the last reset, over what it held at the reset.
// Under AddressSanitizer the resident set is the sanitizer's: freed blocks wait in its
// quarantine and every block carries red zones and shadow, so a peak there says nothing of the
// decodes. The sanitizer tree still runs these cases for what they load and refuse.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

class PeakMemory {
  public:
    PeakMemory() {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly)) refs.write("5");
        start_ = field("VmRSS:");
    }
    qint64 growthMiB() const { return (field("VmHWM:") - start_) / 1024; }

  private:
    static qint64 field(const QByteArray& name) {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ')[0].toLongLong();
        return 0;
    }
    qint64 start_ = 0;
};

// A whole decode at the bound holds the 8-bit picture, its 32-bit copy for smooth scaling and
// the result: under 6 bytes a pixel.
constexpr double kWholeDecodeMiB = ui::NetworkImage::kMaxPixels * 6 / (1024 * 1024);

// Serves each fixture at its own address.
struct PicturePeer {
    HttpPeer peer;
    QHash<QByteArray, QByteArray> bodies;
    PicturePeer() {
        peer.respond = [this](const PeerRequest& r) {
            return HttpPeer::answer(200, "OK", {{"Content-Type", "application/octet-stream"}},
                                    bodies.value(r.target));
        };
    }
    QString put(const QString& name, const QByteArray& body) {
        bodies.insert("/" + name.toUtf8(), body);
        return peer.origin() + "/" + name;
    }
};

bool settled(const ui::NetworkImage& img) {
    return !img.findChild<QNetworkReply*>() && !img.findChild<QFutureWatcherBase*>();
}
}  // namespace

class ImageCacheTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        ui::ImageCache::instance().clear();
        ui::ImageCache::instance().setLimits(30, 31457280);
    }

    void countLimitDropsOldestUnheld() {
        auto& cache = ui::ImageCache::instance();
        for (int i = 0; i < 31; ++i) cache.insert(QString::number(i), image(4));
        QCOMPARE(cache.size(), 30);
        QVERIFY(!cache.contains(QStringLiteral("0")));
        QVERIFY(cache.contains(QStringLiteral("30")));
    }

    void byteLimitCountsBytes() {
        auto& cache = ui::ImageCache::instance();
        // 1024 x 1024 ARGB is 4 MiB: eight would pass 30 MiB.
        for (int i = 0; i < 8; ++i) cache.insert(QString::number(i), image(1024));
        QCOMPARE(cache.size(), 7);
        QVERIFY(cache.countedBytes() <= 31457280);
    }

    void imagesShownByViewsAreExempt() {
        auto& cache = ui::ImageCache::instance();
        std::vector<ui::ImageCache::Image> shown;
        for (int i = 0; i < 40; ++i) {
            auto img = image(4);
            shown.push_back(img);
            cache.insert(QStringLiteral("live%1").arg(i), img);
        }
        QCOMPARE(cache.size(), 40);
        QCOMPARE(cache.countedImages(), 0);
        // Released: they count again and the cache trims back to its limit.
        shown.clear();
        cache.trim();
        QCOMPARE(cache.size(), 30);
        // A lookup refreshes an entry, so it survives the next eviction.
        QVERIFY(cache.find(QStringLiteral("live10")));
        cache.insert(QStringLiteral("new"), image(4));
        QVERIFY(cache.contains(QStringLiteral("live10")));
        QVERIFY(!cache.contains(QStringLiteral("live11")));
    }

    void onlyHttpAddressesLoad_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loadable");
        QTest::newRow("http") << "http://127.0.0.1/a.jpg" << true;
        QTest::newRow("https") << "HTTPS://example.org/a.jpg" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("path") << "/tmp/a.png" << false;
        QTest::newRow("qrc") << "qrc:/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("no host") << "http:///a.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpAddressesLoad() {
        QFETCH(QString, url);
        QFETCH(bool, loadable);
        QCOMPARE(ui::NetworkImage::isLoadableUrl(url), loadable);
    }

    void fileAddressIsNeverRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QImage(8, 8, QImage::Format_ARGB32).save(path);
        ui::NetworkImage img;
        QSignalSpy ready(&img, &ui::NetworkImage::ready);
        img.load(QUrl::fromLocalFile(path).toString(), 100);
        QVERIFY(!ready.wait(300));
        QVERIFY(!img.hasImage());
    }

    void oversizedImageBodyIsDropped_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a poster") << qint64(0) << true;
        QTest::newRow("past the cap") << ui::NetworkImage::kMaxImageBytes + 1 << false;
    }
    void oversizedImageBodyIsDropped() {
        // A valid picture followed by padding: a decoder reads the picture and ignores the rest,
        // so only the cap keeps the whole body from being read and held.
        QFETCH(qint64, size);
        QFETCH(bool, shown);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_ARGB32).save(&buffer, "PNG");
        QByteArray body = png;
        if (size > body.size()) body += QByteArray(size - body.size(), '\0');
        HttpPeer peer;
        peer.respond = [&](const PeerRequest&) {
            return HttpPeer::answer(200, "OK", {{"Content-Type", "image/png"}}, body);
        };
        ui::NetworkImage img;
        QSignalSpy ready(&img, &ui::NetworkImage::ready);
        img.load(peer.origin() + "/poster-" + QString::number(size) + ".png", 8,
                 ui::NetworkImage::Fit::Width, false);
        if (shown) {
            QVERIFY(ready.wait(10000));
        } else {
            // Done once neither the download nor a decode is left.
            QTRY_VERIFY_WITH_TIMEOUT(
                !img.findChild<QNetworkReply*>() && !img.findChild<QFutureWatcherBase*>(), 10000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(img.hasImage(), shown);
        QCOMPARE(ready.count(), shown ? 1 : 0);
    }

    // A poster without a true length is bounded as it arrives too: the load stops with no image
    // while the peer could still send far more, having handed over little past the cap; one
    // whose compressed stream breaks off ends as well.
    void unboundedImageBodyStopsAtTheCap_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("chunked") << int(StreamPeer::Kind::Chunked);
        QTest::newRow("until close") << int(StreamPeer::Kind::UntilClose);
        QTest::newRow("gzip") << int(StreamPeer::Kind::Gzip);
        QTest::newRow("gzip bomb") << int(StreamPeer::Kind::GzipBomb);
        QTest::newRow("gzip breaking off") << int(StreamPeer::Kind::BadGzip);
    }
    void unboundedImageBodyStopsAtTheCap() {
        QFETCH(int, kind);
        const qint64 cap = ui::NetworkImage::kMaxImageBytes;
        StreamPeer peer(StreamPeer::Kind(kind), quint64(16 * cap), "image/png");
        ui::NetworkImage img;
        QSignalSpy ready(&img, &ui::NetworkImage::ready);
        img.load(peer.origin() + "/endless.png", 8, ui::NetworkImage::Fit::Width, false);
        QTRY_VERIFY_WITH_TIMEOUT(
            !img.findChild<QNetworkReply*>() && !img.findChild<QFutureWatcherBase*>(), 30000);
        QCoreApplication::processEvents();
        QVERIFY(!img.hasImage());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!peer.completed());
        // A bomb's few compressed bytes stand for any amount of text: only the end counts there.
        if (StreamPeer::Kind(kind) != StreamPeer::Kind::GzipBomb) {
            QVERIFY2(peer.produced() < quint64(cap + 24 * 1024 * 1024),
                     qPrintable(QString::number(peer.produced())));
        }
    }

    // Shapes no poster has, a few hundred bytes of PNG each: fitted as they are, they would be
    // decoded at gigabytes. They come out bounded, in their own shape.
    void decodeSizeIsBounded_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("fit");
        using Fit = ui::NetworkImage::Fit;
        QTest::newRow("tall strip, by width") << QSize(1, 30000) << 284 << int(Fit::Width);
        QTest::newRow("wide strip, by height") << QSize(40000, 2) << 263 << int(Fit::Height);
        QTest::newRow("huge length") << QSize(5000, 5000) << 100000 << int(Fit::Bound);
        QTest::newRow("both sides at the limit") << QSize(65535, 65535) << 65535 << int(Fit::Width);
    }
    void decodeSizeIsBounded() {
        QFETCH(QSize, source);
        QFETCH(int, length);
        QFETCH(int, fit);
        const QSize target =
            ui::NetworkImage::targetSize(source, length, ui::NetworkImage::Fit(fit));
        QVERIFY(!target.isEmpty());
        const int longest = std::max(target.width(), target.height());
        QVERIFY(longest <= ui::NetworkImage::kMaxAspect * length);
        QVERIFY(double(target.width()) * target.height() <= ui::NetworkImage::kMaxPixels);
        // The shape is kept, to the pixel that the smaller side can be off by.
        const double shape = double(source.width()) / source.height();
        QVERIFY(std::abs(target.width() - shape * target.height()) <= std::max(1.0, shape));
    }

    // The strip through the real load: shown, small, and at once (fitted to the card's width as
    // it is, its decode alone took half a minute and 8 GiB).
    void hostileStripDecodesSmall() {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage strip(1, 30000, QImage::Format_RGB32);
        strip.fill(Qt::red);
        strip.save(&buffer, "PNG");
        HttpPeer peer;
        peer.respond = [&](const PeerRequest&) {
            return HttpPeer::answer(200, "OK", {{"Content-Type", "image/png"}}, png);
        };
        ui::NetworkImage img;
        QSignalSpy ready(&img, &ui::NetworkImage::ready);
        img.load(peer.origin() + "/strip.png", 284, ui::NetworkImage::Fit::Width, false);
        QVERIFY(ready.wait(10000));
        QVERIFY(img.hasImage());
        const double ratio = qApp->devicePixelRatio();
        QVERIFY(img.image().height() <= ui::NetworkImage::kMaxAspect * 284 * ratio);
    }

    // A picture may declare far more pixels than its bytes hold. Where its reader decodes the
    // whole picture before scaling (BMP, GIF, PNG, a progressive JPEG), one past the bound is
    // refused before it is read: whole, each of these took well over a hundred MiB for a
    // card of 284 pixels. A baseline JPEG decodes scaled and still loads at that size, as
    // ordinary posters do.
    void declaredSizeBoundsTheDecode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("BMP RLE8 5600 x 5600") << bmpRle8(5600, 5600) << false;
        QTest::newRow("GIF screen 5600 x 5600") << gifScreen(5600, 5600) << false;
        QTest::newRow("palette PNG 5600 x 5600")
            << encoded(flat(5600, 5600, QImage::Format_Indexed8), "PNG") << false;
        QTest::newRow("progressive JPEG 5600 x 5600")
            << encoded(flat(5600, 5600, QImage::Format_Grayscale8), "JPEG", true) << false;
        QByteArray disguised = encoded(flat(5600, 5600, QImage::Format_Grayscale8), "JPEG", true);
        disguised.insert(2, "junk", 4);  // stray bytes before the markers, which libjpeg skips
        QTest::newRow("progressive JPEG behind stray bytes") << disguised << false;
        QTest::newRow("BMP 64 x 96") << bmpRle8(64, 96) << true;
        QTest::newRow("GIF 64 x 96") << gifScreen(64, 96) << true;
        QTest::newRow("PNG poster 600 x 900")
            << encoded(flat(600, 900, QImage::Format_RGB32), "PNG") << true;
        QTest::newRow("JPEG poster 1200 x 1800")
            << encoded(flat(1200, 1800, QImage::Format_RGB32), "JPEG") << true;
        QTest::newRow("progressive JPEG poster 1200 x 1800")
            << encoded(flat(1200, 1800, QImage::Format_RGB32), "JPEG", true) << true;
        QTest::newRow("baseline JPEG 5600 x 5600")
            << encoded(flat(5600, 5600, QImage::Format_Grayscale8), "JPEG") << true;
    }
    void declaredSizeBoundsTheDecode() {
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        PicturePeer pictures;
        const QString url = pictures.put(QStringLiteral("poster"), body);
        ui::NetworkImage img;
        QSignalSpy ready(&img, &ui::NetworkImage::ready);
        const PeakMemory peak;
        img.load(url, 284, ui::NetworkImage::Fit::Width, false);
        QTRY_VERIFY_WITH_TIMEOUT(settled(img), 30000);
        QCoreApplication::processEvents();
        if (kPeakMeasured)
            QVERIFY2(peak.growthMiB() < kWholeDecodeMiB,
                     qPrintable(QString::number(peak.growthMiB())));
        QCOMPARE(img.hasImage(), shown);
        if (shown) QCOMPARE(img.image().width(), int(284 * qApp->devicePixelRatio()));
    }

    // Posters that decode whole at the bound, all at once: only a few are decoded at a time, so
    // their memory is bounded too (one at a time per core, they took that many times as much).
    void decodesAtOnceAreBounded() {
        PicturePeer pictures;
        const QByteArray body = bmpRle8(3840, 2160);
        std::vector<std::unique_ptr<ui::NetworkImage>> images;
        const PeakMemory peak;
        for (int i = 0; i < 8; ++i) {
            images.push_back(std::make_unique<ui::NetworkImage>());
            images.back()->load(pictures.put(QStringLiteral("p%1").arg(i), body), 284,
                                ui::NetworkImage::Fit::Width, false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(images.begin(), images.end(), [](auto& img) { return img->hasImage(); }),
            60000);
        const double bound = (ui::NetworkImage::kMaxDecodes + 1) * kWholeDecodeMiB;
        if (kPeakMeasured)
            QVERIFY2(peak.growthMiB() < bound, qPrintable(QString::number(peak.growthMiB())));
    }

    void decodeSizeFollowsFit() {
        QCOMPARE(ui::NetworkImage::targetSize(QSize(1000, 500), 270, ui::NetworkImage::Fit::Width),
                 QSize(270, 135));
        QCOMPARE(ui::NetworkImage::targetSize(QSize(1000, 500), 263, ui::NetworkImage::Fit::Height),
                 QSize(526, 263));
        QCOMPARE(ui::NetworkImage::targetSize(QSize(1000, 500), 440, ui::NetworkImage::Fit::Bound),
                 QSize(440, 220));
    }
};

QTEST_MAIN(ImageCacheTest)
#include "test_image_cache.moc"
