/*
 * Keeps decoded images in a list ordered by last use, with a hash from key to list position, so a
 * lookup needs no search. Trimming walks from the oldest end and drops what only the cache holds.
 * It runs on insertion and on new limits; whoever releases an image calls it to apply the limits
 * then.
 */
#include "ui/image_cache.h"

namespace ui {

namespace {
bool held(const ImageCache::Image& image) {
    // The cache's own reference counts as one.
    return image.use_count() > 1;
}
}  // namespace

ImageCache& ImageCache::instance() {
    static ImageCache cache;
    return cache;
}

void ImageCache::setLimits(int maxImages, qint64 maxBytes) {
    maxImages_ = maxImages;
    maxBytes_ = maxBytes;
    trim();
}

ImageCache::Image ImageCache::find(const QString& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Relinks the entry without moving it in memory, so the iterators in index_ stay valid.
    entries_.splice(entries_.begin(), entries_, it.value());
    return entries_.front().image;
}

void ImageCache::insert(const QString& key, Image image) {
    if (!image) return;
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_.erase(it.value());
        index_.erase(it);
    }
    entries_.push_front(Entry{key, std::move(image)});
    index_.insert(key, entries_.begin());
    trim();
}

int ImageCache::countedImages() const {
    int n = 0;
    for (const Entry& e : entries_) n += held(e.image) ? 0 : 1;
    return n;
}

qint64 ImageCache::countedBytes() const {
    qint64 n = 0;
    for (const Entry& e : entries_) n += held(e.image) ? 0 : bytesOf(*e.image);
    return n;
}

void ImageCache::trim() {
    int images = countedImages();
    qint64 bytes = countedBytes();
    // Oldest first; held entries are passed over, not dropped.
    for (auto it = entries_.end();
         it != entries_.begin() && (images > maxImages_ || bytes > maxBytes_);) {
        --it;
        if (held(it->image)) continue;
        images -= 1;
        bytes -= bytesOf(*it->image);
        index_.remove(it->key);
        // Gives the entry after the dropped one, from which the loop steps back again.
        it = entries_.erase(it);
    }
}

void ImageCache::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace ui
