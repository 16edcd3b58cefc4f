#include "services/settings_data.h"

#include <cmath>
#include <limits>

namespace services {

namespace {

using Json = kit::json::Json;

// Binds the sealed token to its place: a sealed value moved under another key does not open.
const QByteArray AuthContext = QByteArrayLiteral("velmor.settings.auth.v1");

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

std::optional<SettingsData> SettingsData::decode(const QByteArray& bytes, SecretBox& box) {
    // The kit's decoder refuses what would be costly to hold or to write back: nesting deep
    // enough to overflow the stack when the value is copied or written, and objects of so many
    // keys that reading them takes seconds. Such a file is damaged like any other.
    kit::json::Decoded parsed = kit::json::decode(bytes);
    if (!parsed || !parsed.value.is_object()) return std::nullopt;
    SettingsData out;
    out.data_ = std::move(parsed.value);
    out.unsealAuth(box);
    return out;
}

void SettingsData::unsealAuth(SecretBox& box) {
    const auto it = data_.find(AuthKey);
    if (it == data_.end() || !it->is_object()) return;
    const Json& sealed = *it;
    const auto v = sealed.find("v");
    const auto nonce = base64Field(sealed, "nonce");
    const auto ct = base64Field(sealed, "ct");
    if (v == sealed.end() || !v->is_number_integer() || v->get<int64_t>() != 1 || !nonce || !ct)
        return;
    const auto plain = box.open({*nonce, *ct}, AuthContext);
    // A value that does not open stays as it is in the file and reads as absent (an object is not
    // a text): the user is logged out, and nothing undecipherable is ever sent as a token.
    if (plain) *it = plain->toStdString();
}

QByteArray SettingsData::serialise(SecretBox& box) const {
    Json out = data_;
    const auto it = out.find(AuthKey);
    if (it != out.end() && it->is_string()) {
        const auto sealed =
            box.seal(QByteArray::fromStdString(it->get<std::string>()), AuthContext);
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

QVariant SettingsData::value(const QString& key) const {
    const auto it = data_.find(keyOf(key));
    if (it == data_.end()) return {};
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

std::optional<QString> SettingsData::text(const QString& key) const {
    const auto it = data_.find(keyOf(key));
    if (it == data_.end() || !it->is_string()) return std::nullopt;
    return textOf(*it);
}

std::optional<bool> SettingsData::boolean(const QString& key) const {
    const auto it = data_.find(keyOf(key));
    if (it == data_.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<double> SettingsData::number(const QString& key) const {
    const auto it = data_.find(keyOf(key));
    if (it == data_.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

SettingsData::Write SettingsData::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return remove(key) ? Write::Changed : Write::Unchanged;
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
                return Write::Refused;
            }
            j = x;
            break;
        }
        default:
            if (!value.canConvert<QString>()) {
                qWarning("settings: %s not stored: not a text, boolean or number", qPrintable(key));
                return Write::Refused;
            }
            j = value.toString().toStdString();
    }
    const std::string k = keyOf(key);
    const auto it = data_.find(k);
    if (it != data_.end() && *it == j && it->type() == j.type()) return Write::Unchanged;
    data_[k] = std::move(j);
    return Write::Changed;
}

bool SettingsData::remove(const QString& key) {
    return data_.erase(keyOf(key)) != 0;
}

}  // namespace services
