#pragma once
// Sealing of small secrets kept in the settings file: AES-256-GCM with a random per-user key that
// lives in its own 0600 file, apart from the data it protects, so a copied settings file alone
// does not give the secret away.

#include <QByteArray>
#include <QString>
#include <optional>

namespace services {

class SecretBox {
  public:
    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

    // keyFile: where the key is kept (made on the first seal when missing).
    explicit SecretBox(QString keyFile);

    struct Sealed {
        QByteArray nonce;
        QByteArray ciphertext;  // ciphertext followed by the tag
    };

    // Empty when no key can be had (the key file exists but cannot be read) or the cipher fails.
    std::optional<Sealed> seal(const QByteArray& plain, const QByteArray& context);
    // Empty when the key is missing or wrong, or the data was altered.
    std::optional<QByteArray> open(const Sealed& sealed, const QByteArray& context);

    QString keyFile() const { return keyFile_; }

  private:
    // create: make a key when the file does not exist yet (only sealing needs that).
    bool loadKey(bool create);

    QString keyFile_;
    QByteArray key_;
    bool unreadable_ = false;
};

}  // namespace services
