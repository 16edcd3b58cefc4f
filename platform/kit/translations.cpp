/*
 * Keeps the interface texts in one process-wide object, which both tr() functions ask. Each locale
 * setter ends in setLocale, which stores the language and country apart; translate joins them into
 * a table name again on every call. Replacing the tables or the fallback emits nothing, so texts
 * already built stay as they are until the locale next changes.
 */
#include "kit/translations.h"

namespace kit {

Translations& Translations::instance() {
    static Translations translations;
    return translations;
}

void Translations::setTables(std::map<QString, Table> tables) {
    tables_ = std::move(tables);
}

void Translations::setFallbackLocale(const QString& locale) {
    fallback_ = locale;
}

void Translations::setLocale(const QString& languageCode, const QString& countryCode) {
    const QString before = locale();
    language_ = languageCode;
    // A country without a language is dropped, so locale() is empty exactly when language_ is.
    country_ = languageCode.isEmpty() ? QString() : countryCode;
    const QString after = locale();
    // The composed names are compared, so setting the same locale again causes no rebuild.
    if (after != before) emit localeChanged(after);
}

void Translations::setLocaleName(const QString& locale) {
    // Only the first underscore cuts: "zh_Hans_CN" gives "zh" and "Hans_CN", which locale() joins
    // back unchanged.
    const qsizetype cut = locale.indexOf(QLatin1Char('_'));
    if (cut < 0) {
        setLocale(locale, {});
    } else {
        setLocale(locale.left(cut), locale.mid(cut + 1));
    }
}

QString Translations::locale() const {
    if (language_.isEmpty()) return {};
    if (country_.isEmpty()) return language_;
    return language_ + QLatin1Char('_') + country_;
}

const Translations::Table* Translations::table(const QString& name) const {
    const auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

QString Translations::translate(const QString& key) const {
    if (language_.isEmpty()) return key;
    if (const Table* t = table(locale())) {
        const auto it = t->constFind(key);
        if (it != t->constEnd()) return *it;
    }
    // The underscore keeps "ug" from matching a longer language code. The map is sorted by name,
    // so of "zh_CN" and "zh_TW" the former wins when both have the key.
    const QString prefix = language_ + QLatin1Char('_');
    for (const auto& [name, t] : tables_) {
        if (!name.startsWith(prefix)) continue;
        const auto it = t.constFind(key);
        if (it != t.constEnd()) return *it;
    }
    if (const Table* t = table(fallback_)) {
        const auto it = t->constFind(key);
        if (it != t->constEnd()) return *it;
    }
    return key;
}

QMetaObject::Connection Translations::onLocaleChanged(QObject* ctx, std::function<void()> fn) {
    return connect(this, &Translations::localeChanged, ctx,
                   [fn = std::move(fn)](const QString&) { fn(); });
}

QString tr(const QString& key) {
    return Translations::instance().translate(key);
}

QString tr(const char* utf8Key) {
    return Translations::instance().translate(QString::fromUtf8(utf8Key));
}

}  // namespace kit
