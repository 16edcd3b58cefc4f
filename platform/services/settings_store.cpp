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

struct SettingsStore::Impl {
    QString path;
    SettingsData data;  // `auth`, when it opened, held as the plain token
    bool persistent = true;
    bool savePending = false;
    bool dirty = false;
    bool quitHooked = false;
    std::unique_ptr<SecretBox> box;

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
    d->box = std::make_unique<SecretBox>(keyFilePath());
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
    QMetaObject::invokeMethod(this, &SettingsStore::flush, Qt::QueuedConnection);
}

void SettingsStore::flush() {
    d->savePending = false;
    if (!d->dirty || !d->persistent || d->path.isEmpty()) return;
    QDir().mkpath(QFileInfo(d->path).absolutePath());
    QSaveFile file(d->path);
    if (!file.open(QIODevice::WriteOnly)) {
        kit::print(QStringLiteral("settings: %1 cannot be written").arg(d->path));
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(d->data.serialise(*d->box));
    if (!file.commit()) {
        kit::print(QStringLiteral("settings: %1 cannot be written").arg(d->path));
        return;
    }
    d->dirty = false;
}

}  // namespace services
