#pragma once
// An in-memory store of replies in least-recently-used order.
//
// The size of an entry is the byte length of its body plus that of its headers. An entry larger
// than the entry limit is not stored; after each insertion the least recently used entries go
// while the total exceeds the total limit. Nothing is written to disk.

#include "kit/http_client.h"

#include <QByteArray>
#include <list>
#include <optional>
#include <unordered_map>

class MemoryCacheStore {
  public:
    static constexpr qint64 kMaxEntryBytes = 512'000;
    static constexpr qint64 kMaxTotalBytes = 7'340'032;

    struct Entry {
        kit::HttpReply reply;
        qint64 deadlineMs = 0;  // kit::Time::monotonicMs() after which the entry is stale
    };

    explicit MemoryCacheStore(qint64 maxEntryBytes = kMaxEntryBytes,
                              qint64 maxTotalBytes = kMaxTotalBytes)
        : maxEntryBytes_(maxEntryBytes), maxTotalBytes_(maxTotalBytes) {}

    static qint64 sizeOf(const kit::HttpReply& reply);

    // The entry, marked as the most recently used; none when absent.
    std::optional<Entry> get(const QByteArray& key);
    // False when the entry is too large (and then any earlier entry under the key is gone too).
    bool set(const QByteArray& key, Entry entry);
    void remove(const QByteArray& key);
    bool contains(const QByteArray& key) const { return index_.count(key) > 0; }
    qint64 totalBytes() const { return total_; }
    int count() const { return int(items_.size()); }

  private:
    struct Item {
        QByteArray key;
        Entry entry;
        qint64 size = 0;
    };
    struct KeyHash {
        size_t operator()(const QByteArray& key) const { return qHash(key); }
    };

    qint64 maxEntryBytes_;
    qint64 maxTotalBytes_;
    qint64 total_ = 0;
    std::list<Item> items_;  // most recently used first
    std::unordered_map<QByteArray, std::list<Item>::iterator, KeyHash> index_;
};
