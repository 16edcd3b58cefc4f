#include "ui/network_image.h"

#include "services/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace ui {

namespace {

QString cacheKey(const QString& url, int length, NetworkImage::Fit fit) {
    return QStringLiteral("%1|%2|%3").arg(url).arg(length).arg(int(fit));
}

// Qt's GIF reader reports the first frame's size but decodes onto the whole logical screen, which
// the header declares: the larger of the two is what a decode allocates.
QSize gifScreenSize(const QByteArray& bytes) {
    if (bytes.size() < 10 || !bytes.startsWith("GIF")) return {};
    const auto u16 = [&](int at) {
        return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8;
    };
    return QSize(u16(6), u16(8));
}

// Whether a JPEG's first frame is progressive: its reader then keeps the whole picture's
// coefficients, whatever size it is asked to decode at. The markers are walked as libjpeg walks
// them, stray bytes between them skipped; a frame not found counts as progressive.
bool jpegIsProgressive(const QByteArray& bytes) {
    const auto byte = [&](qsizetype at) { return at < bytes.size() ? quint8(bytes[at]) : 0; };
    qsizetype at = 2;  // past the start-of-image marker
    while (at + 3 < bytes.size()) {
        while (byte(at) != 0xFF && at < bytes.size()) ++at;
        while (byte(at) == 0xFF && at < bytes.size()) ++at;
        const quint8 marker = byte(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        at += (qsizetype(byte(at)) << 8) | byte(at + 1);
    }
    return true;
}

QImage decode(const QByteArray& bytes, int length, NetworkImage::Fit fit) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QSize declared = reader.size();
    if (format == "gif") declared = declared.expandedTo(gifScreenSize(bytes));
    // Refused before read(): a few hundred bytes can declare gigabytes of pixels.
    const bool scaled = format == "jpeg" && !jpegIsProgressive(bytes);
    if (!NetworkImage::mayDecode(declared, scaled)) return {};
    reader.setScaledSize(NetworkImage::targetSize(declared, length, fit));
    return reader.read();
}

// Decodes run on a pool of their own, a few at a time: each may hold a whole picture of the bound
// while it scales, and a page of posters (or a service that hands out one huge picture for all)
// must not multiply that by every core.
QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(NetworkImage::kMaxDecodes);
        return p;
    }();
    return *pool;
}

double devicePixelRatio() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The prefetches under way, by cache key; each goes once its image is in the cache or its
// request has failed.
QHash<QString, QPointer<NetworkImage>>& prefetches() {
    static QHash<QString, QPointer<NetworkImage>> running;
    return running;
}

// Decoded posters are the program's large, short-lived buffers, made on the pool's threads. glibc
// raises its mmap threshold to the size of every large block freed, so after the first banner
// every poster lands in the decoding thread's own heap, and what such a heap frees at its top
// stays resident: a few MiB per thread, more or less from one page build to the next. A fixed
// threshold keeps them in mappings of their own, handed back whole when the image goes.
void keepLargeImagesMapped() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
}

}  // namespace

NetworkImage::NetworkImage(QObject* parent) : QObject(parent) {}

NetworkImage::~NetworkImage() {
    if (reply_) reply_->abort();
    image_.reset();
    ImageCache::instance().trim();
}

bool NetworkImage::isLoadableUrl(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QSize NetworkImage::targetSize(QSize source, int length, Fit fit) {
    if (source.isEmpty() || length <= 0) return source;
    const double w = source.width(), h = source.height();
    double sx = 1;
    switch (fit) {
        case Fit::Width:
            sx = length / w;
            break;
        case Fit::Height:
            sx = length / h;
            break;
        case Fit::Bound:
            sx = std::min(length / w, length / h);
            break;
    }
    // A strip of 1 x 30000 pixels is a few hundred bytes of PNG; fitted to a card's width it
    // would be scaled to gigabytes on the decoding thread. No card shows more of a picture than
    // a few times its length, nor a 4K screen's worth.
    sx = std::min(sx, kMaxAspect * double(length) / std::max(w, h));
    sx = std::min(sx, std::sqrt(kMaxPixels / (w * h)));
    return QSize(std::max(1, int(w * sx)), std::max(1, int(h * sx)));
}

bool NetworkImage::mayDecode(QSize declared, bool decodesScaled) {
    if (declared.isEmpty()) return false;
    const double pixels = double(declared.width()) * declared.height();
    return pixels <= (decodesScaled ? kMaxScaledPixels : kMaxPixels);
}

QNetworkAccessManager& NetworkImage::network() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(qApp);
        const QString dir = services::paths::cacheDir();
        if (!dir.isEmpty()) {
            auto* cache = new QNetworkDiskCache(m);
            cache->setCacheDirectory(QDir(dir).filePath(QStringLiteral("images")));
            m->setCache(cache);
        }
        return m;
    }();
    return *manager;
}

const QImage& NetworkImage::image() const {
    static const QImage empty;
    return image_ ? *image_ : empty;
}

void NetworkImage::clear() {
    ++generation_;
    if (reply_) reply_->abort();
    url_.clear();
    image_.reset();
    ImageCache::instance().trim();
}

