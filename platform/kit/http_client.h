#pragma once
// The HTTP client of the kit and the provider base that owns one.
//
// Every operation answers with an HttpReply and never throws for the network's sake: a transport
// failure (no connection, a time-out, a refused certificate, a broken connection, a refused
// redirect) is a reply without status and without body whose status text says what failed.
//
// - Query maps keep their insertion order and are encoded as a form: A-Z a-z 0-9 and "*-._" as
//   they are, a blank as "+", every other UTF-8 byte as %XX in upper case; an entry without value
//   (none or "") is sent as its bare key. A given map replaces any query written into the path.
// - One QNetworkAccessManager serves every client of the run.
// - The connection must be made, and the reply's head must arrive after the request went out,
//   each within the client's time-out (kit timers, so the time scale applies). A body that
//   brings no byte for kStallMs ends the call as a time-out, whatever the client's time-out: the
//   timer restarts at every byte, so a long transfer that keeps coming is never cut. A reply
//   that stalls would otherwise hold its connection, and six of them every connection to the
//   host, for the rest of the run.
// - A request belongs to the owner that was current when it started (ownedBy, kit::guarded):
//   when that owner is destroyed, or closed if it is a controller, the request is aborted on
//   the network, not only left unheard.
// - Redirects are followed by hand, at most 5. A redirect to another origin loses the
//   `Authorization` header; a redirect from https to http is refused.
// - Only https addresses, or plain http to a loopback host, are ever contacted. TLS is verified.
// - Status and error texts are made from the failure's kind, the method and the address's path;
//   never from Qt's error strings, which quote the whole address and with it the login token.

#include "kit/json.h"
#include "kit/lifecycle.h"
#include "kit/request_owner.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;

namespace kit {

// A query map in insertion order. Setting a key that is already there keeps its place.
class QueryMap {
  public:
    using Value = std::optional<QString>;
    using Entry = std::pair<QString, Value>;

    QueryMap() = default;
    QueryMap(std::initializer_list<Entry> entries);

    void set(const QString& key, Value value);
    void set(const QString& key, const char* value) { set(key, Value(QString::fromUtf8(value))); }
    void set(const QString& key, qint64 value) { set(key, Value(QString::number(value))); }
    void remove(const QString& key);
    bool contains(const QString& key) const;
    Value value(const QString& key) const;  // none also when absent
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // {"key": "value" or null, ...} in order.
    json::Json toJson() const;
    bool operator==(const QueryMap&) const = default;

  private:
    std::vector<Entry> entries_;
};

// application/x-www-form-urlencoded encoding of one text (UTF-8).
QByteArray formEncode(const QString& text);
// "k=v&bare&k2=v2" in the map's order.
QByteArray encodeQuery(const QueryMap& query);

// A multipart/form-data body of text fields (RFC 7578), in order.
struct FormData {
    std::vector<std::pair<QString, QString>> fields;
};

// What a POST sends: nothing, a JSON value (a map for every operation of the service), or a form.
using RequestBody = std::variant<std::monostate, json::Json, FormData>;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Header helpers; names compare case-insensitively.
QByteArray headerValue(const Headers& headers, const QByteArray& name);
void setHeader(Headers& headers, const QByteArray& name, const QByteArray& value);
void removeHeader(Headers& headers, const QByteArray& name);

// A request as the hooks see it, just before it is sent.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    Headers headers;
    QByteArray body;
};

enum class Failure {
    None,     // a reply arrived
    Refused,  // connection refused
    HostNotFound,
    TimedOut,  // the connection or the reply's head came too late, or the body stalled
    Tls,       // the handshake failed or the certificate did not verify
    Closed,    // the peer closed the connection before the whole reply arrived
    TooManyRedirects,
    Insecure,  // an address that is neither https nor loopback http, or an https-to-http redirect
    InvalidAddress,
    Network,  // any other transport failure
    Aborted,  // its owner went before the reply was in
};

struct HttpReply {
    std::optional<int> status;        // none when no reply arrived
    QString statusText;               // the reason phrase, or the failure's description
    std::optional<QString> bodyText;  // none when no reply arrived
    // JSON when the content type says so and the text parses; else the text; none when empty.
    std::variant<std::monostate, json::Json, QString> body;
    Headers headers;
    Failure failure = Failure::None;

