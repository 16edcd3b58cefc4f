#include "plugins/media_player/medium_session.h"

#include <httplib.h>
#include <vlc/vlc.h>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

namespace {

constexpr int kMaxRedirects = 5;
// Per request: what the worker may read ahead of its reader.
constexpr size_t kBufferBytes = size_t(1) << 20;
// A reader waiting for bytes is woken once this many (or what it asked for, if less) are there,
// and a worker waiting for room once this much is free: not at each few kilobytes the socket
// gives, which under load cost a thread switch each.
constexpr size_t kWakeBytes = 64 * 1024;
// Idle connections kept per origin: a stream's chunk and its successor, a few segments.
constexpr size_t kIdlePerOrigin = 4;
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kReadTimeout = std::chrono::seconds(15);

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string userAgent() {
    // The agent libVLC's own http access sent, so media hosts see the requests they always saw.
    std::string version = libvlc_get_version();
    version = version.substr(0, version.find(' '));
    return "VLC/" + version + " LibVLC/" + version;
}

std::string originOf(const QUrl& url) {
    QString origin = url.scheme().toLower() + QStringLiteral("://");
    const QString host = url.host(QUrl::FullyEncoded);
    origin += host.contains(u':') ? u'[' + host + u']' : host;
    if (url.port() > 0) origin += u':' + QString::number(url.port());
    return origin.toStdString();
}

std::string targetOf(const QUrl& url) {
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (path.empty()) path = "/";
    if (url.hasQuery()) path += '?' + url.query(QUrl::FullyEncoded).toStdString();
    return path;
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The client's threads write to sockets a peer may have closed, or that a cancel shut down: the
// write fails with EPIPE there instead of raising SIGPIPE, which would end the program.
void holdBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

// One kept-alive connection to an origin. The worker that uses it is the only thread that
// touches the client; others only shut its socket down, through a duplicate of the descriptor
// that this object owns, so the number is never one the client closed and the system reused.
struct Connection {
    explicit Connection(const std::string& origin)
        : origin(origin), client(std::make_unique<httplib::Client>(origin)) {
        client->set_follow_location(false);  // ours to follow, by our rule
        client->set_decompress(false);       // byte offsets are offsets into the file
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(kConnectTimeout);
        client->set_read_timeout(kReadTimeout);
        client->set_keep_alive(true);
        client->set_socket_options([this](int socket) {
            std::lock_guard lock(mutex);
            if (wakeFd >= 0) ::close(wakeFd);
            wakeFd = -1;
            if (interrupted) {
                // Cancelled before the socket existed: the descriptor, still the client's, now
                // names no socket, so its connect fails at once instead of running its course.
                const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
                if (nothing >= 0) {
                    ::dup3(nothing, socket, O_CLOEXEC);
                    ::close(nothing);
                }
                return;
            }
            wakeFd = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        });
    }
    ~Connection() {
        client.reset();
        if (wakeFd >= 0) ::close(wakeFd);
    }
    // The worker, after a request: a socket the client closed (the host said close, or the
    // request failed) is closed for good, not held open by the duplicate.
    void settle() {
        if (client->is_socket_open()) return;
        std::lock_guard lock(mutex);
        if (wakeFd >= 0) ::close(wakeFd);
        wakeFd = -1;
    }
    // Any thread: a connect, handshake, read or write in progress returns at once.
    void interrupt() {
        std::lock_guard lock(mutex);
        interrupted = true;
        if (wakeFd >= 0) ::shutdown(wakeFd, SHUT_RDWR);
    }

    const std::string origin;
    std::unique_ptr<httplib::Client> client;
    std::mutex mutex;
    int wakeFd = -1;
    bool interrupted = false;
};

struct FetchState {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool headed = false;
    bool finished = false;
    bool complete = false;  // the whole body arrived
    ReplyHead head;
    std::string location;
    std::string setCookies;  // the reply's Set-Cookie values, one a line
    std::unique_ptr<char[]> ring;
    size_t first = 0;  // ring index of the oldest unread byte
    size_t count = 0;
    size_t wanted = 0;  // what the waiting reader waits for; 0 while it does not wait
    bool full = false;  // the worker waits for room
    uint64_t received = 0;
    Connection* connection = nullptr;  // while the worker uses one

    void cancel() {
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            cancelled = true;
            if (connection) connection->interrupt();
        }
        changed.notify_all();
    }
};

struct SessionState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    int refusedPort = 0;
    double pauseScale = 1.0;                 // under mutex
    std::chrono::milliseconds pausedFor{0};  // under mutex
    // The clock: real time since born over timeScale, plus the back-offs' time not waited.
    const std::chrono::steady_clock::time_point born = std::chrono::steady_clock::now();
    std::atomic<double> timeScale{1.0};
    std::chrono::milliseconds skipped{0};  // under mutex
    std::atomic<int> asking{0};
    std::atomic<bool> segmentGivenUp{false};
    std::atomic<uint64_t> received{0};    // body bytes from every request
    std::optional<PictureShape> picture;  // under mutex
    std::vector<FetchState*> running;
    std::map<std::string, std::vector<std::unique_ptr<Connection>>> idle;
    // Used only under mutex: the probe and the endpoint run on several threads.
    std::unique_ptr<QNetworkCookieJar> jar = std::make_unique<QNetworkCookieJar>();

