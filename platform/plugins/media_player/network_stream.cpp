#include "plugins/media_player/network_stream.h"

#include <httplib.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace media {

namespace {

constexpr int kMaxRedirects = 5;
// Per request: what the worker may read ahead of libVLC.
constexpr size_t kBufferBytes = size_t(1) << 20;
// A forward seek within this much of the running request reads on instead of asking again.
constexpr uint64_t kReadOnBytes = 256 * 1024;
// A body that breaks off (a host that dropped a connection held back during a pause) is asked
// for again from where it broke, this many times in a row.
constexpr int kResumes = 3;
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kReadTimeout = std::chrono::seconds(15);
// Enough of the body's start to tell a text from a container.
constexpr size_t kSniffBytes = 64;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Playlists and manifests by their declared type.
bool isTextType(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    type = type.substr(0, type.find(';'));
    for (const char* marker : {"mpegurl", "dash+xml", "vnd.ms-sstr", "scpls", "xspf", "smil",
                               "x-ms-asf-plugin", "x-ms-wax", "x-ms-wvx", "x-ms-asx"})
        if (type.find(marker) != std::string::npos) return true;
    return type.rfind("text/", 0) == 0;
}

std::string userAgent() {
    // The agent libVLC's own http access sent, so media hosts see the requests they always saw.
    std::string version = libvlc_get_version();
    version = version.substr(0, version.find(' '));
    return "VLC/" + version + " LibVLC/" + version;
}

}  // namespace

bool isAllowedHop(const QUrl& url, bool secureSoFar) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && !secureSoFar;
}

bool looksLikeText(const char* data, size_t size) {
    size_t i = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) i = 3;
    while (i < size && std::strchr(" \t\r\n", data[i]) && data[i] != '\0') ++i;
    if (i == size) return size > 0;
    if (std::strchr("#<[", data[i]) && data[i] != '\0') return true;
    // Containers carry binary fields (box sizes, sync bytes) within their first bytes; a text
    // has no control characters but line breaks and tabs.
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
        if (c == 0x7f) return false;
    }
    return true;
}

// ---- one request -------------------------------------------------------------------------------

// The state a request's worker thread shares with its reader. The worker holds its own
// reference, so a reader that gives up never waits for the network: a connect in progress
// cannot be interrupted, and the worker then ends on its own a little later.
struct FetchState {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool head = false;
    bool finished = false;
    bool complete = false;  // the whole body arrived
    int status = 0;
    std::string location, contentType, contentRange, contentLength;
    std::vector<char> ring = std::vector<char>(kBufferBytes);
    size_t first = 0;  // ring index of the oldest unread byte
    size_t count = 0;
    std::unique_ptr<httplib::Client> client;
};

class HttpFetch {
  public:
    HttpFetch(const QUrl& url, uint64_t offset, StreamGate& gate)
        : state_(std::make_shared<FetchState>()), gate_(gate) {
        QString origin = url.scheme().toLower() + QStringLiteral("://");
        const QString host = url.host(QUrl::FullyEncoded);
        origin += host.contains(u':') ? u'[' + host + u']' : host;
        if (url.port() > 0) origin += u':' + QString::number(url.port());
        state_->client = std::make_unique<httplib::Client>(origin.toStdString());
        httplib::Client& client = *state_->client;
        client.set_follow_location(false);  // ours to follow, by our rule
        client.set_decompress(false);       // byte offsets are offsets into the file
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(kConnectTimeout);
        client.set_read_timeout(kReadTimeout);
        client.set_keep_alive(false);
        if (!gate_.add(this)) {
            state_->finished = true;
            state_->cancelled = true;
            return;
        }
        registered_ = true;
        std::string path = url.path(QUrl::FullyEncoded).toStdString();
        if (path.empty()) path = "/";
        if (url.hasQuery()) path += '?' + url.query(QUrl::FullyEncoded).toStdString();
        std::thread(&HttpFetch::run, state_, std::move(path), offset).detach();
    }

