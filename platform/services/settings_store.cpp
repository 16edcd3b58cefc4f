#include "services/settings_store.h"

#include "services/paths.h"
#include "services/secret_box.h"

#include "kit/config.h"
#include "kit/json.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace services {

namespace {

using Json = kit::json::Json;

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

const char* const AuthKey = "auth";
// Binds the sealed token to its place: a sealed value moved under another key does not open.
const QByteArray AuthContext = QByteArrayLiteral("velmor.settings.auth.v1");

void consoleLine(const QString& line) {
    QTextStream(stdout) << line << '\n';
}

std::string keyOf(const QString& key) {
    return key.toStdString();
}

QString textOf(const Json& j) {
    return QString::fromStdString(j.get<std::string>());
}

std::optional<QByteArray> base64Field(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(it->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace

struct SettingsStore::Impl {
    QString path;
    Json data = Json::object();  // `auth`, when it opened, held as the plain token
    bool persistent = true;
    bool savePending = false;
    bool dirty = false;
    bool quitHooked = false;
    std::unique_ptr<SecretBox> box;

    void load();
    void publishAuth();
    QByteArray serialise();
    void unsealAuth();
};

void SettingsStore::Impl::unsealAuth() {
    const auto it = data.find(AuthKey);
    if (it == data.end() || !it->is_object()) return;
    const Json& sealed = *it;
    const auto v = sealed.find("v");
    const auto nonce = base64Field(sealed, "nonce");
    const auto ct = base64Field(sealed, "ct");
    if (v == sealed.end() || !v->is_number_integer() || v->get<int64_t>() != 1 || !nonce || !ct)
        return;
    const auto plain = box->open({*nonce, *ct}, AuthContext);
    // A value that does not open stays as it is in the file and reads as absent (an object is not
    // a text): the user is logged out, and nothing undecipherable is ever sent as a token.
    if (plain) *it = plain->toStdString();
}

// The developer log masks the token wherever a logged body repeats it.
void SettingsStore::Impl::publishAuth() {
    const auto it = data.find(AuthKey);
    kit::config::setLogSecret(QString::fromLatin1(AuthKey),
                              it != data.end() && it->is_string() ? textOf(*it) : QString());
}

void SettingsStore::Impl::load() {
    data = Json::object();
    persistent = true;
    dirty = false;

    removeStaleTemporaries(path);
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        persistent = false;
        consoleLine(QStringLiteral("settings: %1 cannot be read; settings are kept in memory only")
                        .arg(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        persistent = false;
        consoleLine(QStringLiteral("settings: %1 cannot be read; settings are kept in memory only")
                        .arg(path));
        return;
    }
    file.close();

    // The kit's decoder refuses what would be costly to hold or to write back: nesting deep
    // enough to overflow the stack when the value is copied or written, and objects of so many
    // keys that reading them takes seconds. Such a file is damaged like any other.
    kit::json::Decoded parsed = kit::json::decode(bytes);
    if (!parsed || !parsed.value.is_object()) {
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        if (!QFile::rename(path, bad)) {
            // Keep the unreadable file where it is rather than saving over it.
            persistent = false;
            consoleLine(QStringLiteral("settings: %1 is damaged and cannot be set aside; settings "
                                       "are kept in memory only")
                            .arg(path));
            return;
        }
        consoleLine(
            QStringLiteral("settings: %1 is damaged; moved to %2, starting with empty settings")
                .arg(path, bad));
        return;
    }
    data = std::move(parsed.value);
    unsealAuth();
}

QByteArray SettingsStore::Impl::serialise() {
    Json out = data;
    const auto it = out.find(AuthKey);
    if (it != out.end() && it->is_string()) {
        const auto sealed =
            box->seal(QByteArray::fromStdString(it->get<std::string>()), AuthContext);
        if (sealed) {
            *it = Json{{"v", 1},
                       {"nonce", sealed->nonce.toBase64().toStdString()},
                       {"ct", sealed->ciphertext.toBase64().toStdString()}};
        } else {
            // Without a key the token is not written at all: never in the clear.
            out.erase(it);
        }
    }
    return QByteArray::fromStdString(out.dump(2)) + '\n';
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
    d->publishAuth();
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
    const auto it = d->data.find(keyOf(key));
    if (it == d->data.end()) return {};
    const Json& j = *it;
    switch (j.type()) {
        case Json::value_t::string:
            return textOf(j);
        case Json::value_t::boolean:
            return j.get<bool>();
        case Json::value_t::number_integer:
            return QVariant::fromValue<qint64>(j.get<int64_t>());
        case Json::value_t::number_unsigned: {
            const auto u = j.get<uint64_t>();
            if (u <= uint64_t(std::numeric_limits<qint64>::max()))
                return QVariant::fromValue<qint64>(qint64(u));
            return QVariant::fromValue<quint64>(u);
        }
        case Json::value_t::number_float:
            return j.get<double>();
        default:
            return {};  // null, lists and objects are not values of this store
    }
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    const auto it = d->data.find(keyOf(key));
    if (it == d->data.end() || !it->is_string()) return std::nullopt;
    return textOf(*it);
}

std::optional<bool> SettingsStore::boolean(const QString& key) const {
    const auto it = d->data.find(keyOf(key));
    if (it == d->data.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<double> SettingsStore::number(const QString& key) const {
    const auto it = d->data.find(keyOf(key));
    if (it == d->data.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        remove(key);
        return;
    }
    Json j;
    switch (value.typeId()) {
        case QMetaType::Bool:
            j = value.toBool();
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
            j = int64_t(value.toLongLong());
            break;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            j = uint64_t(value.toULongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double x = value.toDouble();
            if (!std::isfinite(x)) {
                qWarning("settings: %s not stored: not a finite number", qPrintable(key));
                return;
            }
            j = x;
            break;
        }
        default:
            if (!value.canConvert<QString>()) {
                qWarning("settings: %s not stored: not a text, boolean or number", qPrintable(key));
                return;
            }
            j = value.toString().toStdString();
    }
    const std::string k = keyOf(key);
    const auto it = d->data.find(k);
    if (it != d->data.end() && *it == j && it->type() == j.type()) return;
    d->data[k] = std::move(j);
    if (k == AuthKey) d->publishAuth();
    scheduleSave();
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    if (d->data.erase(keyOf(key)) == 0) return;
    if (key == QLatin1String(AuthKey)) d->publishAuth();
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
        consoleLine(QStringLiteral("settings: %1 cannot be written").arg(d->path));
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(d->serialise());
    if (!file.commit()) {
        consoleLine(QStringLiteral("settings: %1 cannot be written").arg(d->path));
        return;
    }
    d->dirty = false;
}

}  // namespace services
