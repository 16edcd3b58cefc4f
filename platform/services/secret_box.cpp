/*
 * Encrypts and decrypts small byte strings with AES-256-GCM, using libcrypto functions bound at
 * run time and a key kept as base64 in a file. Sealing and opening first check that the library is
 * loaded, then fetch the key through loadKey(), which reads the file once and afterwards answers
 * from memory; only sealing may create a key. The context is authenticated but not stored, so
 * opening needs the same context as sealing. Failures come back as an empty optional.
 */
#include "services/secret_box.h"

#include "kit/console.h"
#include "kit/late_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace services {

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "velmor.services.secrets", QtWarningMsg)

// libcrypto is loaded at the first seal or open, not with the program (kit::LateLibrary): mapping
// and relocating it costs the start milliseconds, and a start without a stored login never needs
// it.
struct Crypto {
    // decltype takes only the type of the declared function, so these members do not make the
    // program link against libcrypto.
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) ctxCtrl = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&RAND_bytes) randBytes = nullptr;

    // One pointer is enough to test: crypto() hands out either the complete set or an empty
    // struct.
    bool loaded() const { return randBytes != nullptr; }
};

// Empty (not loaded) when the library or one of its functions is missing: nothing is sealed or
// opened then, and the login is not kept.
const Crypto& crypto() {
    // Runs once per process, so a failed load is not tried again until the next start.
    static const Crypto loaded = [] {
        kit::LateLibrary library(QStringLiteral("crypto"), 3);
        Crypto c;
        const bool complete = library.bind(c.ctxNew, "EVP_CIPHER_CTX_new") &&
                              library.bind(c.ctxFree, "EVP_CIPHER_CTX_free") &&
                              library.bind(c.ctxCtrl, "EVP_CIPHER_CTX_ctrl") &&
                              library.bind(c.aes256Gcm, "EVP_aes_256_gcm") &&
                              library.bind(c.encryptInit, "EVP_EncryptInit_ex") &&
                              library.bind(c.encryptUpdate, "EVP_EncryptUpdate") &&
                              library.bind(c.encryptFinal, "EVP_EncryptFinal_ex") &&
                              library.bind(c.decryptInit, "EVP_DecryptInit_ex") &&
                              library.bind(c.decryptUpdate, "EVP_DecryptUpdate") &&
                              library.bind(c.decryptFinal, "EVP_DecryptFinal_ex") &&
                              library.bind(c.randBytes, "RAND_bytes");
        if (!complete) {
            qCWarning(lcSecrets).noquote() << "no cipher library:" << library.errorString();
            return Crypto{};
        }
        return c;
    }();
    return loaded;
}