    ~HttpFetch() {
        // Out of the gate first: after this no stop() reaches for this fetch.
        if (registered_) gate_.remove(this);
        cancel();
    }

    // Any thread.
    void cancel() {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled && state_->finished) return;
            state_->cancelled = true;
        }
        state_->changed.notify_all();
        // Shuts the socket down, so a worker blocked on it returns now.
        state_->client->stop();
    }

    // False when the request failed, or was cancelled, before its reply's head.
    bool waitHead() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock,
                             [&] { return state_->head || state_->finished || state_->cancelled; });
        return state_->head && !state_->cancelled;
    }
    int status() const { return state_->status; }
    const std::string& location() const { return state_->location; }
    const std::string& contentType() const { return state_->contentType; }

    // The offset of the body's first byte, and the medium's whole size when the reply told.
    uint64_t bodyStart() const {
        if (state_->status != 206) return 0;
        unsigned long long start = 0;
        return std::sscanf(state_->contentRange.c_str(), "bytes %llu-", &start) == 1 ? start
                                                                                     : UINT64_MAX;
    }
    uint64_t mediumSize() const {
        unsigned long long a = 0, b = 0, total = 0;
        if (state_->status == 206)
            return std::sscanf(state_->contentRange.c_str(), "bytes %llu-%llu/%llu", &a, &b,
                               &total) == 3
                       ? total
                       : UINT64_MAX;
        return std::sscanf(state_->contentLength.c_str(), "%llu", &total) == 1 ? total : UINT64_MAX;
    }

    // Waits for up to length bytes without taking them; fewer only at the body's end.
    size_t peek(char* out, size_t length) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(
            lock, [&] { return state_->count >= length || state_->finished || state_->cancelled; });
        const size_t n = std::min(length, state_->count);
        for (size_t i = 0; i < n; ++i)
            out[i] = state_->ring[(state_->first + i) % state_->ring.size()];
        return n;
    }

    // Bytes taken (copied to out unless it is null), 0 at the end of the body, -1 on failure.
    long long take(unsigned char* out, size_t length) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(
            lock, [&] { return state_->count > 0 || state_->finished || state_->cancelled; });
        if (state_->cancelled) return -1;
        if (state_->count == 0) return state_->complete ? 0 : -1;
        size_t n = std::min(length, state_->count);
        const size_t capacity = state_->ring.size();
        // At most two runs: up to the ring's end, then from its start.
        n = std::min(n, capacity - state_->first);
        if (out) std::memcpy(out, state_->ring.data() + state_->first, n);
        state_->first = (state_->first + n) % capacity;
        state_->count -= n;
        lock.unlock();
        state_->changed.notify_all();
        return (long long)n;
    }

  private:
    static void run(std::shared_ptr<FetchState> s, std::string path, uint64_t offset) {
        static const std::string agent = userAgent();
        const httplib::Headers headers{{"Range", "bytes=" + std::to_string(offset) + "-"},
                                       {"Accept-Encoding", "identity"},
                                       {"User-Agent", agent}};
        FetchState* state = s.get();
        const httplib::Result result = state->client->Get(
            path, headers,
            [state](const httplib::Response& reply) {
                {
                    std::lock_guard lock(state->mutex);
                    state->status = reply.status;
                    state->location = reply.get_header_value("Location");
                    state->contentType = reply.get_header_value("Content-Type");
                    state->contentRange = reply.get_header_value("Content-Range");
                    state->contentLength = reply.get_header_value("Content-Length");
                    state->head = true;
                }
                state->changed.notify_all();
                std::lock_guard lock(state->mutex);
                return !state->cancelled && (reply.status == 200 || reply.status == 206);
            },
            [state](const char* data, size_t length) {
                std::unique_lock lock(state->mutex);
                const size_t capacity = state->ring.size();
                while (length > 0) {
                    state->changed.wait(
                        lock, [&] { return state->cancelled || state->count < capacity; });
                    if (state->cancelled) return false;
                    const size_t end = (state->first + state->count) % capacity;
                    const size_t n = std::min({length, capacity - state->count, capacity - end});
                    std::memcpy(state->ring.data() + end, data, n);
                    state->count += n;
                    data += n;
                    length -= n;
                    state->changed.notify_all();
                }
                return true;
            });
        {
            std::lock_guard lock(state->mutex);
            state->finished = true;
            state->complete = bool(result) && (state->status == 200 || state->status == 206);
        }
        state->changed.notify_all();
    }

    std::shared_ptr<FetchState> state_;
    StreamGate& gate_;
    bool registered_ = false;
};

