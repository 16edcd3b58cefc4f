#pragma once
// The interface texts: one table (key → text) per locale, the current locale and a fallback.
// Views pass every text through kit::tr() while they are built, and rebuild when the locale
// changes (onLocaleChanged), so a switch shows at once everywhere.
//
// Inside a QObject subclass write kit::tr(...): a bare tr(...) there is QObject::tr.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace kit {

class Translations : public QObject {
    Q_OBJECT
  public:
    using Table = QHash<QString, QString>;

    static Translations& instance();

    // Locale name ("ug_CN", "zh_CN") → its table.
    void setTables(std::map<QString, Table> tables);
    void setFallbackLocale(const QString& locale);
    QString fallbackLocale() const { return fallback_; }

    // languageCode "ug", countryCode "CN" → locale "ug_CN". An empty language clears the locale.
    void setLocale(const QString& languageCode, const QString& countryCode);
    // Takes "zh_CN" (or "zh") apart and sets it.
    void setLocaleName(const QString& locale);
    QString languageCode() const { return language_; }
    QString countryCode() const { return country_; }
    // "ug_CN"; just the language when there is no country; empty when no locale is set.
    QString locale() const;

    // The text of key for the current locale:
    //  1. no locale set: the key itself;
    //  2. the table named after the locale has the key: its text;
    //  3. else a table whose name begins with the language and "_" has it: that text;
    //  4. else the fallback locale's table has it: that text;
    //  5. else the key itself.
    QString translate(const QString& key) const;

    // Runs fn after every locale change while ctx lives.
    QMetaObject::Connection onLocaleChanged(QObject* ctx, std::function<void()> fn);

  signals:
    void localeChanged(const QString& locale);

  private:
    Translations() = default;
    const Table* table(const QString& name) const;

    std::map<QString, Table> tables_;
    QString fallback_;
    QString language_;
    QString country_;
};

QString tr(const QString& key);
QString tr(const char* utf8Key);

}  // namespace kit
