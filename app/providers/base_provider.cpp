/*
 * Prepares the HTTP client its subclasses share in form, then sends their GETs through `MyGet`.
 * `onInit` has to run before the first request, because the base address is set only there. Token
 * and language are read anew for each request, so a login or language switch counts from the next
 * one.
 */
#include "providers/base_provider.h"

#include "kit/config.h"
#include "services/settings_store.h"
#include "tools/global_storage.h"

#include "kit/registry.h"

QString BaseProvider::baseAddress() {
    return kit::config::apiOrigin() + QStringLiteral("/api.php");
}

std::optional<QString> BaseProvider::storedToken() {
    return services::SettingsStore::instance().text(QLatin1String(SettingsKeys::auth));
}

// Without a registered `GlobalStorage`, a temporary one supplies the language.
QString BaseProvider::storedLang() {
    if (kit::isRegistered<GlobalStorage>()) return kit::find<GlobalStorage>()->lang();
    return GlobalStorage().lang();
}

void BaseProvider::onInit() {
    kit::HttpClient& client = httpClient();
    client.setBaseUrl(baseAddress());
    client.setTimeout(kTimeoutMs);
    client.addRequestHook([](kit::HttpRequest& request) {
        kit::setHeader(request.headers, "Authorization", kit::config::apiAuthorization().toUtf8());
    });
    client.addResponseHook([](kit::HttpReply reply) { return reply; });
}

QCoro::Task<kit::HttpReply> BaseProvider::MyGet(const QString& path,
                                                std::optional<kit::QueryMap> query,
                                                bool shouldAuth) {
    kit::QueryMap map = query ? std::move(*query) : kit::QueryMap();
    const std::optional<QString> token = storedToken();
    // Set after the caller's entries, while an absent or empty token leaves a caller's own `auth`
    // as it was.
    if (shouldAuth && token && !token->isEmpty()) map.set(QStringLiteral("auth"), *token);
    map.set(QStringLiteral("lang"), storedLang());
    return httpClient().get(path, map);
}