// ---- the gate ------------------------------------------------------------------------------

void StreamGate::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (HttpFetch* fetch : fetches_) fetch->cancel();
}

void StreamGate::resume() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
}

bool StreamGate::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool StreamGate::add(HttpFetch* fetch) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    fetches_.push_back(fetch);
    return true;
}

void StreamGate::remove(HttpFetch* fetch) {
    std::lock_guard lock(mutex_);
    fetches_.erase(std::remove(fetches_.begin(), fetches_.end(), fetch), fetches_.end());
}

// ---- the stream ----------------------------------------------------------------------------

NetworkStream::NetworkStream(QUrl url, std::shared_ptr<StreamGate> gate)
    : url_(std::move(url)), gate_(std::move(gate)) {}

NetworkStream::~NetworkStream() = default;

std::unique_ptr<HttpFetch> NetworkStream::request(uint64_t offset) {
    QUrl url = url_;
    bool secure = secure_;
    for (int hop = 0;; ++hop) {
        if (!isAllowedHop(url, secure)) return nullptr;
        secure = secure || url.scheme().toLower() == QLatin1String("https");
        auto fetch = std::make_unique<HttpFetch>(url, offset, *gate_);
        if (!fetch->waitHead()) return nullptr;
        const int status = fetch->status();
        if (isRedirect(status)) {
            if (hop >= kMaxRedirects || fetch->location().empty()) return nullptr;
            url = url.resolved(QUrl(QString::fromStdString(fetch->location()), QUrl::StrictMode));
            continue;
        }
        if (status != 200 && status != 206) return nullptr;
        const uint64_t start = fetch->bodyStart();
        if (start > offset) return nullptr;
        // Later requests (seeks) go straight to where the body came from, by the same rule.
        url_ = url;
        secure_ = secure;
        fetchedTo_ = start;
        return fetch;
    }
}

bool NetworkStream::open(uint64_t* size) {
    secure_ = url_.scheme().toLower() == QLatin1String("https");
    fetch_ = request(0);
    if (!fetch_ || isTextType(fetch_->contentType())) return false;
    char head[kSniffBytes];
    const size_t n = fetch_->peek(head, sizeof head);
    if (looksLikeText(head, n)) return false;
    size_ = fetch_->mediumSize();
    position_ = 0;
    *size = size_;
    return true;
}

int NetworkStream::seek(uint64_t offset) {
    if (gate_->stopped()) return -1;
    position_ = offset;
    retries_ = 0;
    return 0;
}

long long NetworkStream::read(unsigned char* buffer, size_t length) {
    if (gate_->stopped()) return -1;
    if (length == 0 || (size_ != UINT64_MAX && position_ >= size_)) return 0;
    for (;;) {
        if (!fetch_ || fetchedTo_ > position_ || position_ - fetchedTo_ > kReadOnBytes) {
            fetch_.reset();
            fetch_ = request(position_);
            if (!fetch_) return -1;
        }
        long long n = 1;
        while (n > 0 && fetchedTo_ < position_) {
            n = fetch_->take(nullptr,
                             size_t(std::min<uint64_t>(position_ - fetchedTo_, kBufferBytes)));
            if (n > 0) fetchedTo_ += uint64_t(n);
        }
        if (n > 0) n = fetch_->take(buffer, length);
        if (n > 0) {
            position_ += uint64_t(n);
            fetchedTo_ += uint64_t(n);
            retries_ = 0;
            return n;
        }
        if (n == 0) return 0;
        if (gate_->stopped() || ++retries_ > kResumes) return -1;
        fetch_.reset();
    }
}

}  // namespace media