    // The last owner may be the UI thread: a closing TLS connection still writes its farewell.
    ~SessionState() {
        if (idle.empty()) return;
        try {
            std::thread([idle = std::move(idle)]() mutable {
                holdBrokenPipes();
                idle.clear();
            }).detach();
        } catch (const std::system_error&) {
        }
    }

    std::unique_ptr<Connection> takeConnection(const std::string& origin) {
        std::lock_guard lock(mutex);
        auto found = idle.find(origin);
        if (found == idle.end() || found->second.empty()) return nullptr;
        std::unique_ptr<Connection> connection = std::move(found->second.back());
        found->second.pop_back();
        return connection;
    }
    // Returns the connection when it is not kept (it is then closed on the caller's thread).
    std::unique_ptr<Connection> keepConnection(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(mutex);
        auto& list = idle[connection->origin];
        if (list.size() >= kIdlePerOrigin) return connection;
        list.push_back(std::move(connection));
        return nullptr;
    }

    std::string cookiesFor(const QUrl& url) {
        std::lock_guard lock(mutex);
        std::string header;
        for (const QNetworkCookie& cookie : jar->cookiesForUrl(url)) {
            if (!header.empty()) header += "; ";
            header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly).toStdString();
        }
        return header;
    }
    void storeCookies(const QUrl& url, const std::string& lines) {
        if (lines.empty()) return;
        const QList<QNetworkCookie> cookies =
            QNetworkCookie::parseCookies(QByteArray::fromStdString(lines));
        std::lock_guard lock(mutex);
        jar->setCookiesFromUrl(cookies, url);
    }
};

