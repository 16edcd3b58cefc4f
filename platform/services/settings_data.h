#pragma once
// The settings store's contents without the file: decoding a file's bytes, the typed reads, the
// writes' conversion and the bytes a save writes. `auth` is sealed in the bytes and held open in
// memory (see SecretBox); the store adds the file, the saving and the notifications.

#include "services/secret_box.h"

#include "kit/json.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace services {

class SettingsData {
  public:
    static constexpr const char* AuthKey = "auth";

    // The contents of a settings file, or nothing when it is damaged: not JSON, not an object, or
    // refused by the kit's decoder (nesting too deep to copy or write safely, too many keys). A
    // sealed `auth` that opens with box is held as its plain text; one that does not stays as it
    // was and reads as absent.
    static std::optional<SettingsData> decode(const QByteArray& bytes, SecretBox& box);
    // What a save writes: `auth` sealed with box, or left out when it cannot be sealed.
    QByteArray serialise(SecretBox& box) const;

    bool contains(const QString& key) const { return value(key).isValid(); }
    QVariant value(const QString& key) const;  // invalid when absent or not a value
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;

    enum class Write { Unchanged, Changed, Refused };
    // A text, bool or number; an invalid or null value removes the key.
    Write setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);  // false when the key was absent

    const kit::json::Json& json() const { return data_; }

  private:
    void unsealAuth(SecretBox& box);

    kit::json::Json data_ = kit::json::Json::object();
};

}  // namespace services
