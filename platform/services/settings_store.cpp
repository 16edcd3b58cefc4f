#include "services/settings_store.h"

#include "services/paths.h"
#include "services/secret_box.h"
#include "services/settings_data.h"

#include "kit/config.h"
#include "kit/console.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace services {

namespace {

// QSaveFile writes beside the file under "<name>.XXXXXX" and renames at commit; a save killed
// before that leaves the temporary behind. One that old is no save in progress.
constexpr qint64 StaleTemporaryAgeSeconds = 60;

void removeStaleTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QDir dir = info.absoluteDir();
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& entry :
         dir.entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QString suffix = entry.fileName().mid(prefix.size());
        const bool generated = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return c.isLetterOrNumber() && c.unicode() < 128;
        });
        if (!generated || entry.isSymLink()) continue;
        if (entry.lastModified().secsTo(now) < StaleTemporaryAgeSeconds) continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

const char* const AuthKey = SettingsData::AuthKey;
const char* const SignKey = "sign";

}  // namespace

namespace {

// One state of the store, to be written to its file.
struct Snapshot {
    QString path;
    SettingsData data;
    std::shared_ptr<SecretBox> box;
};

bool writeSnapshot(const Snapshot& s) {
    QDir().mkpath(QFileInfo(s.path).absolutePath());
    QSaveFile file(s.path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(s.data.serialise(*s.box));
    return file.commit();
}

// Saves run on a thread of their own: a commit waits for the disk to sync (the key file's too,
// at the first seal), which on a busy disk takes long enough to freeze the page. Saves keep
// their order and only the newest state waiting is written: a state that a later one replaced
// before its turn would be overwritten at once anyway.
class Saver {
  public:
    ~Saver() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void save(Snapshot s) {
        {
            std::lock_guard lock(mutex_);
            next_ = std::move(s);
            failed_ = false;
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

    // Until every save handed over has been written (or has failed).
    void drain() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !next_ && !busy_; });
    }

    // The last save failed and nothing newer has been handed over since.
    bool failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return next_ || stopping_; });
            if (!next_) return;
            Snapshot s = std::move(*next_);
            next_.reset();
            busy_ = true;
            lock.unlock();
            const bool ok = writeSnapshot(s);
            if (!ok) kit::print(QStringLiteral("settings: %1 cannot be written").arg(s.path));
            lock.lock();
            busy_ = false;
            // A newer state waiting is saved next and clears the failure if it is written.
            if (!next_) failed_ = !ok;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Snapshot> next_;
    bool busy_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

struct SettingsStore::Impl {
    QString path;
    SettingsData data;  // `auth`, when it opened, held as the plain token
    bool persistent = true;
    bool savePending = false;
    bool dirty = false;
    bool quitHooked = false;
    std::shared_ptr<SecretBox> box;
    Saver saver;

    void load();
    void publishSecret(const QString& key);
    void publishSecrets();
};

// The stored values that are secrets: the login token and the playback signature. The developer
// log and the prints mask them wherever a logged body repeats them.
namespace {
bool isSecretSetting(const QString& key) {
    return key == QLatin1String(AuthKey) || key == QLatin1String(SignKey);
}
}  // namespace

void SettingsStore::Impl::publishSecret(const QString& key) {
    kit::config::setLogSecret(key, data.text(key).value_or(QString()));
}

void SettingsStore::Impl::publishSecrets() {
    publishSecret(QString::fromLatin1(AuthKey));
    publishSecret(QString::fromLatin1(SignKey));
}

void SettingsStore::Impl::load() {
    data = SettingsData();
    persistent = true;
    dirty = false;

    removeStaleTemporaries(path);
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        persistent = false;
        kit::print(QStringLiteral("settings: %1 cannot be read; settings are kept in memory only")
                       .arg(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        persistent = false;
        kit::print(QStringLiteral("settings: %1 cannot be read; settings are kept in memory only")
                       .arg(path));
        return;
    }
    file.close();

    std::optional<SettingsData> parsed = SettingsData::decode(bytes, *box);
    if (!parsed) {
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        if (!QFile::rename(path, bad)) {
            // Keep the unreadable file where it is rather than saving over it.
            persistent = false;
            kit::print(QStringLiteral("settings: %1 is damaged and cannot be set aside; settings "
                                      "are kept in memory only")
                           .arg(path));
            return;
        }
        kit::print(
            QStringLiteral("settings: %1 is damaged; moved to %2, starting with empty settings")
                .arg(path, bad));
        return;
    }
    data = std::move(*parsed);
}

SettingsStore::SettingsStore() : d(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
    // The end of the process after the event loop (or without one): nothing pending is lost.
    flush();
}

SettingsStore& SettingsStore::instance() {
    static SettingsStore store;
    return store;
}

QString SettingsStore::defaultFileName() {
    return QStringLiteral("velmor_settings.json");
}

QString SettingsStore::keyFilePath() {
    return paths::configDir() + QStringLiteral("/settings.key");
}

void SettingsStore::init(const QString& filePath) {
    if (!d->path.isEmpty()) flush();
    d->path = filePath.isEmpty() ? paths::documentsDir() + QLatin1Char('/') + defaultFileName()
                                 : filePath;
    d->box = std::make_shared<SecretBox>(keyFilePath());
    d->savePending = false;
    d->load();
    d->publishSecrets();
}

QString SettingsStore::filePath() const {
    return d->path;
}

bool SettingsStore::isPersistent() const {
    return d->persistent;
}

bool SettingsStore::contains(const QString& key) const {
    return value(key).isValid();
}

QVariant SettingsStore::value(const QString& key) const {
    return d->data.value(key);
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    return d->data.text(key);
}

std::optional<bool> SettingsStore::boolean(const QString& key) const {
    return d->data.boolean(key);
}

std::optional<double> SettingsStore::number(const QString& key) const {
    return d->data.number(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    if (d->data.setValue(key, value) != SettingsData::Write::Changed) return;
    if (isSecretSetting(key)) d->publishSecret(key);
    scheduleSave();
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    if (!d->data.remove(key)) return;
    if (isSecretSetting(key)) d->publishSecret(key);
    scheduleSave();
    emit changed(key);
}

void SettingsStore::scheduleSave() {
    d->dirty = true;
    if (!d->persistent) return;
    auto* app = QCoreApplication::instance();
    if (!app) return;  // flushed by the destructor
    if (!d->quitHooked) {
        d->quitHooked = true;
        connect(app, &QCoreApplication::aboutToQuit, this, &SettingsStore::flush);
        connect(app, &QObject::destroyed, this, [this] { d->quitHooked = false; });
    }
    if (d->savePending) return;
    d->savePending = true;
    // Every write of this event-loop turn lands in one save.
    QMetaObject::invokeMethod(this, &SettingsStore::handOver, Qt::QueuedConnection);
}

void SettingsStore::handOver() {
    d->savePending = false;
    // A failed save is tried again with the next one.
    if ((!d->dirty && !d->saver.failed()) || !d->persistent || d->path.isEmpty()) return;
    d->saver.save(Snapshot{d->path, d->data, d->box});
    d->dirty = false;
}

void SettingsStore::flush() {
    handOver();
    d->saver.drain();
}

void SettingsStore::waitForSaves() {
    d->saver.drain();
}

}  // namespace services
