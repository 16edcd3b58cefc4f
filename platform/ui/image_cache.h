#pragma once
// The decoded-image cache: posters decoded once stay in memory so a row that scrolls back shows
// them without another download or decode.
//
// The limits count only the entries nobody else holds. An image that a built view is showing is
// shared with that view and exempt; when the view lets it go it joins the count and the least
// recently used of the unheld entries are dropped until the cache is within its limits again.

#include <QHash>
#include <QImage>
#include <QString>
#include <list>
#include <memory>

namespace ui {

class ImageCache {
  public:
    using Image = std::shared_ptr<const QImage>;

    static ImageCache& instance();

    // The start-up sets them; the defaults are those of the application.
    void setLimits(int maxImages, qint64 maxBytes);
    int maxImages() const { return maxImages_; }
    qint64 maxBytes() const { return maxBytes_; }

    // The cached image of key (marked as used now), or nullptr.
    Image find(const QString& key);
    void insert(const QString& key, Image image);
    // Drops unheld entries beyond the limits (a view released an image).
    void trim();
    void clear();

    // Every entry, and the entries that count against the limits (held by nobody else).
    int size() const { return int(entries_.size()); }
    int countedImages() const;
    qint64 countedBytes() const;
    bool contains(const QString& key) const { return index_.contains(key); }

    static qint64 bytesOf(const QImage& image) { return image.sizeInBytes(); }

  private:
    struct Entry {
        QString key;
        Image image;
    };
    std::list<Entry> entries_;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    int maxImages_ = 30;
    qint64 maxBytes_ = 31457280;
};

}  // namespace ui
