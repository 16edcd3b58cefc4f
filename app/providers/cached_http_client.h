#pragma once
// An HTTP client with an in-memory response cache, for the home feeds.
//
// Forced cache: a GET whose address has a fresh entry (stored less than the staleness limit ago)
// is answered from the store and nothing is sent, whatever the reply's cache headers said; a
// stale entry is dropped and the request goes out; a 200 or 203 reply is stored. When a request
// fails (no reply, or a status outside 2xx), a fresh entry answers it instead, except when the
// service said 401 or 403. No cache: every GET goes out and removes its address's entry.
// POSTs are never cached. The entry key is the full address, query included.
//
// The client has no time-out for the connection or the reply's head, and no hooks; a body that
// stalls ends as every request's does (the kit's stall limit), since a feed holds one of the
// connections the service's other requests need. A request in flight holds the store weakly:
// when the store's owner goes, a late reply is simply not stored.

#include "kit/http_client.h"
#include "providers/memory_cache_store.h"

#include <memory>
#include <vector>

enum class CachePolicy { ForceCache, NoCache };

struct CacheOptions {
    CachePolicy policy = CachePolicy::ForceCache;
    std::shared_ptr<MemoryCacheStore> store;
    qint64 maxStaleMs = 300'000;
    std::vector<int> hitCacheOnErrorExcept{401, 403};
};

class CachedHttpClient {
  public:
    CachedHttpClient(const QString& baseUrl, const CacheOptions& options);

    static QByteArray keyOf(const QUrl& url) { return url.toEncoded(); }
    QUrl buildUrl(const QString& path, const std::optional<kit::QueryMap>& query) const {
        return client_.buildUrl(path, query);
    }

    QCoro::Task<kit::HttpReply> get(const QString& path, const std::optional<kit::QueryMap>& query);
    QCoro::Task<kit::HttpReply> post(const QString& path, const kit::RequestBody& body,
                                     const std::optional<kit::QueryMap>& query = {});

  private:
    struct Rules {
        CachePolicy policy;
        std::weak_ptr<MemoryCacheStore> store;
        qint64 maxStaleMs;
        std::vector<int> hitCacheOnErrorExcept;
    };
    static QCoro::Task<kit::HttpReply> getThroughCache(QCoro::Task<kit::HttpReply> send,
                                                       QByteArray key, Rules rules);
    static std::optional<kit::HttpReply> fresh(MemoryCacheStore& store, const QByteArray& key);

    kit::HttpClient client_;
    Rules rules_;
};
