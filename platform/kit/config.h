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
// masked wherever it stands, as it is or percent-encoded (a reply may echo the request's
// address, query and token included, inside an ordinary text).
QByteArray redactedBody(const QByteArray& body);

// A secret value known by name (the settings store gives the stored login token as "auth");
// an empty value forgets it.
void setLogSecret(const QString& name, const QString& value);

}  // namespace kit::config
