#pragma once
// An image loaded from an http or https address for a card to paint.
//
// Only http and https addresses are loaded; anything else (file:, qrc:, data:, a bare path) is
// refused and the image stays empty, so an address from the service can never read the disk.
// Downloads go through one disk cache in the application's cache folder (the plain variant
// skips it, for avatars); decoding runs on a worker thread at the size the view asks for, in
// device pixels; decoded images are shared through ImageCache, so a card built again shows its
// poster at once without a reload.

#include "ui/image_cache.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace ui {

class NetworkImage : public QObject {
    Q_OBJECT
    // By name, for tools that watch a running window from outside (the start-up benchmark).
    Q_PROPERTY(QString url READ url NOTIFY ready)
    Q_PROPERTY(bool loaded READ hasImage NOTIFY ready)
  public:
    // How the decoded size follows the requested logical size: by width or by height keeping
    // the aspect ratio, or bounded by both.
    enum class Fit { Width, Height, Bound };

    explicit NetworkImage(QObject* parent = nullptr);
    ~NetworkImage() override;

    // Loads url decoded at logical (the card's scaled length; fractions are cut off after the
    // device pixel ratio is applied). Replaces the current image and any load in progress.
    void load(const QString& url, double logicalLength, Fit fit = Fit::Width,
              bool diskCache = true);
    void clear();

    bool hasImage() const { return image_ != nullptr; }
    // Empty until loaded.
    const QImage& image() const;
    QString url() const { return url_; }

    // A body past this is no poster: the download stops and no image is shown.
    static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
    // What Qt may hold of a reply before it is taken; bounds how far past the cap the held
    // bytes can go.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static bool isLoadableUrl(const QString& url);
    // The decoded size for a source of size source (device pixels). A picture is never decoded
    // more than kMaxAspect times longer than its length, nor with more than kMaxPixels: past
    // either it is scaled down whole, keeping its shape.
    static QSize targetSize(QSize source, int length, Fit fit);
    static constexpr int kMaxAspect = 4;
    static constexpr double kMaxPixels = 3840.0 * 2160.0;
    // Whether a picture that declares size may be decoded at all. A reader that decodes the
    // whole picture before it scales (all but a baseline JPEG's, which decodes at a fraction of
    // the size by its DCT scaling) holds that whole picture: at most kMaxPixels. One that
    // decodes scaled may declare up to kMaxScaledPixels (an 8K frame). An unknown size is
    // refused too: nothing would bound its decode.
    static bool mayDecode(QSize declared, bool decodesScaled);
    static constexpr double kMaxScaledPixels = 4 * kMaxPixels;
    // How many pictures are decoded at once, at most.
    static constexpr int kMaxDecodes = 2;
    // The manager with the disk cache, made on first use.
    static QNetworkAccessManager& network();

    // Fetches and decodes url at logical into the decoded-image cache ahead of the view that will
    // show it, by the same request and cache key as load(): a view that loads it meanwhile waits
    // for this one instead of asking again, and one that loads it later finds it decoded.
    static void prefetch(const QString& url, double logicalLength, Fit fit = Fit::Width);

  signals:
    void ready();

  private:
    // Waits for the prefetch of key, then loads again (from the cache once it is there).
    bool joinPrefetch(const QString& key, double logicalLength, Fit fit, bool diskCache);
    void finished(QNetworkReply* reply, const QString& key, int length, Fit fit);
    // Moves what arrived into body_; false once the body went past the cap.
    bool take(QNetworkReply* reply);
    void tooLarge(QNetworkReply* reply);
    QString url_;
    ImageCache::Image image_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;  // of reply_, as far as it arrived
    bool tooLarge_ = false;
    quint64 generation_ = 0;
};

}  // namespace ui