    // The 2xx test.
    bool isOk() const { return status && *status >= 200 && *status <= 299; }
    // The decoded body when it is a JSON object, else nullptr.
    const json::Json* map() const;
    // The envelope's `code` when it is an integer; a text such as "1" gives none.
    std::optional<qint64> code() const;
    bool hasCode(qint64 value) const { return code() == value; }
    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    // The raw body bytes (UTF-8 of bodyText).
    QByteArray bodyBytes() const { return bodyText ? bodyText->toUtf8() : QByteArray(); }
};

// The error of operations that end with an exception instead of a reply (the home feeds).
class HttpError : public std::runtime_error {
  public:
    explicit HttpError(HttpReply reply);
    const HttpReply& reply() const { return reply_; }

  private:
    HttpReply reply_;
};

// The manager every client shares; created at first use, on the UI thread.
QNetworkAccessManager& networkManager();

class HttpClient {
  public:
    using RequestHook = std::function<void(HttpRequest&)>;
    using ResponseHook = std::function<HttpReply(HttpReply)>;

    static constexpr int kMaxRedirects = 5;
    // How long a body may bring no byte at all.
    static constexpr qint64 kStallMs = 30'000;
    // No reply of the service comes near this; a larger body ends the call as a dropped
    // connection (Failure::Closed).
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;
    // What Qt may hold of a reply before we take it: the cap is checked at every take, so this
    // bounds how far past the cap the held bytes can go.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    void setBaseUrl(const QString& baseUrl) { baseUrl_ = baseUrl; }
    QString baseUrl() const { return baseUrl_; }
    // Connect and reply-head limit in ms; none (the default) waits as long as the peer does.
    void setTimeout(std::optional<qint64> ms) { timeout_ = ms; }
    std::optional<qint64> timeout() const { return timeout_; }
    void addRequestHook(RequestHook hook) { requestHooks_.push_back(std::move(hook)); }
    void addResponseHook(ResponseHook hook) { responseHooks_.push_back(std::move(hook)); }

    // Base address + path joined as text; a given map replaces the whole query.
    QUrl buildUrl(const QString& path, const std::optional<QueryMap>& query) const;

    // GET with `content-type` "application/json; charset=utf-8".
    QCoro::Task<HttpReply> get(const QString& path, const std::optional<QueryMap>& query = {},
                               const Headers& headers = {}) const;
    // A JSON body as UTF-8 JSON with the same content type; a form as multipart/form-data.
    QCoro::Task<HttpReply> post(const QString& path, const RequestBody& body,
                                const std::optional<QueryMap>& query = {},
                                const Headers& headers = {}) const;
    // Runs the request hooks, sends, then runs the response hooks. The coroutine keeps copies of
    // everything it needs, so the client may go away while a request is in flight.
    QCoro::Task<HttpReply> send(HttpRequest request) const;

    // Sends exactly this request (redirects and time-outs included), without any hook.
    static QCoro::Task<HttpReply> perform(HttpRequest request, std::optional<qint64> timeout);

  private:
    QString baseUrl_;
    std::optional<qint64> timeout_;
    std::vector<RequestHook> requestHooks_;
    std::vector<ResponseHook> responseHooks_;
};

// The kit's HTTP provider: a registered object that owns one client, created at its first use
// and kept for the provider's life.
class HttpProvider : public Controller {
    Q_OBJECT
  public:
    using Controller::Controller;
    HttpClient& httpClient();

    QCoro::Task<HttpReply> get(const QString& path, const std::optional<QueryMap>& query = {});
    QCoro::Task<HttpReply> post(const QString& path, const RequestBody& body,
                                const std::optional<QueryMap>& query = {});

  private:
    std::unique_ptr<HttpClient> client_;
};

// Whether a request to this address may be made at all: https, or http to a loopback host.
bool isAllowedAddress(const QUrl& url);

// The text of a failure: "<method> <path>: <what failed>".
QString failureText(Failure failure, const QByteArray& method, const QUrl& url);

}  // namespace kit