namespace {

void runFetch(std::shared_ptr<SessionState> session, std::shared_ptr<FetchState> s, bool head,
              QUrl url, std::string range, std::string ifRange) {
    static const std::string agent = userAgent();
    holdBrokenPipes();
    FetchState* state = s.get();
    const std::string origin = originOf(url);
    std::unique_ptr<Connection> connection = session->takeConnection(origin);
    if (!connection) connection = std::make_unique<Connection>(origin);
    bool go = false;
    {
        std::lock_guard lock(state->mutex);
        if (!state->cancelled) {
            state->connection = connection.get();
            go = true;
        }
    }

    bool ok = false;
    if (go) {
        httplib::Headers headers{{"Accept-Encoding", "identity"}, {"User-Agent", agent}};
        if (!range.empty()) headers.emplace("Range", range);
        if (!range.empty() && !ifRange.empty()) headers.emplace("If-Range", ifRange);
        const std::string cookies = session->cookiesFor(url);
        if (!cookies.empty()) headers.emplace("Cookie", cookies);

        const auto onHead = [state, &url](const httplib::Response& reply) {
            {
                std::lock_guard lock(state->mutex);
                ReplyHead& h = state->head;
                h.status = reply.status;
                h.url = url;
                h.contentType = reply.get_header_value("Content-Type");
                h.contentLength = reply.get_header_value("Content-Length");
                h.contentRange = reply.get_header_value("Content-Range");
                h.acceptRanges = reply.get_header_value("Accept-Ranges");
                h.lastModified = reply.get_header_value("Last-Modified");
                h.etag = reply.get_header_value("ETag");
                h.contentEncoding = reply.get_header_value("Content-Encoding");
                state->location = reply.get_header_value("Location");
                for (size_t i = 0, n = reply.get_header_value_count("Set-Cookie"); i < n; ++i)
                    state->setCookies += reply.get_header_value("Set-Cookie", i) + "\n";
                state->headed = true;
            }
            state->changed.notify_all();
        };
        httplib::Result result{nullptr, httplib::Error::Unknown};
        const std::string target = targetOf(url);
        if (head) {
            result = connection->client->Head(target.c_str(), headers);
            if (result) onHead(result.value());
        } else {
            result = connection->client->Get(
                target, headers,
                [state, &onHead](const httplib::Response& reply) {
                    onHead(reply);
                    std::lock_guard lock(state->mutex);
                    // A redirect's or an error's body is not wanted.
                    if (reply.status / 100 == 2 && !state->cancelled)
                        state->ring = std::make_unique_for_overwrite<char[]>(kBufferBytes);
                    return state->ring != nullptr;
                },
                [state, &session](const char* data, size_t length) {
                    session->received.fetch_add(length, std::memory_order_relaxed);
                    std::unique_lock lock(state->mutex);
                    while (length > 0) {
                        if (state->count == kBufferBytes) {
                            state->full = true;
                            state->changed.wait(lock, [&] {
                                return state->cancelled || state->count < kBufferBytes;
                            });
                            state->full = false;
                        }
                        if (state->cancelled) return false;
                        const size_t end = (state->first + state->count) % kBufferBytes;
                        const size_t n =
                            std::min({length, kBufferBytes - state->count, kBufferBytes - end});
                        std::memcpy(state->ring.get() + end, data, n);
                        state->count += n;
                        state->received += n;
                        data += n;
                        length -= n;
                        if (state->wanted > 0 && state->count >= state->wanted)
                            state->changed.notify_all();
                    }
                    return true;
                });
        }
        ok = bool(result);
        connection->settle();
    }

    std::string setCookies;
    {
        std::lock_guard lock(state->mutex);
        setCookies = std::move(state->setCookies);
    }
    session->storeCookies(url, setCookies);
    bool reusable = false;
    {
        std::lock_guard lock(state->mutex);
        state->connection = nullptr;
        reusable =
            ok && state->headed && !state->cancelled && (head || state->head.status / 100 == 2);
    }
    // Kept before the reader hears the end, so the request it makes next finds the connection.
    if (reusable) connection = session->keepConnection(std::move(connection));
    connection.reset();
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->complete = ok && state->headed;
    }
    state->changed.notify_all();
    std::lock_guard lock(session->mutex);
    auto& running = session->running;
    running.erase(std::remove(running.begin(), running.end(), state), running.end());
}

}  // namespace

