/*
 * Keeps replies in a list ordered by use, with a hash index of list iterators for lookup. List,
 * index and byte total must change together.
 */
#include "providers/memory_cache_store.h"

qint64 MemoryCacheStore::sizeOf(const kit::HttpReply& reply) {
    qint64 size = reply.bodyBytes().size();
    for (const auto& [name, value] : reply.headers) size += name.size() + value.size();
    return size;
}

std::optional<MemoryCacheStore::Entry> MemoryCacheStore::get(const QByteArray& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    // Splicing moves the node without invalidating the iterator held in the index.
    items_.splice(items_.begin(), items_, found->second);
    return found->second->entry;
}

bool MemoryCacheStore::set(const QByteArray& key, Entry entry) {
    remove(key);
    const qint64 size = sizeOf(entry.reply);
    if (size > maxEntryBytes_) return false;
    items_.push_front(Item{key, std::move(entry), size});
    index_[key] = items_.begin();
    total_ += size;
    // With the default limits, fourteen entries of 512,000 bytes fit (7,168,000); a fifteenth
    // makes 7,680,000 and pushes out the oldest.
    while (total_ > maxTotalBytes_ && !items_.empty()) {
        const Item& oldest = items_.back();
        total_ -= oldest.size;
        index_.erase(oldest.key);
        items_.pop_back();
    }
    return true;
}

void MemoryCacheStore::remove(const QByteArray& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return;
    total_ -= found->second->size;
    items_.erase(found->second);
    index_.erase(found);
}