struct CipherCtxFree {
    // Runs only for a context that was really created, since unique_ptr skips null; the function
    // pointer is therefore bound by then.
    void operator()(EVP_CIPHER_CTX* ctx) const { crypto().ctxFree(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const auto* u8(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
auto* u8(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

// Empty when the generator fails, so callers compare the size before using the result. The library
// must be loaded, because the pointer is called unchecked.
QByteArray randomBytes(int n) {
    QByteArray out(n, Qt::Uninitialized);
    if (crypto().randBytes(u8(out), n) != 1) return {};
    return out;
}

}  // namespace

SecretBox::SecretBox(QString keyFile) : keyFile_(std::move(keyFile)) {}

// Gets the key from memory, then from the file, and finally, if create is set, makes a new one.
// Callers check crypto().loaded() first, since making a key draws random bytes.
bool SecretBox::loadKey(bool create) {
    if (key_.size() == KeySize) return true;
    if (unreadable_) return false;
    QFile file(keyFile_);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            // Never replace a key we could not read: it may still open every stored secret.
            unreadable_ = true;
            kit::print(
                QStringLiteral("settings: the key file cannot be read; the login is not kept"));
            return false;
        }
        // trimmed() drops the newline written after the base64 text. The decoded size decides
        // whether the key is usable.
        const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
        if (key.size() == KeySize) {
            key_ = key;
            return true;
        }
        // Opening leaves a damaged file as it is; only a seal goes on to replace it.
        if (!create) return false;
        // A damaged key opens nothing; a new one at least protects what is written from now on.
    } else if (!create) {
        return false;
    }

    const QByteArray key = randomBytes(KeySize);
    if (key.size() != KeySize) return false;
    QDir().mkpath(QFileInfo(keyFile_).absolutePath());
    QSaveFile out(keyFile_);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Set before the write, so the key bytes do not sit in a file with wider permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toBase64() + '\n');
    // commit() also fails if the write before it failed, and then the old file stays.
    if (!out.commit()) return false;
    // Taken over only after the commit, so nothing is sealed with a key that is not on disk.
    key_ = key;
    return true;
}

std::optional<SecretBox::Sealed> SecretBox::seal(const QByteArray& plain,
                                                 const QByteArray& context) {
    const Crypto& c = crypto();
    if (!c.loaded() || !loadKey(true)) return std::nullopt;
    Sealed sealed;
    // A fresh nonce for each seal: repeating one under the same key would break GCM's secrecy and
    // its tag.
    sealed.nonce = randomBytes(NonceSize);
    if (sealed.nonce.size() != NonceSize) return std::nullopt;

    CipherCtx ctx(c.ctxNew());
    if (!ctx) return std::nullopt;
    int len = 0;
    // GCM output is as long as its input, so 40 bytes of text need 40 + 16 = 56 with the tag.
    QByteArray out(plain.size() + TagSize, Qt::Uninitialized);
    // The order matters: choose the cipher, set the nonce length, then give key and nonce. The
    // update with a null output buffer feeds the context in as authenticated data, which must come
    // before the text.
    if (c.encryptInit(ctx.get(), c.aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
        c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        c.encryptInit(ctx.get(), nullptr, nullptr, u8(key_), u8(sealed.nonce)) != 1 ||
        c.encryptUpdate(ctx.get(), nullptr, &len, u8(context), int(context.size())) != 1) {
        return std::nullopt;
    }
    int written = 0;
    if (c.encryptUpdate(ctx.get(), u8(out), &len, u8(plain), int(plain.size())) != 1)
        return std::nullopt;
    written = len;
    if (c.encryptFinal(ctx.get(), u8(out) + written, &len) != 1) return std::nullopt;
    written += len;
    // The tag exists only after the final step; it goes right behind the ciphertext, where open()
    // looks for it.
    if (c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, u8(out) + written) != 1) {
        return std::nullopt;
    }
    out.resize(written + TagSize);
    sealed.ciphertext = out;
    return sealed;
}

std::optional<QByteArray> SecretBox::open(const Sealed& sealed, const QByteArray& context) {
    // A ciphertext of exactly 16 bytes is allowed: it is the tag of an empty text.
    if (sealed.nonce.size() != NonceSize || sealed.ciphertext.size() < TagSize) return std::nullopt;
    const Crypto& c = crypto();
    if (!c.loaded() || !loadKey(false)) return std::nullopt;

    // 56 sealed bytes split into a body of 56 - 16 = 40 and the tag from the right end.
    const int bodySize = int(sealed.ciphertext.size()) - TagSize;
    QByteArray tag = sealed.ciphertext.right(TagSize);
    CipherCtx ctx(c.ctxNew());
    if (!ctx) return std::nullopt;
    int len = 0;
    QByteArray out(bodySize + 1, Qt::Uninitialized);  // +1: never a null buffer for an empty text
    // Mirrors the setup in seal(); a different context is accepted here and shows up only in the
    // tag check.
    if (c.decryptInit(ctx.get(), c.aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
        c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        c.decryptInit(ctx.get(), nullptr, nullptr, u8(key_), u8(sealed.nonce)) != 1 ||
        c.decryptUpdate(ctx.get(), nullptr, &len, u8(context), int(context.size())) != 1) {
        return std::nullopt;
    }
    // The decrypted bytes are unverified at this point and must not leave the function before the
    // final step succeeds.
    if (c.decryptUpdate(ctx.get(), u8(out), &len, u8(sealed.ciphertext), bodySize) != 1) {
        return std::nullopt;
    }
    int written = len;
    // The expected tag has to be set before the final step, which compares against it.
    if (c.ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, u8(tag)) != 1) return std::nullopt;
    // The tag check: a wrong key or altered bytes fail here.
    if (c.decryptFinal(ctx.get(), u8(out) + written, &len) != 1) return std::nullopt;
    written += len;
    // Cuts off the spare byte, so an empty text comes back as an empty array, distinct from the
    // empty optional of a failure.
    out.resize(written);
    return out;
}

}  // namespace services
