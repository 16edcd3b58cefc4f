#pragma once
// The client's connection settings: the service origin, the fixed `Authorization` value and the
// signature salt. Each is a compiled-in placeholder (the values of the local content service)
// that the environment overrides; whoever builds a release supplies the real ones there.
//
// None of these values is ever printed or logged, and neither is the login token. Prints and the
// developer log show an address without its query (`redactedUrl`) and a reply body with its
// secret fields masked (`redactedBody`).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>

namespace kit {
struct HttpReply;
}

namespace kit::config {

// VELMOR_API_BASE, else "http://127.0.0.1:8765"; without a trailing slash.
QString apiOrigin();
// VELMOR_API_AUTHORIZATION, else the placeholder.
QString apiAuthorization();
// VELMOR_SIGN_SALT, else the placeholder.
QString signSalt();

// The WeChat QR-connect page: VELMOR_WECHAT_QRCONNECT when it is an https address, or http on a
// loopback host (a local stand-in), else WeChat's own open-platform page. No query, no fragment.
QUrl wechatQrConnect();
// The WeChat application id (VELMOR_WECHAT_APPID) and the fixed `state` text of the QR login
// (VELMOR_WECHAT_STATE); placeholders unless the deployment supplies them.
QString wechatAppId();
QString wechatState();

// scheme://host[:port]/path, without user information, query or fragment.
QString redactedUrl(const QUrl& url);
// A reply body fit for the developer log: in a JSON body the values of secret keys (the token,
// signatures, digests) are masked at any depth; a body that is not JSON is masked wherever it
// looks like such a key and its value. Then every secret value given to `setLogSecret` is
// masked wherever it stands, as it is, percent- or form-encoded or escaped as JSON (a reply may
// echo the request's address, query and token included, inside an ordinary text), and so are the
// `Authorization` value and the signature salt.
QByteArray redactedBody(const QByteArray& body);

// The same for a reply, from the body the reply already decoded when it is JSON: a large body is
// not read twice for the log. With a `limit`, the text is cut to that many bytes, and a body is
// masked only as far as that.
QByteArray redactedBody(const HttpReply& reply, qsizetype limit = -1);

// A secret value known by name (the settings store gives the stored login token as "auth" and
// the playback signature as "sign"; the login gives the typed SMS code while it runs); an empty
// value forgets it.
void setLogSecret(const QString& name, const QString& value);

// Keeps a secret known to the redaction while it lives, as `setLogSecret` under `name`.
class ScopedLogSecret {
  public:
    ScopedLogSecret(QString name, const QString& value) : name_(std::move(name)) {
        setLogSecret(name_, value);
    }
    ~ScopedLogSecret() { setLogSecret(name_, QString()); }
    ScopedLogSecret(const ScopedLogSecret&) = delete;
    ScopedLogSecret& operator=(const ScopedLogSecret&) = delete;

  private:
    QString name_;
};

}  // namespace kit::config
