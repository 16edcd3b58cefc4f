#include "tools/global_storage.h"

#include "services/settings_store.h"

#include <cmath>
#include <limits>

namespace {
services::SettingsStore& store() {
    return services::SettingsStore::instance();
}
}  // namespace

GlobalStorage::GlobalStorage() {
    // `isFirstLang` is bound with the default false and never read or written: binding it leaves
    // no trace in the store, so there is nothing to do here.
}

QString GlobalStorage::lang() const {
    return store().text(QLatin1String(SettingsKeys::lang)).value_or(QLatin1String(defaultLang));
}

void GlobalStorage::setLang(const QString& lang) {
    store().setValue(QLatin1String(SettingsKeys::lang), lang);
}

bool userIsVip() {
    if (!store().boolean(QLatin1String(SettingsKeys::isLogin)).value_or(false)) return false;
    return store().boolean(QLatin1String(SettingsKeys::isVip)).value_or(false);
}

void saveVipState(bool isVip) {
    store().setValue(QLatin1String(SettingsKeys::isVip), isVip);
}

bool isHttpAddress(const std::optional<QString>& url) {
    return url.has_value() && url->startsWith(QLatin1String("http"), Qt::CaseSensitive);
}

int64_t toInt(const nlohmann::ordered_json& value) {
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
        case Json::value_t::number_integer:
            return value.get<int64_t>();
        case Json::value_t::number_unsigned: {
            const auto u = value.get<uint64_t>();
            return u <= uint64_t(std::numeric_limits<int64_t>::max()) ? int64_t(u) : 0;
        }
        case Json::value_t::number_float: {
            const double x = std::trunc(value.get<double>());
            // [-2^63, 2^63): the reals that fit; a cast of anything else is undefined.
            if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
            return int64_t(x);
        }
        default:
            return 0;
    }
}
