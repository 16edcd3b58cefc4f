#pragma once
// The persistent key-value settings store: one JSON object in a file in the user's documents
// directory. A write is visible to every later read at once; the writes of one event-loop turn
// are saved together, atomically, and pending writes are flushed when the application quits.
// `auth` is kept encrypted in the file (see the implementation); readers see the plain token.

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace services {

class SettingsStore : public QObject {
    Q_OBJECT
public:
    // The default container, opened by init() at start-up.
    static SettingsStore& instance();

    // Opens (or creates) the file. Safe to call again with another path (tests).
    void init(const QString& filePath = {});
    QString filePath() const;

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;   // invalid QVariant when absent
    // Typed reads: a key of another type counts as absent.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);  // text, bool or number
    void remove(const QString& key);

    // Writes pending changes now (also done at quit).
    void flush();

signals:
    void changed(const QString& key);

private:
    SettingsStore();
    struct Impl;
    Impl* d;
};

}  // namespace services
