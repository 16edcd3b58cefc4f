#include "kit/config.h"

#include "kit/http_client.h"
#include "kit/json.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace kit::config {

namespace {

QString fromEnvironment(const char* name, const char* fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : QString::fromUtf8(value);
}

// Keys whose values are secrets wherever they appear in a body: the login token, the playback
// signature and its digest, and anything named like a credential.
const QSet<QString>& secretKeys() {
    static const QSet<QString> keys{"auth",          "token",       "access_token",
                                    "sign",          "sign_status", "md5appyz",
                                    "authorization", "password",    "secret"};
    return keys;
}

bool isSecretKey(const std::string& key) {
    return secretKeys().contains(QString::fromStdString(key).toLower());
}

void maskSecrets(json::Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(it.key()) && !it.value().is_null()) {
                it.value() = "***";
            } else {
                maskSecrets(it.value());
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) maskSecrets(element);
    }
}

QMap<QString, QString>& logSecrets() {
    static QMap<QString, QString> secrets;
    return secrets;
}

QByteArray maskKnownSecrets(QByteArray text) {
    for (const QString& value : std::as_const(logSecrets())) {
        const QByteArray raw = value.toUtf8();
        text.replace(raw, "***");
        const QByteArray encoded = QUrl::toPercentEncoding(value);
        if (encoded != raw) text.replace(encoded, "***");
        const QByteArray form = formEncode(value);
        if (form != raw && form != encoded) text.replace(form, "***");
    }
    return text;
}

}  // namespace

void setLogSecret(const QString& name, const QString& value) {
    if (value.isEmpty()) {
        logSecrets().remove(name);
    } else {
        logSecrets().insert(name, value);
    }
}

QString apiOrigin() {
    QString origin = fromEnvironment("VELMOR_API_BASE", "http://127.0.0.1:8765");
    while (origin.endsWith('/')) origin.chop(1);
    return origin;
}

QUrl wechatQrConnect() {
    static const QUrl fallback(QStringLiteral("https://open.weixin.qq.com/connect/qrconnect"));
    const QByteArray value = qgetenv("VELMOR_WECHAT_QRCONNECT");
    if (value.isEmpty()) return fallback;
    QUrl url(QString::fromUtf8(value), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !isAllowedAddress(url)) return fallback;
    url = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    return url;
}

QString wechatAppId() {
    return fromEnvironment("VELMOR_WECHAT_APPID", "wx0000000000000000");
}

QString wechatState() {
    return fromEnvironment("VELMOR_WECHAT_STATE", "velmor0state0placeholder0000");
}

QString apiAuthorization() {
    return fromEnvironment("VELMOR_API_AUTHORIZATION", "23869473");
}

QString signSalt() {
    return fromEnvironment("VELMOR_SIGN_SALT",
                           "x9c6ys21yzvxwi11vfb30zgj7w6gtmhaw3zwc2rp6q7x9hsjg0lgkhhht26ntv1ewhczxot"
                           "ty4qgbcc88od9vp8aoa8s1ytxvdkooqmnc0y7k");
}

QString redactedUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QByteArray redactedBody(const QByteArray& body) {
    json::Decoded decoded = json::decode(body);
    if (decoded) {
        maskSecrets(decoded.value);
        return maskKnownSecrets(QByteArray::fromStdString(decoded.value.dump()));
    }
    // Not JSON (a form, a query-like text, a cut-off JSON body): mask key/value pairs by shape.
    static const QRegularExpression pair(
        R"re(("?(?:auth|token|access_token|sign|sign_status|md5appyz|authorization|password|secret)"?\s*[:=]\s*)("[^"]*"?|[^&\s,;}\]]*))re",
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(body);
    text.replace(pair, QStringLiteral("\\1***"));
    return maskKnownSecrets(text.toUtf8());
}

}  // namespace kit::config
