#pragma once
// The persistent key-value settings store: one JSON object in a file in the user's documents
// directory. A write is visible to every later read at once; the writes of one event-loop turn
// are saved together, atomically, on a thread of the store's own (the UI thread never waits for
// the disk), and pending writes are flushed when the application quits.
// `auth` is kept encrypted in the file (see the implementation); readers see the plain token.
//
// The file, in order of what can go wrong: a missing file starts an empty store; a file that is
// not a JSON object is set aside as "<name>.bad" and the store starts empty; a file that cannot be
// read keeps the store in memory only, so a passing fault never costs the user the file.

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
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
    QVariant value(const QString& key) const;  // invalid QVariant when absent
    // Typed reads: a key of another type counts as absent.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);  // text, bool or number
    void remove(const QString& key);

    // Writes pending changes now and returns once every save has reached its file (also done at
    // quit).
    void flush();
    // Returns once the saves already handed to the saving thread have reached the file; what is
    // still pending in this turn stays pending.
    void waitForSaves();

    // False when the file exists but could not be read: the store then lives in memory only and
    // never saves over that file.
    bool isPersistent() const;
    // The name of the settings file inside the documents directory.
    static QString defaultFileName();
    // Where the key that protects `auth` is kept (the user's config directory).
    static QString keyFilePath();

    ~SettingsStore() override;

  signals:
    void changed(const QString& key);

  private:
    SettingsStore();
    void scheduleSave();
    // Hands the pending changes to the saving thread without waiting for them.
    void handOver();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace services
