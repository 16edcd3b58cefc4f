#include "kit/config.h"

#include "kit/http_client.h"
#include "kit/json.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <string>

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
    // Called for every key of a body: plain ASCII names are compared without building a text.
    constexpr std::size_t longest = 13;  // "authorization"
    const bool ascii = std::all_of(key.begin(), key.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return secretKeys().contains(QString::fromStdString(key).toLower());
    if (key.size() > longest) return false;
    char lower[longest];
    for (std::size_t i = 0; i < key.size(); ++i)
        lower[i] = (key[i] >= 'A' && key[i] <= 'Z') ? char(key[i] - 'A' + 'a') : key[i];
    return secretKeys().contains(QLatin1StringView(lower, qsizetype(key.size())));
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

// Every secret value the program holds, in each form a logged text may carry it: as it is,
// percent-encoded, form-encoded and escaped as a JSON text. The longest first, so that a secret
// that contains another is masked whole.
class KnownSecrets {
  public:
    KnownSecrets() {
        QStringList values = logSecrets().values();
        // The connection settings are secrets of their own, whether or not anyone registered them.
        values << apiAuthorization() << signSalt();
        for (const QString& value : std::as_const(values)) {
            if (value.isEmpty()) continue;
            const QByteArray raw = value.toUtf8();
            const std::string escaped = json::Json(raw.toStdString()).dump();
            for (const QByteArray& form :
                 {raw, QUrl::toPercentEncoding(value), formEncode(value),
                  QByteArray::fromStdString(escaped.substr(1, escaped.size() - 2))}) {
                if (!forms_.contains(form)) forms_ << form;
            }
        }
        std::sort(forms_.begin(), forms_.end(),
                  [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    }

    QByteArray masked(QByteArray text) const {
        for (const QByteArray& form : forms_) text.replace(form, "***");
        return text;
    }

  private:
    QList<QByteArray> forms_;
};

QByteArray maskKnownSecrets(QByteArray text) {
    return KnownSecrets().masked(std::move(text));
}

// Writes `value` as dump() does, with the values of secret keys masked, until `out` holds at
// least `limit` bytes. Each key and scalar is masked of the known secrets before it is written,
// so a cut anywhere leaves no part of one behind.
void writeMasked(const json::Json& value, const KnownSecrets& secrets, std::string& out,
                 std::size_t limit) {
    if (out.size() >= limit) return;
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
            if (!first) out += ',';
            first = false;
            out += secrets.masked(QByteArray::fromStdString(json::Json(it.key()).dump()))
                       .toStdString();
            out += ':';
            if (isSecretKey(it.key()) && !it.value().is_null()) {
                out += "\"***\"";
            } else {
                writeMasked(it.value(), secrets, out, limit);
            }
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
            if (!first) out += ',';
            first = false;
            writeMasked(*it, secrets, out, limit);
        }
        out += ']';
    } else {
        out += secrets.masked(QByteArray::fromStdString(value.dump())).toStdString();
    }
}

QByteArray redactedWhole(json::Json value) {
    maskSecrets(value);
    return maskKnownSecrets(QByteArray::fromStdString(value.dump()));
}

QByteArray redactedHead(const json::Json& value, qsizetype limit) {
    std::string out;
    writeMasked(value, KnownSecrets(), out, std::size_t(limit));
    return QByteArray::fromStdString(out).left(limit);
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
    if (decoded) return redactedWhole(std::move(decoded.value));
    // Not JSON (a form, a query-like text, a cut-off JSON body): mask key/value pairs by shape.
    static const QRegularExpression pair(
        R"re(("?(?:auth|token|access_token|sign|sign_status|md5appyz|authorization|password|secret)"?\s*[:=]\s*)("[^"]*"?|[^&\s,;}\]]*))re",
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(body);
    text.replace(pair, QStringLiteral("\\1***"));
    return maskKnownSecrets(text.toUtf8());
}

QByteArray redactedBody(const HttpReply& reply, qsizetype limit) {
    if (const auto* value = std::get_if<json::Json>(&reply.body))
        return limit < 0 ? redactedWhole(*value) : redactedHead(*value, limit);
    const QByteArray masked = redactedBody(reply.bodyBytes());
    return limit < 0 ? masked : masked.left(limit);
}

}  // namespace kit::config
