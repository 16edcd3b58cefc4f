#include "kit/http_client.h"

#include "kit/config.h"
#include "kit/time.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif
#include <coroutine>
#include <memory>

Q_LOGGING_CATEGORY(lcHttp, "velmor.http", QtInfoMsg)

namespace kit {

// --- Query maps and encoding -------------------------------------------------------------

QueryMap::QueryMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

void QueryMap::set(const QString& key, Value value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(key, std::move(value));
}

void QueryMap::remove(const QString& key) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

bool QueryMap::contains(const QString& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.first == key; });
}

QueryMap::Value QueryMap::value(const QString& key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return entry.second;
    }
    return std::nullopt;
}

json::Json QueryMap::toJson() const {
    json::Json out = json::Json::object();
    for (const auto& [key, value] : entries_) {
        out[key.toStdString()] = value ? json::Json(value->toStdString()) : json::Json(nullptr);
    }
    return out;
}

QByteArray formEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '*' || c == '-' || c == '.' || c == '_') {
            out.append(char(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray encodeQuery(const QueryMap& query) {
    QByteArray out;
    for (const auto& [key, value] : query.entries()) {
        if (!out.isEmpty()) out.append('&');
        out.append(formEncode(key));
        if (value && !value->isEmpty()) {
            out.append('=');
            out.append(formEncode(*value));
        }
    }
    return out;
}

// --- Headers and replies -----------------------------------------------------------------

QByteArray headerValue(const Headers& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

void setHeader(Headers& headers, const QByteArray& name, const QByteArray& value) {
    removeHeader(headers, name);
    headers.append({name, value});
}

void removeHeader(Headers& headers, const QByteArray& name) {
    headers.removeIf([&](const QPair<QByteArray, QByteArray>& h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

const json::Json* HttpReply::map() const {
    const auto* value = std::get_if<json::Json>(&body);
    return value && value->is_object() ? value : nullptr;
}

std::optional<qint64> HttpReply::code() const {
    const json::Json* m = map();
    if (!m) return std::nullopt;
    return json::integer(*m, "code").toOptional();
}

HttpError::HttpError(HttpReply reply)
    : std::runtime_error(
          reply.status
              ? QStringLiteral("HTTP %1 %2").arg(*reply.status).arg(reply.statusText).toStdString()
              : reply.statusText.toStdString()),
      reply_(std::move(reply)) {}

QNetworkAccessManager& networkManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Transfers have no overall limit: only the connect and reply-head limits apply.
        manager->setTransferTimeout(0);
    }
    return *manager;
}

// --- Address rules -----------------------------------------------------------------------

bool isAllowedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

const char* failureWords(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "no failure";
        case Failure::Refused:
            return "connection refused";
        case Failure::HostNotFound:
            return "host not found";
        case Failure::TimedOut:
            return "timed out";
        case Failure::Tls:
            return "secure connection failed";
        case Failure::Closed:
            return "connection closed";
        case Failure::TooManyRedirects:
            return "too many redirects";
        case Failure::Insecure:
            return "insecure address refused";
        case Failure::InvalidAddress:
            return "invalid address";
        case Failure::Network:
            return "network error";
        case Failure::Aborted:
            return "aborted";
    }
    return "network error";
}

Failure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return Failure::Refused;
        case QNetworkReply::HostNotFoundError:
            return Failure::HostNotFound;
        case QNetworkReply::TimeoutError:
            return Failure::TimedOut;
        case QNetworkReply::SslHandshakeFailedError:
            return Failure::Tls;
        case QNetworkReply::RemoteHostClosedError:
            return Failure::Closed;
        case QNetworkReply::TooManyRedirectsError:
            return Failure::TooManyRedirects;
        case QNetworkReply::InsecureRedirectError:
            return Failure::Insecure;
        case QNetworkReply::ProtocolUnknownError:
            return Failure::InvalidAddress;
        default:
            return Failure::Network;
    }
}

// Errors below 200 are the network layer's and the proxy's: no reply arrived (or it broke off).
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && int(error) < 200;
}

HttpReply failed(Failure failure, const QByteArray& method, const QUrl& url) {
    HttpReply reply;
    reply.failure = failure;
    reply.statusText = failureText(failure, method, url);
    return reply;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray newBoundary(const FormData& form) {
    for (;;) {
        QByteArray boundary = "velmor-form-";
        for (int i = 0; i < 4; ++i) {
            boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16)
                            .rightJustified(8, '0');
        }
        const bool clash = std::any_of(form.fields.begin(), form.fields.end(), [&](const auto& f) {
            return f.first.toUtf8().contains(boundary) || f.second.toUtf8().contains(boundary);
        });
        if (!clash) return boundary;
    }
}

QByteArray escapedFieldName(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

QByteArray multipartBody(const FormData& form, const QByteArray& boundary) {
    QByteArray out;
    for (const auto& [name, value] : form.fields) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + escapedFieldName(name) + "\"\r\n\r\n";
        out += value.toUtf8() + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

const QByteArray kJsonContentType = "application/json; charset=utf-8";

HttpReply replyFrom(QNetworkReply* reply, int status, const QByteArray& bytes) {
    HttpReply out;
    out.status = status;
    out.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (out.statusText.isEmpty()) out.statusText = QStringLiteral("HTTP %1").arg(status);
    for (const auto& pair : reply->rawHeaderPairs()) out.headers.append(pair);
    out.bodyText = QString::fromUtf8(bytes);
    if (!bytes.isEmpty()) {
        const bool jsonType =
            out.header("content-type").toLower().contains(QByteArrayLiteral("application/json"));
        json::Decoded decoded = jsonType ? json::decode(bytes) : json::Decoded{};
        if (jsonType && decoded) {
            out.body = std::move(decoded.value);
        } else {
            out.body = *out.bodyText;
        }
    }
    return out;
}

// The owner's end, seen by a request in flight: it aborts the hop on the network at once, and
// the request stops before any further hop.
struct Abort {
    bool requested = false;
    QPointer<QNetworkReply> hop;

    void request() {
        if (requested) return;
        requested = true;
        // Queued: aborting emits finished, which must not run inside the owner's own signal.
        if (hop) QMetaObject::invokeMethod(hop.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
};

// One exchange with the peer: no redirects, only the time limits.
struct Hop {
    std::optional<HttpReply> reply;  // set for an answer with a status
    Failure failure = Failure::None;
    QByteArray location;
};

// Resumes the exchange once: after the reply finished (through the event loop, as QCoro does),
// or at once when the reply is destroyed unfinished, as the shared manager's replies are when
// the application goes. A frame left waiting for a signal that can no longer come would stay
// suspended for good, and with it every caller waiting on it.
struct ReplyEnd {
    QNetworkReply* reply;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto done = std::make_shared<bool>(false);
        auto resumeOnce = [handle, done] {
            if (*done) return;
            *done = true;
            handle.resume();
        };
        QObject::connect(reply, &QNetworkReply::finished, reply, resumeOnce, Qt::QueuedConnection);
        QObject::connect(reply, &QObject::destroyed, resumeOnce);
    }
    void await_resume() const noexcept {}
};

QCoro::Task<Hop> exchange(HttpRequest request, std::optional<qint64> timeout,
                          std::shared_ptr<Abort> abort) {
    QNetworkRequest qRequest(request.url);
    qRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    // Nothing is carried from one request to the next: the service sees only what we send.
    qRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                          QNetworkRequest::AlwaysNetwork);
    qRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qRequest.setTransferTimeout(0);
    // Over HTTP/2 Qt keeps reading the socket whatever the reply's read buffer holds, so only
    // HTTP/1.1 lets the cap below bound what is held.
    qRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The cap bounds what a compressed body inflates to, exactly; Qt's own ratio guard would only
    // refuse some bodies under it, and under a bounded read buffer it stalls the reply.
    qRequest.setDecompressedSafetyCheckThreshold(-1);
#if QT_CONFIG(ssl)
    if (request.url.scheme().compare("https", Qt::CaseInsensitive) == 0) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        qRequest.setSslConfiguration(ssl);
    }
#endif
    for (const auto& [name, value] : request.headers) qRequest.setRawHeader(name, value);

    QNetworkAccessManager& manager = networkManager();
    QNetworkReply* raw = nullptr;
    if (request.method == "GET" && request.body.isEmpty()) {
        raw = manager.get(qRequest);
    } else if (request.method == "POST") {
        raw = manager.post(qRequest, request.body);
    } else {
        raw = manager.sendCustomRequest(qRequest, request.method, request.body);
    }
    // The reply goes with the exchange; deleteLater because the coroutine may resume inside
    // one of its signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        raw, [](QNetworkReply* r) { r->deleteLater(); });
    QPointer<QNetworkReply> watch(raw);
    abort->hop = raw;

    bool timedOut = false;
    Timer connectTimer;
    Timer headTimer;
    Timer stallTimer;
    connectTimer.setSingleShot(true);
    headTimer.setSingleShot(true);
    stallTimer.setSingleShot(true);
    auto expire = [&timedOut, watch] {
        timedOut = true;
        // Queued: aborting emits finished, which resumes this coroutine, which must not happen
        // inside the timer's own signal.
        if (watch)
            QMetaObject::invokeMethod(watch.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    if (timeout) {
        QObject::connect(&connectTimer, &Timer::timeout, raw, expire);
        QObject::connect(&headTimer, &Timer::timeout, raw, expire);
        QObject::connect(raw, &QNetworkReply::requestSent, &connectTimer, [&] {
            connectTimer.stop();
            if (!headTimer.isActive()) headTimer.start(*timeout);
        });
        connectTimer.start(*timeout);
    }
    // From the head on, every byte restarts the stall limit.
    QObject::connect(&stallTimer, &Timer::timeout, raw, expire);
    auto cameOn = [&] {
        connectTimer.stop();
        headTimer.stop();
        stallTimer.start(HttpClient::kStallMs);
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &stallTimer, cameOn);
    QObject::connect(raw, &QNetworkReply::readyRead, &stallTimer, cameOn);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &stallTimer, cameOn);

    // The body is taken into our own buffer as it comes, and Qt's is kept small, so that what
    // is held never goes far past the cap, whatever the framing (chunked, a Content-Length that
    // lies, a compressed body that inflates). A body past the cap ends the call as a dropped
    // connection would. The abort is queued (it emits finished, which must not run inside
    // these signals); once over the cap nothing more is read, so Qt stops reading as well.
    raw->setReadBufferSize(HttpClient::kReadBufferBytes);
    QObject scope;  // ends these connections with the exchange, whatever the reply does after
    QByteArray body;
    bool tooLarge = false;
    auto overCap = [&tooLarge, &body, watch] {
        tooLarge = true;
        body = QByteArray();
        if (watch)
            QMetaObject::invokeMethod(watch.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    auto take = [&tooLarge, &body, &overCap, raw] {
        if (tooLarge) return;
        if (body.size() + raw->bytesAvailable() > HttpClient::kMaxReplyBytes) {
            overCap();
            return;
        }
        body += raw->readAll();
    };
    QObject::connect(raw, &QNetworkReply::readyRead, &scope, take);
    // A body that does not decode (a broken compressed stream) is reported with the reply's
    // status still 200; with a bounded read buffer Qt then never finishes the reply, so it is
    // ended here, and the call fails instead of handing on the part that came.
    bool undecodable = false;
    QObject::connect(raw, &QNetworkReply::errorOccurred, &scope,
                     [&undecodable, raw, watch](QNetworkReply::NetworkError error) {
                         const QVariant status =
                             raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (isTransportError(error) || !status.isValid() || status.toInt() >= 400)
                             return;
                         undecodable = true;
                         if (watch)
                             QMetaObject::invokeMethod(watch.data(), &QNetworkReply::abort,
                                                       Qt::QueuedConnection);
                     });
    // A declared length past the cap needs no reading at all.
    QObject::connect(raw, &QNetworkReply::downloadProgress, &scope,
                     [&tooLarge, &overCap](qint64, qint64 total) {
                         if (!tooLarge && total > HttpClient::kMaxReplyBytes) overCap();
                     });

    co_await ReplyEnd{raw};
    connectTimer.stop();
    headTimer.stop();
    stallTimer.stop();

    Hop hop;
    if (abort->requested) {
        hop.failure = Failure::Aborted;
        if (!watch) (void)reply.release();
        co_return hop;
    }
    if (!watch) {
        // Its manager took it along (the application is going): nothing to read, nothing to free.
        (void)reply.release();
        hop.failure = Failure::Network;
        co_return hop;
    }
    const QNetworkReply::NetworkError error = raw->error();
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        hop.failure = Failure::Closed;
    } else if (timedOut) {
        hop.failure = Failure::TimedOut;
    } else if (undecodable) {
        hop.failure = Failure::Network;
    } else if (isTransportError(error) || !statusAttribute.isValid()) {
        hop.failure = error == QNetworkReply::NoError ? Failure::Network : failureOf(error);
    } else {
        const int status = statusAttribute.toInt();
        take();  // what arrived after the last readyRead
        if (tooLarge) {
            hop.failure = Failure::Closed;
            co_return hop;
        }
        hop.location = raw->rawHeader("Location");
        hop.reply = replyFrom(raw, status, body);
    }
    co_return hop;
}

QCoro::Task<HttpReply> respond(HttpRequest request, std::optional<qint64> timeout,
                               std::vector<HttpClient::ResponseHook> hooks) {
    HttpReply reply = co_await HttpClient::perform(std::move(request), timeout);
    for (const auto& hook : hooks) reply = hook(std::move(reply));
    co_return reply;
}

}  // namespace

QString failureText(Failure failure, const QByteArray& method, const QUrl& url) {
    const QString path = url.path(QUrl::FullyEncoded);
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(method), path.isEmpty() ? QStringLiteral("/") : path,
             QString::fromLatin1(failureWords(failure)));
}

// --- The client --------------------------------------------------------------------------

QUrl HttpClient::buildUrl(const QString& path, const std::optional<QueryMap>& query) const {
    QUrl url(baseUrl_ + path, QUrl::TolerantMode);
    if (query) {
        const QByteArray encoded = encodeQuery(*query);
        if (encoded.isEmpty()) {
            url.setQuery(QString());
        } else {
            url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
        }
    }
    return url;
}

QCoro::Task<HttpReply> HttpClient::get(const QString& path, const std::optional<QueryMap>& query,
                                       const Headers& headers) const {
    HttpRequest request;
    request.method = "GET";
    request.url = buildUrl(path, query);
    request.headers = headers;
    setHeader(request.headers, "content-type", kJsonContentType);
    return send(std::move(request));
}

QCoro::Task<HttpReply> HttpClient::post(const QString& path, const RequestBody& body,
                                        const std::optional<QueryMap>& query,
                                        const Headers& headers) const {
    HttpRequest request;
    request.method = "POST";
    request.url = buildUrl(path, query);
    request.headers = headers;
    if (const auto* value = std::get_if<json::Json>(&body)) {
        request.body = QByteArray::fromStdString(value->dump());
        setHeader(request.headers, "content-type", kJsonContentType);
    } else if (const auto* form = std::get_if<FormData>(&body)) {
        const QByteArray boundary = newBoundary(*form);
        request.body = multipartBody(*form, boundary);
        setHeader(request.headers, "content-type", "multipart/form-data; boundary=" + boundary);
    } else {
        setHeader(request.headers, "content-type", kJsonContentType);
    }
    return send(std::move(request));
}

QCoro::Task<HttpReply> HttpClient::send(HttpRequest request) const {
    for (const auto& hook : requestHooks_) hook(request);
    return respond(std::move(request), timeout_, responseHooks_);
}

namespace {
thread_local QObject* currentOwner = nullptr;

bool ownerGone(const QPointer<QObject>& owner) {
    if (!owner) return true;
    const auto* controller = qobject_cast<const Controller*>(owner.data());
    return controller && controller->isClosed();
}
}  // namespace

RequestOwner::RequestOwner(QObject* owner) : previous_(currentOwner) {
    currentOwner = owner;
}

RequestOwner::~RequestOwner() {
    currentOwner = previous_;
}

QObject* RequestOwner::current() {
    return currentOwner;
}

QCoro::Task<HttpReply> HttpClient::perform(HttpRequest request, std::optional<qint64> timeout) {
    auto abort = std::make_shared<Abort>();
    // Ends the watch with the request, whatever the owner does after.
    QObject watchScope;
    if (QObject* owner = RequestOwner::current()) {
        const QPointer<QObject> alive(owner);
        if (ownerGone(alive)) co_return failed(Failure::Aborted, request.method, request.url);
        QObject::connect(owner, &QObject::destroyed, &watchScope, [abort] { abort->request(); });
        if (auto* controller = qobject_cast<Controller*>(owner)) {
            QObject::connect(controller, &Controller::closing, &watchScope,
                             [abort] { abort->request(); });
        }
    }
    for (int redirects = 0;; ++redirects) {
        if (abort->requested) co_return failed(Failure::Aborted, request.method, request.url);
        if (!request.url.isValid() || request.url.host().isEmpty()) {
            co_return failed(Failure::InvalidAddress, request.method, request.url);
        }
        if (!isAllowedAddress(request.url)) {
            co_return failed(Failure::Insecure, request.method, request.url);
        }
        qCDebug(lcHttp).noquote() << request.method << config::redactedUrl(request.url);
        Hop hop = co_await exchange(request, timeout, abort);
        if (!hop.reply) {
            qCDebug(lcHttp).noquote() << request.method << config::redactedUrl(request.url)
                                      << "failed:" << failureWords(hop.failure);
            co_return failed(hop.failure, request.method, request.url);
        }
        const int status = *hop.reply->status;
        if (!isRedirect(status) || hop.location.isEmpty()) {
            qCDebug(lcHttp).noquote() << request.method << config::redactedUrl(request.url) << "->"
                                      << status << config::redactedBody(*hop.reply, 2048);
            co_return std::move(*hop.reply);
        }
        if (redirects == kMaxRedirects) {
            co_return failed(Failure::TooManyRedirects, request.method, request.url);
        }
        const QUrl next = request.url.resolved(QUrl::fromEncoded(hop.location, QUrl::TolerantMode));
        if (request.url.scheme().compare("https", Qt::CaseInsensitive) == 0 &&
            next.scheme().compare("https", Qt::CaseInsensitive) != 0) {
            co_return failed(Failure::Insecure, request.method, request.url);
        }
        // The fixed header identifies us to our own service only.
        if (!sameOrigin(request.url, next)) removeHeader(request.headers, "Authorization");
        if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.clear();
            removeHeader(request.headers, "content-length");
            if (headerValue(request.headers, "content-type").startsWith("multipart/")) {
                removeHeader(request.headers, "content-type");
            }
        }
        request.url = next;
    }
}

// --- The provider ------------------------------------------------------------------------

HttpClient& HttpProvider::httpClient() {
    if (!client_) client_ = std::make_unique<HttpClient>();
    return *client_;
}

QCoro::Task<HttpReply> HttpProvider::get(const QString& path,
                                         const std::optional<QueryMap>& query) {
    return httpClient().get(path, query);
}

QCoro::Task<HttpReply> HttpProvider::post(const QString& path, const RequestBody& body,
                                          const std::optional<QueryMap>& query) {
    return httpClient().post(path, body, query);
}

}  // namespace kit
