/*
 * Answers GETs from a shared store or sends them and files the replies. `get` looks for a fresh
 * entry under the forced policy; otherwise `getThroughCache` awaits the request and applies the
 * policy to the result. Both judge age through `fresh`, which also drops what has expired.
 */
#include "providers/cached_http_client.h"

#include "kit/time.h"

#include <algorithm>

CachedHttpClient::CachedHttpClient(const QString& baseUrl, const CacheOptions& options)
    : rules_{options.policy, options.store, options.maxStaleMs, options.hitCacheOnErrorExcept} {
    client_.setBaseUrl(baseUrl);
}

std::optional<kit::HttpReply> CachedHttpClient::fresh(MemoryCacheStore& store,
                                                      const QByteArray& key) {
    std::optional<MemoryCacheStore::Entry> entry = store.get(key);
    if (!entry) return std::nullopt;
    // The deadline itself counts as stale: an entry stored at 1,000 ms with a 300,000 ms limit is
    // served at 300,999 and dropped at 301,000.
    if (kit::Time::monotonicMs() < entry->deadlineMs) return std::move(entry->reply);
    store.remove(key);
    return std::nullopt;
}

QCoro::Task<kit::HttpReply> CachedHttpClient::get(const QString& path,
                                                  const std::optional<kit::QueryMap>& query) {
    const QUrl url = client_.buildUrl(path, query);
    const QByteArray key = keyOf(url);
    if (rules_.policy == CachePolicy::ForceCache) {
        if (auto store = rules_.store.lock()) {
            if (std::optional<kit::HttpReply> hit = fresh(*store, key)) {
                // `get` is no coroutine, so the hit is passed as a by-value parameter, which lives
                // in the lambda's coroutine frame; a capture would die with the lambda.
                return [](kit::HttpReply reply) -> QCoro::Task<kit::HttpReply> {
                    co_return reply;
                }(std::move(*hit));
            }
        }
    }
    // The rules are copied into a static coroutine, so the cache handling never touches this
    // client after the call returns.
    return getThroughCache(client_.get(path, query), key, rules_);
}

QCoro::Task<kit::HttpReply> CachedHttpClient::getThroughCache(QCoro::Task<kit::HttpReply> send,
                                                              QByteArray key, Rules rules) {
    kit::HttpReply reply = co_await std::move(send);
    std::shared_ptr<MemoryCacheStore> store = rules.store.lock();
    if (!store) co_return reply;

    if (rules.policy == CachePolicy::NoCache) {
        store->remove(key);
        co_return reply;
    }
    if (reply.isOk()) {
        if (*reply.status == 200 || *reply.status == 203) {
            store->set(key, {reply, kit::Time::monotonicMs() + rules.maxStaleMs});
        }
        co_return reply;
    }
    const bool excepted =
        reply.status &&
        std::find(rules.hitCacheOnErrorExcept.begin(), rules.hitCacheOnErrorExcept.end(),
                  *reply.status) != rules.hitCacheOnErrorExcept.end();
    if (!excepted) {
        // Under the forced policy `get` found nothing fresh before sending, so a hit here was
        // stored by another request while this one was under way.
        if (std::optional<kit::HttpReply> hit = fresh(*store, key)) co_return std::move(*hit);
    }
    co_return reply;
}

QCoro::Task<kit::HttpReply> CachedHttpClient::post(const QString& path,
                                                   const kit::RequestBody& body,
                                                   const std::optional<kit::QueryMap>& query) {
    return client_.post(path, body, query);
}
