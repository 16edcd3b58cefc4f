/*
 * Turns home page requests into decoded JSON bodies. Each operation starts from the common query,
 * sends it through a short-lived client, and hands the pending reply to `bodyOf`, which returns
 * the object or throws. Cached entries outlast the clients because the stores belong to this
 * provider's options.
 */
#include "providers/home_cache_provider.h"

#include "kit/config.h"
#include "services/settings_store.h"
#include "tools/global_storage.h"

#include "kit/registry.h"

// Each policy has its own store, so the removals made by uncached requests cannot touch the cached
// feeds.
HomeCacheProvider::HomeCacheProvider() {
    cacheOptions.policy = CachePolicy::ForceCache;
    cacheOptions.store = std::make_shared<MemoryCacheStore>();
    noCacheOptions.policy = CachePolicy::NoCache;
    noCacheOptions.store = std::make_shared<MemoryCacheStore>();
}

QString HomeCacheProvider::baseAddress() {
    return kit::config::apiOrigin() + QStringLiteral("/api.php");
}

// Token and language are read at each call, so the address, and with it the cache key, follows the
// current login and language.
kit::QueryMap HomeCacheProvider::getCommonQueryParam() const {
    kit::QueryMap query;
    const std::optional<QString> token =
        services::SettingsStore::instance().text(QLatin1String(SettingsKeys::auth));
    if (token && !token->isEmpty()) query.set(QStringLiteral("auth"), *token);
    query.set(QStringLiteral("lang"), kit::isRegistered<GlobalStorage>()
                                          ? kit::find<GlobalStorage>()->lang()
                                          : GlobalStorage().lang());
    query.set(QStringLiteral("page"), qint64(1));
    query.set(QStringLiteral("limit"), kLimit);
    return query;
}

QCoro::Task<kit::json::Json> HomeCacheProvider::bodyOf(QCoro::Task<kit::HttpReply> request) {
    const kit::HttpReply reply = co_await std::move(request);
    if (!reply.isOk()) throw kit::HttpError(reply);
    const kit::json::Json* body = reply.map();
    if (!body) {
        // The reply is const, so a copy carries the new status text; its status stays the 2xx one
        // that came.
        kit::HttpReply notAMap = reply;
        notAMap.statusText = QStringLiteral("the reply is not a JSON object");
        throw kit::HttpError(std::move(notAMap));
    }
    // Returned by value, since `body` points to data obtained from a reply that ends with this
    // coroutine.
    co_return *body;
}

QCoro::Task<kit::json::Json> HomeCacheProvider::getFeed(const QString& path, qint64 page) {
    kit::QueryMap query = getCommonQueryParam();
    // Replaces the common page 1: `getMovie(3)` asks for page 3, and each page is cached under its
    // own address.
    query.set(QStringLiteral("page"), page);
    query.set(QStringLiteral("limit"), kLimit);
    return bodyOf(getCachedClient().get(path, query));
}

// The VIP state picks the path at call time, and the uncached client asks the service on every
// call, so a change of state shows at the next one.
QCoro::Task<kit::json::Json> HomeCacheProvider::getTopCategory() {
    const QString path = userIsVip() ? QStringLiteral("/app_tv_v1/Home/Home_cat_type_vip")
                                     : QStringLiteral("/app_tv_v1/home/Home_cat_type");
    return bodyOf(getNoCachedClient().get(path, getCommonQueryParam()));
}

QCoro::Task<kit::json::Json> HomeCacheProvider::getRecommand(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/Home"), page);
}
QCoro::Task<kit::json::Json> HomeCacheProvider::getMovie(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/Movie_home"), page);
}
QCoro::Task<kit::json::Json> HomeCacheProvider::getOpera(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/Tv_home"), page);
}
QCoro::Task<kit::json::Json> HomeCacheProvider::getCartoon(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/karton_home"), page);
}
QCoro::Task<kit::json::Json> HomeCacheProvider::getProgramma(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/programma_home"), page);
}
QCoro::Task<kit::json::Json> HomeCacheProvider::getMusic(qint64 page) {
    return getFeed(QStringLiteral("/app_tv_v1/home/Mv_home"), page);
}

// Goes through the cached client with the common query unchanged, so repeated calls within the
// staleness limit reuse one reply.
QCoro::Task<kit::json::Json> HomeCacheProvider::getPlayerGuideVideoUrl() {
    return bodyOf(getCachedClient().get(QStringLiteral("/app_tv_v1/Home/App_player_ceshi"),
                                        getCommonQueryParam()));
}
