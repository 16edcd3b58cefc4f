// A settings file as the store reads it at start-up: decoded, every key read in every typed way,
// written as a save writes it (the token sealed with a test key) and read back: the reload holds
// the same values, the token included.

#include "services/secret_box.h"
#include "services/settings_data.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> keyDir;
std::unique_ptr<services::SecretBox> box;

void fail(const char* what, const QString& key) {
    std::fprintf(stderr, "reload differs (%s) at key %s\n", what, qPrintable(key));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    keyDir = std::make_unique<QTemporaryDir>();
    box = std::make_unique<services::SecretBox>(keyDir->filePath(QStringLiteral("settings.key")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!box) LLVMFuzzerInitialize(nullptr, nullptr);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<services::SettingsData> loaded =
        services::SettingsData::decode(bytes, *box);
    if (!loaded) return 0;

    QStringList keys;
    for (auto it = loaded->json().begin(); it != loaded->json().end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // A key that is not valid UTF-8 has no QString spelling: no reader can name it.
        if (key.toStdString() == it.key()) keys << key;
    }
    for (const QString& key : keys) {
        (void)loaded->contains(key);
        (void)loaded->value(key);
        (void)loaded->text(key);
        (void)loaded->boolean(key);
        (void)loaded->number(key);
    }

    const QByteArray saved = loaded->serialise(*box);
    const std::optional<services::SettingsData> reloaded =
        services::SettingsData::decode(saved, *box);
    if (!reloaded) {
        std::fprintf(stderr, "a save does not load:\n%s\n", saved.constData());
        std::abort();
    }
    for (const QString& key : keys) {
        if (loaded->value(key) != reloaded->value(key)) fail("value", key);
        if (loaded->text(key) != reloaded->text(key)) fail("text", key);
        if (loaded->boolean(key) != reloaded->boolean(key)) fail("boolean", key);
        if (loaded->number(key) != reloaded->number(key)) fail("number", key);
    }

    // Writing a value back and saving again changes nothing that was read.
    services::SettingsData copy = *reloaded;
    for (const QString& key : keys) copy.setValue(key, reloaded->value(key));
    const std::optional<services::SettingsData> again =
        services::SettingsData::decode(copy.serialise(*box), *box);
    if (!again) std::abort();
    for (const QString& key : keys)
        if (again->value(key) != reloaded->value(key)) fail("rewritten value", key);
    return 0;
}
