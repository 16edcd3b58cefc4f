#pragma once
// The operating system's check of a program's code signature, before the program is started: the
// signature must verify against the system's trusted roots and the signer must be the expected
// publisher.

#include <QString>

namespace services::codesign {

enum class Result {
    Verified,        // signed, trusted, and by the expected publisher
    NotSigned,       // no signature at all
    Untrusted,       // a signature that does not verify (altered file, untrusted or revoked chain)
    WrongPublisher,  // a valid signature by someone else
    Unsupported,     // this system has no such check: nothing is ever verified here
};

QString resultName(Result result);

// The publisher the installer must be signed by: the setting VELMOR_INSTALLER_PUBLISHER, else the
// compiled-in name of ours.
QString expectedPublisher();

// Checks the file's signature and that the signer's name equals publisher exactly.
Result verify(const QString& filePath, const QString& publisher = expectedPublisher());

}  // namespace services::codesign
