/*
 * Decides whether a Windows program file carries a valid embedded signature by the expected
 * publisher. verify() first has WinVerifyTrust judge the signature and only then reads the
 * signer's name, since a name taken from an unverified signature proves nothing. The two steps
 * share no state beyond the path. On other systems verify() looks at neither argument and answers
 * Unsupported.
 */
#include "services/code_signature.h"

#include <QtGlobal>

#ifdef _WIN32
#include <softpub.h>
#include <wincrypt.h>
#include <windows.h>
#include <wintrust.h>
#include <QDir>
#include <vector>
#endif

namespace services::codesign {

namespace {
constexpr char kDefaultPublisher[] = "Velmor";

#ifdef _WIN32
// Whether WinVerifyTrust accepts the embedded signature, without fetching revocation lists.
LONG trustOf(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // The verify call leaves state data behind in this structure, and the close call below must
    // get the same structure to release it, whatever the outcome; the status to return is the one
    // from the first call.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status;
}

// The simple display name of the signer of the file's embedded signature; empty when unreadable.
QString signerName(const std::wstring& path) {
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(),
                          CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                          0, &encoding, &contentType, &formatType, &store, &message, nullptr)) {
        return {};
    }
    QString name;
    DWORD size = 0;
    // The first call only asks for the size; the second fills the buffer. Index 0 picks the first
    // signer.
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            // Issuer and serial number together identify the certificate, and they are the fields
            // CERT_FIND_SUBJECT_CERT compares. Both point into buffer, which must therefore
            // outlive the search.
            CERT_INFO wanted{};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT cert =
                CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                           CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (cert) {
                const DWORD chars =
                    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
                // The count includes the terminating null, so 1 means an empty name.
                if (chars > 1) {
                    std::vector<wchar_t> text(chars);
                    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, text.data(),
                                       chars);
                    name = QString::fromWCharArray(text.data());
                }
                CertFreeCertificateContext(cert);
            }
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return name;
}
#endif
}  // namespace

QString resultName(Result result) {
    switch (result) {
        case Result::Verified:
            return QStringLiteral("verified");
        case Result::NotSigned:
            return QStringLiteral("notSigned");
        case Result::Untrusted:
            return QStringLiteral("untrusted");
        case Result::WrongPublisher:
            return QStringLiteral("wrongPublisher");
        case Result::Unsupported:
            return QStringLiteral("unsupported");
    }
    return {};
}

QString expectedPublisher() {
    const QString configured = qEnvironmentVariable("VELMOR_INSTALLER_PUBLISHER");
    // A variable that is set but empty counts as unset.
    return configured.isEmpty() ? QString::fromLatin1(kDefaultPublisher) : configured;
}

Result verify(const QString& filePath, const QString& publisher) {
#ifdef _WIN32
    const std::wstring path = QDir::toNativeSeparators(filePath).toStdWString();
    const LONG trust = trustOf(path);
    // These codes also cover a file whose format no signature provider recognises, so such a file
    // counts as unsigned rather than untrusted.
    if (trust == TRUST_E_NOSIGNATURE || trust == TRUST_E_SUBJECT_FORM_UNKNOWN ||
        trust == TRUST_E_PROVIDER_UNKNOWN) {
        return Result::NotSigned;
    }
    if (trust != ERROR_SUCCESS) return Result::Untrusted;
    const QString signer = signerName(path);
    // The empty test matters when publisher is empty too: an unreadable signer would otherwise
    // compare equal and pass.
    if (signer.isEmpty() || signer != publisher) return Result::WrongPublisher;
    return Result::Verified;
#else
    Q_UNUSED(filePath);
    Q_UNUSED(publisher);
    return Result::Unsupported;
#endif
}

}  // namespace services::codesign