bool isAllowedHop(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool ReplyHead::ranged() const {
    if (status == 206) return true;
    unsigned long long first = 0, last = 0, length = 0;
    return status == 200 &&
           std::sscanf(contentRange.c_str(), "bytes %llu-%llu", &first, &last) == 2 &&
           first <= last && std::sscanf(contentLength.c_str(), "%llu", &length) == 1 &&
           length == last - first + 1;
}

uint64_t ReplyHead::bodyStart() const {
    if (!ranged()) return 0;
    unsigned long long start = 0;
    return std::sscanf(contentRange.c_str(), "bytes %llu-", &start) == 1 ? start : UINT64_MAX;
}

uint64_t ReplyHead::bodyEnd() const {
    unsigned long long first = 0, last = 0;
    if (ranged())
        return std::sscanf(contentRange.c_str(), "bytes %llu-%llu", &first, &last) == 2
                   ? last + 1
                   : UINT64_MAX;
    return std::sscanf(contentLength.c_str(), "%llu", &last) == 1 ? last : UINT64_MAX;
}

uint64_t ReplyHead::totalSize() const {
    unsigned long long a = 0, b = 0, total = 0;
    if (ranged())
        return std::sscanf(contentRange.c_str(), "bytes %llu-%llu/%llu", &a, &b, &total) == 3
                   ? total
                   : UINT64_MAX;
    return std::sscanf(contentLength.c_str(), "%llu", &total) == 1 ? total : UINT64_MAX;
}

// ---- the session ---------------------------------------------------------------------------

MediumSession::MediumSession() : state_(std::make_shared<SessionState>()) {}

MediumSession::~MediumSession() {
    stop();
}

void MediumSession::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        for (FetchState* fetch : state_->running) fetch->cancel();
    }
    state_->changed.notify_all();
}

void MediumSession::resume() {
    std::lock_guard lock(state_->mutex);
    state_->stopped = false;
}

bool MediumSession::stopped() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
}

void MediumSession::refuseLoopbackPort(int port) {
    std::lock_guard lock(state_->mutex);
    state_->refusedPort = port;
}

void MediumSession::setTimeScale(double scale) {
    state_->timeScale = scale > 0 ? scale : 1.0;
}

std::chrono::milliseconds MediumSession::clock() const {
    const auto real = std::chrono::steady_clock::now() - state_->born;
    const auto counted = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double, std::milli>(real) / state_->timeScale.load());
    std::lock_guard lock(state_->mutex);
    return counted + state_->skipped;
}

std::chrono::milliseconds MediumSession::realTime(std::chrono::milliseconds time) const {
    // Never shorter than asked: a wait on the clock has passed when it ends.
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::duration<double, std::milli>(time) * state_->timeScale.load());
}

bool MediumSession::pause(std::chrono::milliseconds time) {
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) return false;
    state_->pausedFor += time;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(time * state_->pauseScale);
    state_->skipped += time - waited;
    return !state_->changed.wait_for(lock, realTime(waited), [&] { return state_->stopped; });
}

int MediumSession::askingAgain() const {
    return state_->asking.load();
}

void MediumSession::countAsking(int delta) {
    state_->asking += delta;
}

void MediumSession::noteSegmentGivenUp() {
    // A request the stop failed is no host's failure: the play after it starts afresh.
    if (!stopped()) state_->segmentGivenUp.store(true);
}

bool MediumSession::segmentGivenUp() const {
    return state_->segmentGivenUp.load();
}

void MediumSession::forgetSegmentGivenUp() {
    state_->segmentGivenUp.store(false);
}

void MediumSession::setPauseScale(double scale) {
    std::lock_guard lock(state_->mutex);
    state_->pauseScale = std::max(0.0, scale);
}

std::chrono::milliseconds MediumSession::pausedFor() const {
    std::lock_guard lock(state_->mutex);
    return state_->pausedFor;
}

uint64_t MediumSession::receivedBytes() const {
    return state_->received.load(std::memory_order_relaxed);
}

void MediumSession::notePicture(const PictureShape& picture) {
    std::lock_guard lock(state_->mutex);
    state_->picture = picture;
}

std::optional<PictureShape> MediumSession::picture() const {
    std::lock_guard lock(state_->mutex);
    return state_->picture;
}

// ---- one request ---------------------------------------------------------------------------

Fetch::Fetch(std::shared_ptr<MediumSession> session, Method method, QUrl url, std::string range,
             std::string ifRange)
    : session_(std::move(session)),
      method_(method),
      url_(std::move(url)),
      range_(std::move(range)),
      ifRange_(std::move(ifRange)) {
    startHop();
}

Fetch::~Fetch() {
    cancel();
}

