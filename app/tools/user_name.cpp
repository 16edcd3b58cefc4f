/*
 * Yields the user's name and, when there is one, the picture, asking the service only if no name
 * is stored. A fetched name is written back, so later calls can answer from the store. A failed
 * request ends in an empty optional and a console line.
 */
#include "tools/user_name.h"

#include "providers/user_provider.h"

#include "kit/console.h"
#include "kit/json.h"
#include "kit/registry.h"
#include "services/settings_store.h"

#include <exception>

namespace {
using kit::print;
}  // namespace

QCoro::Task<std::optional<QMap<QString, QString>>> GetUserName() {
    auto& store = services::SettingsStore::instance();
    const std::optional<bool> isLogin = store.boolean(QStringLiteral("isLogin"));
    // A missing flag is not the same as false: nothing stored is cleared here.
    if (!isLogin) {
        print(QStringLiteral("获取用户名失败: isLogin 不存在"));
        co_return std::nullopt;
    }
    if (!*isLogin) {
        store.remove(QStringLiteral("nickName"));
        store.remove(QStringLiteral("avator"));
        co_return std::nullopt;
    }
    const std::optional<QString> stored = store.text(QStringLiteral("nickName"));
    // An empty stored name counts as missing and leads to the request. A stored name without a
    // picture is returned as it is, with no request for the picture.
    if (stored && !stored->isEmpty()) {
        QMap<QString, QString> result{{QStringLiteral("nickName"), *stored}};
        if (auto avatar = store.text(QStringLiteral("avator"))) {
            result.insert(QStringLiteral("avator"), *avatar);
        }
        co_return result;
    }
    // The try spans the co_await, so exceptions from the awaited request also end in the catch
    // below.
    try {
        auto provider = kit::find<UserProvider>();
        const kit::HttpReply reply = co_await provider->getInfo();
        const kit::json::Json* body = reply.map();
        // body is null when the reply holds no map, so it has to be tested before it is
        // dereferenced below.
        if (!reply.isOk() || !reply.hasCode(1) || !body) {
            print(QStringLiteral("获取用户名失败: ") + reply.statusText);
            co_return std::nullopt;
        }
        const auto nickname = kit::json::text(*body, "data.nickname");
        // Returns before any write, so a reply without a name leaves the settings as they were.
        if (!nickname || nickname->isEmpty()) co_return std::nullopt;
        const auto thumb = kit::json::text(*body, "data.thumb");
        auto& settings = services::SettingsStore::instance();
        settings.setValue(QStringLiteral("nickName"), *nickname);
        QMap<QString, QString> result{{QStringLiteral("nickName"), *nickname}};
        if (thumb) {
            settings.setValue(QStringLiteral("avator"), *thumb);
            result.insert(QStringLiteral("avator"), *thumb);
        } else {
            // The reply's missing avatar replaces the stored one: an older user's picture must
            // not stay beside the new name.
            settings.remove(QStringLiteral("avator"));
        }
        co_return result;
    } catch (const std::exception& e) {
        print(QStringLiteral("获取用户名失败: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
