#include "services/secret_box.h"

#include "kit/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace services {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const auto* u8(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
auto* u8(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

QByteArray randomBytes(int n) {
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(u8(out), n) != 1) return {};
    return out;
}

}  // namespace

SecretBox::SecretBox(QString keyFile) : keyFile_(std::move(keyFile)) {}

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
        const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
        if (key.size() == KeySize) {
            key_ = key;
            return true;
        }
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
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toBase64() + '\n');
    if (!out.commit()) return false;
    key_ = key;
    return true;
}

std::optional<SecretBox::Sealed> SecretBox::seal(const QByteArray& plain,
                                                 const QByteArray& context) {
    if (!loadKey(true)) return std::nullopt;
    Sealed sealed;
    sealed.nonce = randomBytes(NonceSize);
    if (sealed.nonce.size() != NonceSize) return std::nullopt;

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    int len = 0;
    QByteArray out(plain.size() + TagSize, Qt::Uninitialized);
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u8(key_), u8(sealed.nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, u8(context), int(context.size())) != 1) {
        return std::nullopt;
    }
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), u8(out), &len, u8(plain), int(plain.size())) != 1)
        return std::nullopt;
    written = len;
    if (EVP_EncryptFinal_ex(ctx.get(), u8(out) + written, &len) != 1) return std::nullopt;
    written += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, u8(out) + written) != 1) {
        return std::nullopt;
    }
    out.resize(written + TagSize);
    sealed.ciphertext = out;
    return sealed;
}

std::optional<QByteArray> SecretBox::open(const Sealed& sealed, const QByteArray& context) {
    if (sealed.nonce.size() != NonceSize || sealed.ciphertext.size() < TagSize) return std::nullopt;
    if (!loadKey(false)) return std::nullopt;

    const int bodySize = int(sealed.ciphertext.size()) - TagSize;
    QByteArray tag = sealed.ciphertext.right(TagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    int len = 0;
    QByteArray out(bodySize + 1, Qt::Uninitialized);  // +1: never a null buffer for an empty text
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u8(key_), u8(sealed.nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, u8(context), int(context.size())) != 1) {
        return std::nullopt;
    }
    if (EVP_DecryptUpdate(ctx.get(), u8(out), &len, u8(sealed.ciphertext), bodySize) != 1) {
        return std::nullopt;
    }
    int written = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, u8(tag)) != 1)
        return std::nullopt;
    // The tag check: a wrong key or altered bytes fail here.
    if (EVP_DecryptFinal_ex(ctx.get(), u8(out) + written, &len) != 1) return std::nullopt;
    written += len;
    out.resize(written);
    return out;
}

}  // namespace services