void NetworkImage::load(const QString& url, double logicalLength, Fit fit, bool diskCache) {
    const int length = int(logicalLength * devicePixelRatio());
    const QString key = cacheKey(url, length, fit);
    if (url == url_ && (image_ || reply_)) return;
    clear();
    url_ = url;
    if (!isLoadableUrl(url)) return;
    if (ImageCache::Image cached = ImageCache::instance().find(key)) {
        image_ = std::move(cached);
        emit ready();
        return;
    }
    if (joinPrefetch(key, logicalLength, fit, diskCache)) return;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (diskCache) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
    } else {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    // Over HTTP/2 Qt keeps reading the socket whatever the read buffer holds; HTTP/1.1 lets the
    // cap below bound what is held.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The cap bounds what a compressed body inflates to; Qt's ratio guard would stall the reply
    // under a bounded read buffer.
    request.setDecompressedSafetyCheckThreshold(-1);
    QNetworkReply* reply = network().get(request);
    reply->setParent(this);
    reply_ = reply;
    body_.clear();
    tooLarge_ = false;
    // The body is taken as it comes and Qt's buffer kept small, so the cap bounds what is held
    // whatever the framing: chunked, a lying Content-Length or a compressed body that inflates.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, key, length, fit] { finished(reply, key, length, fit); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == reply_) take(reply);
    });
    // A body that went before a followed redirect is no part of the picture.
    connect(reply, &QNetworkReply::redirected, this, [this, reply] {
        if (reply == reply_) body_.clear();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64, qint64 total) {
        if (reply == reply_ && total > kMaxImageBytes) tooLarge(reply);
    });
    // A body that does not decode is reported without finishing the reply while its read buffer
    // is bounded: end it, so the card does not wait for it for good.
    connect(reply, &QNetworkReply::errorOccurred, this, [reply] {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

bool NetworkImage::take(QNetworkReply* reply) {
    if (tooLarge_) return false;
    if (body_.size() + reply->bytesAvailable() > kMaxImageBytes) {
        tooLarge(reply);
        return false;
    }
    body_ += reply->readAll();
    return true;
}

void NetworkImage::tooLarge(QNetworkReply* reply) {
    if (tooLarge_) return;
    tooLarge_ = true;
    body_ = QByteArray();
    // Nothing is read from here on, so Qt stops reading too. Queued: aborting emits finished,
    // which must not run inside the reply's own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool NetworkImage::joinPrefetch(const QString& key, double logicalLength, Fit fit, bool diskCache) {
    const QPointer<NetworkImage> running = prefetches().value(key);
    if (!running || running == this || !diskCache) return false;
    const quint64 generation = generation_;
    const QString url = url_;
    // The prefetch goes (deleted later) when it has its image or has failed: either way this
    // image loads again then, from the cache or by a request of its own.
    connect(running, &QObject::destroyed, this, [this, generation, url, logicalLength, fit] {
        if (generation != generation_) return;
        url_.clear();
        load(url, logicalLength, fit, true);
    });
    return true;
}

void NetworkImage::prefetch(const QString& url, double logicalLength, Fit fit) {
    const QString key = cacheKey(url, int(logicalLength * devicePixelRatio()), fit);
    if (!isLoadableUrl(url) || prefetches().value(key) || ImageCache::instance().contains(key))
        return;
    auto* image = new NetworkImage(qApp);
    prefetches().insert(key, image);
    const auto done = [image, key] {
        if (prefetches().value(key) == image) prefetches().remove(key);
        // Its hold on the image ends with it: the cache keeps the image for the view.
        image->deleteLater();
    };
    connect(image, &NetworkImage::ready, image, done);
    image->load(url, logicalLength, fit, true);
    if (!image->reply_) {
        done();
        return;
    }
    // After finished() (connected first): a failed request, or a redirect away from the web,
    // shows no image and is not decoded, so the prefetch ends here.
    QNetworkReply* reply = image->reply_;
    connect(reply, &QNetworkReply::finished, image, [reply, done] {
        if (reply->error() != QNetworkReply::NoError || !isLoadableUrl(reply->url().toString()))
            done();
    });
}

void NetworkImage::finished(QNetworkReply* reply, const QString& key, int length, Fit fit) {
    reply->deleteLater();
    if (reply != reply_) return;
    reply_ = nullptr;
    // A redirect may not leave http(s) either.
    if (reply->error() != QNetworkReply::NoError || !isLoadableUrl(reply->url().toString()) ||
        !take(reply)) {
        body_ = QByteArray();
        return;
    }
    const QByteArray bytes = std::exchange(body_, QByteArray());
    const quint64 generation = generation_;
    keepLargeImagesMapped();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, generation] {
        watcher->deleteLater();
        if (generation != generation_) return;
        QImage decoded = watcher->result();
        if (decoded.isNull()) return;
        decoded.setDevicePixelRatio(devicePixelRatio());
        auto shared = std::make_shared<const QImage>(std::move(decoded));
        image_ = shared;
        ImageCache::instance().insert(key, std::move(shared));
        emit ready();
    });
    watcher->setFuture(QtConcurrent::run(&decodePool(), decode, bytes, length, fit));
}

}  // namespace ui