void Fetch::startHop() {
    state_ = std::make_shared<FetchState>();
    if (!isAllowedHop(url_)) {
        failed_ = true;
        return;
    }
    const std::shared_ptr<SessionState>& session = session_->state_;
    {
        std::lock_guard lock(session->mutex);
        if (session->stopped ||
            (session->refusedPort > 0 && isLoopback(url_) &&
             url_.port(url_.scheme().toLower() == QLatin1String("https") ? 443 : 80) ==
                 session->refusedPort)) {
            failed_ = true;
            return;
        }
        session->running.push_back(state_.get());
    }
    try {
        std::thread(runFetch, session, state_, method_ == Method::Head, url_, range_, ifRange_)
            .detach();
    } catch (const std::system_error&) {
        failed_ = true;
        std::lock_guard lock(session->mutex);
        auto& running = session->running;
        running.erase(std::remove(running.begin(), running.end(), state_.get()), running.end());
    }
}

bool Fetch::waitHead() {
    for (int hop = 0; !failed_; ++hop) {
        std::string location;
        {
            std::unique_lock lock(state_->mutex);
            // A redirect's worker has stored its cookies once it finished: the next hop sends them.
            if (!waitStalling(lock, [&] {
                    return state_->finished || state_->cancelled ||
                           (state_->headed && !isRedirect(state_->head.status));
                }))
                break;
            if (state_->cancelled || !state_->headed) break;
            head_ = state_->head;
            location = state_->location;
        }
        if (!isRedirect(head_.status)) return true;
        if (hop >= kMaxRedirects || location.empty()) break;
        url_ = url_.resolved(QUrl(QString::fromStdString(location), QUrl::StrictMode));
        state_->cancel();
        startHop();
    }
    failed_ = true;
    return false;
}

long long Fetch::read(char* out, size_t length) {
    if (failed_) return -1;
    std::unique_lock lock(state_->mutex);
    waitFor(lock, std::min(length, kWakeBytes));
    if (state_->cancelled) return -1;
    if (state_->count == 0) return state_->complete ? 0 : -1;
    // At most two runs: up to the ring's end, then from its start.
    const size_t n = std::min({length, state_->count, kBufferBytes - state_->first});
    if (out) std::memcpy(out, state_->ring.get() + state_->first, n);
    state_->first = (state_->first + n) % kBufferBytes;
    state_->count -= n;
    const bool room = state_->full && kBufferBytes - state_->count >= kWakeBytes;
    lock.unlock();
    if (room) state_->changed.notify_all();
    return (long long)n;
}

size_t Fetch::peek(char* out, size_t length) {
    if (failed_) return 0;
    length = std::min(length, kBufferBytes);
    std::unique_lock lock(state_->mutex);
    waitFor(lock, length);
    const size_t n = std::min(length, state_->count);
    for (size_t i = 0; i < n; ++i) out[i] = state_->ring[(state_->first + i) % kBufferBytes];
    return n;
}

void Fetch::waitFor(std::unique_lock<std::mutex>& lock, size_t bytes) {
    FetchState& s = *state_;
    const auto ready = [&] { return s.count >= bytes || s.finished || s.cancelled; };
    if (ready()) return;
    s.wanted = bytes;
    waitStalling(lock, ready);
    s.wanted = 0;
}

template <class Ready>
bool Fetch::waitStalling(std::unique_lock<std::mutex>& lock, Ready ready) {
    FetchState& s = *state_;
    if (stallLimit_.count() <= 0) {
        s.changed.wait(lock, ready);
        return true;
    }
    for (uint64_t seen = s.received; !s.changed.wait_for(lock, stallLimit_, ready);
         seen = s.received) {
        if (s.received != seen) continue;
        // Nothing came for the whole limit: the request is given up like one that broke off.
        lock.unlock();
        s.cancel();
        lock.lock();
        return false;
    }
    return true;
}

bool Fetch::finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

uint64_t Fetch::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

void Fetch::cancel() {
    state_->cancel();
}

}  // namespace media
