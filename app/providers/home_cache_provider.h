#pragma once
// The home page's tab list and feeds, through the caching client: a feed page answered less than
// 300 s ago is answered from memory without asking the service again. Not a base provider: no
// `Authorization` header, no time-out, and each operation gives the decoded body (a JSON object)
// or throws kit::HttpError when the request failed and the store could not answer it, or when
// the body is not a JSON object.
//
// `auth`, `lang` and `page` are part of every address, so a login, a logout, a language switch
// and every page have entries of their own.

#include "kit/http_client.h"
#include "providers/cached_http_client.h"

class HomeCacheProvider {
  public:
    static constexpr qint64 kLimit = 60;

    HomeCacheProvider();

    // The service origin followed by "/api.php".
    static QString baseAddress();

    // auth (only when a non-empty token is stored), lang, page 1, limit 60.
    kit::QueryMap getCommonQueryParam() const;
    CachedHttpClient getCachedClient() const {
        return CachedHttpClient(baseAddress(), cacheOptions);
    }
    CachedHttpClient getNoCachedClient() const {
        return CachedHttpClient(baseAddress(), noCacheOptions);
    }

    QCoro::Task<kit::json::Json> getTopCategory();
    QCoro::Task<kit::json::Json> getRecommand(qint64 page);
    QCoro::Task<kit::json::Json> getMovie(qint64 page);
    QCoro::Task<kit::json::Json> getOpera(qint64 page);
    QCoro::Task<kit::json::Json> getCartoon(qint64 page);
    QCoro::Task<kit::json::Json> getProgramma(qint64 page);
    QCoro::Task<kit::json::Json> getMusic(qint64 page);
    QCoro::Task<kit::json::Json> getPlayerGuideVideoUrl();

    CacheOptions cacheOptions;
    CacheOptions noCacheOptions;

  private:
    QCoro::Task<kit::json::Json> getFeed(const QString& path, qint64 page);
    static QCoro::Task<kit::json::Json> bodyOf(QCoro::Task<kit::HttpReply> request);
};
