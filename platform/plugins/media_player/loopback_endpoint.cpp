#include "plugins/media_player/loopback_endpoint.h"

#include "plugins/media_player/endpoint_server.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/network_stream.h"

#include <QRandomGenerator>

#include <array>
#include <mutex>
#include <unordered_map>

namespace media {

// A progressive medium's body and the readers that serve it, one to a request.
struct ProgressiveBody {
    ProgressiveBody(std::unique_ptr<NetworkStream> opened, MediaKind k)
        : kind(k), pattern(opened->another()) {
        idle.push_back(std::move(opened));
    }
    const MediaKind kind;
    std::mutex mutex;
    const std::unique_ptr<NetworkStream> pattern;      // never read: what new readers are made from
    std::vector<std::unique_ptr<NetworkStream>> idle;  // under mutex
    bool openedJudged = true;  // the opened reader's first bytes are the ones judged, under mutex
};

struct EndpointMedium {
    EndpointMedium(int port, std::string token, std::shared_ptr<MediumSession> s)
        : session(std::move(s)), map(port, std::move(token)) {}
    std::shared_ptr<MediumSession> session;
    std::mutex mutex;  // the map grows as the manifests name new origins
    OriginMap map;
    std::unique_ptr<ProgressiveBody> body;  // a progressive medium's, set before it is found
};

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

std::string newToken() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::string token;
    for (quint32 w : words) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", w);
        token += part;
    }
    return token;
}

// Bytes that are, or hide, a playlist or manifest no rewriting saw: a segment carries none.
bool hidesAText(std::string_view head) {
    for (std::string_view bom : {std::string_view("\xFE\xFF"), std::string_view("\xFF\xFE"),
                                 std::string_view("\0\0\xFE\xFF", 4)})
        if (head.substr(0, bom.size()) == bom) return true;
    for (std::string_view marker : {"#EXTM3U", "<MPD", "ffconcat", "<?xml", "[playlist]"})
        if (head.find(marker) != std::string_view::npos) return true;
    return false;
}

void copyHeader(http::Response& res, const char* name, const std::string& value) {
    if (!value.empty()) res.set_header(name, value);
}

// The path of a progressive medium's address: no name of the host's, so that nothing of
// libVLC's judges the body by an extension.
constexpr std::string_view kBodyPath = "/medium";
// Readers kept for the next request: libVLC asks one range at a time, and a seek's request may
// come while the last one is still ending.
constexpr size_t kIdleReaders = 2;

// A Range header's single range "bytes=A-" or "bytes=A-B": [first, last + 1); nullopt for any
// other form.
std::optional<std::pair<uint64_t, uint64_t>> parseRange(const std::string& value) {
    unsigned long long first = 0, last = 0;
    char tail = 0;
    if (std::sscanf(value.c_str(), "bytes=%llu-%llu%c", &first, &last, &tail) == 2)
        return last >= first && last < UINT64_MAX
                   ? std::optional(std::pair<uint64_t, uint64_t>(first, last + 1))
                   : std::nullopt;
    int consumed = 0;
    if (std::sscanf(value.c_str(), "bytes=%llu-%n", &first, &consumed) == 1 &&
        size_t(consumed) == value.size())
        return std::pair<uint64_t, uint64_t>(first, UINT64_MAX);
    return std::nullopt;
}

// A reader of a progressive body held by one request, back among the idle ones when the request
// ends: the session's kept-alive connection it holds serves the next.
class Lease {
  public:
    Lease(std::shared_ptr<EndpointMedium> medium, std::unique_ptr<NetworkStream> reader)
        : medium_(std::move(medium)), reader_(std::move(reader)) {}
    ~Lease() {
        ProgressiveBody& body = *medium_->body;
        std::lock_guard lock(body.mutex);
        if (body.idle.size() < kIdleReaders && !medium_->session->stopped())
            body.idle.push_back(std::move(reader_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    NetworkStream& reader() { return *reader_; }

  private:
    std::shared_ptr<EndpointMedium> medium_;
    std::unique_ptr<NetworkStream> reader_;
};

// Serves a progressive medium's body, whole or the one range asked.
void serveBody(const http::Request& req, http::Response& res,
               const std::shared_ptr<EndpointMedium>& medium, const EndpointTarget& target) {
    ProgressiveBody& body = *medium->body;
    if (target.origin != 0 || target.pathAndQuery != kBodyPath) {
        res.status = 404;
        return;
    }
    const uint64_t size = body.pattern->size();  // UINT64_MAX when the host keeps it to itself
    uint64_t first = 0, end = size;
    const bool ranged = req.has_header("Range");
    if (ranged) {
        const auto range = parseRange(req.get_header_value("Range"));
        if (!range || size == UINT64_MAX || range->first >= size) {
            res.status = 416;
            if (size != UINT64_MAX)
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        first = range->first;
        end = std::min(range->second, size);
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + '-' +
                                            std::to_string(end - 1) + '/' + std::to_string(size));
    } else {
        res.status = 200;
    }
    if (size != UINT64_MAX) res.set_header("Accept-Ranges", "bytes");
    static constexpr const char* kType = "application/octet-stream";
    if (req.method == "HEAD") {
        if (end != UINT64_MAX)
            res.set_content_provider(size_t(end - first), kType,
                                     [](size_t, size_t, http::DataSink&) { return false; });
        return;
    }
    std::unique_ptr<NetworkStream> reader;
    bool judged = false;
    {
        std::lock_guard lock(body.mutex);
        if (!body.idle.empty()) {
            reader = std::move(body.idle.back());
            body.idle.pop_back();
            judged = std::exchange(body.openedJudged, false);
        }
    }
    if (!reader) reader = body.pattern->another();
    // libVLC opens a medium from its start, and judges it there: what the host answers now must
    // be what the demux module was chosen for.
    if (first == 0 && !judged && sniffBody(*reader) != body.kind) {
        res.status = 502;
        return;
    }
    if (reader->seek(first) != 0) {
        res.status = 502;
        return;
    }
    auto lease = std::make_shared<Lease>(medium, std::move(reader));
    auto provide = [lease, at = first, end](http::DataSink& sink) mutable {
        unsigned char chunk[kChunkBytes];
        const long long n =
            lease->reader().read(chunk, size_t(std::min<uint64_t>(sizeof chunk, end - at)));
        // A body cut short is no whole answer: the connection is closed, not ended.
        if (n < 0 || (n == 0 && end != UINT64_MAX)) return false;
        if (n == 0) {
            sink.done();
            return true;
        }
        at += uint64_t(n);
        return sink.write(reinterpret_cast<const char*>(chunk), size_t(n));
    };
    if (end != UINT64_MAX)
        res.set_content_provider(
            size_t(end - first), kType,
            [provide](size_t, size_t, http::DataSink& sink) mutable { return provide(sink); });
    else
        res.set_content_provider(
            kType, [provide](size_t, http::DataSink& sink) mutable { return provide(sink); });
}

}  // namespace

struct LoopbackEndpoint::Server {
    http::Server transport;
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<EndpointMedium>> media;

    std::shared_ptr<EndpointMedium> find(const std::string& token) {
        std::lock_guard lock(mutex);
        const auto found = media.find(token);
        return found == media.end() ? nullptr : found->second;
    }

    void answer(const http::Request& req, http::Response& res, int port) {
        const auto target = parseEndpointTarget(req.target);
        const std::shared_ptr<EndpointMedium> medium = target ? find(target->token) : nullptr;
        if (!medium) {
            res.status = 404;
            return;
        }
        if (medium->body) {
            serveBody(req, res, medium, *target);
            return;
        }
        QUrl upstream;
        {
            std::lock_guard lock(medium->mutex);
            upstream = medium->map.upstream(target->origin, target->pathAndQuery);
        }
        if (!upstream.isValid() || isLoopbackPort(upstream, port)) {
            res.status = 404;
            return;
        }
        const bool head = req.method == "HEAD";
        auto fetch = std::make_shared<Fetch>(medium->session,
                                             head ? Fetch::Method::Head : Fetch::Method::Get,
                                             upstream, req.get_header_value("Range"));
        // Redirects were followed by our rule: whatever is left is no answer to pass on.
        if (!fetch->waitHead() || (fetch->head().status >= 300 && fetch->head().status < 400)) {
            res.status = 502;
            return;
        }
        const ReplyHead& reply = fetch->head();
        res.status = reply.status;
        if (reply.status < 200 || reply.status >= 300) return;
        copyHeader(res, "Accept-Ranges", reply.acceptRanges);
        copyHeader(res, "Last-Modified", reply.lastModified);
        copyHeader(res, "ETag", reply.etag);

        std::array<char, kSniffBytes> first{};
        const size_t seen = head ? 0 : fetch->peek(first.data(), first.size());
        const std::string_view sniffed(first.data(), seen);
        const MediaKind kind = head ? MediaKind::Refused : sniffMedium(sniffed);
        if (kind == MediaKind::Hls || kind == MediaKind::Dash) {
            QByteArray text;
            char chunk[16 * 1024];
            for (long long n; (n = fetch->read(chunk, sizeof chunk)) > 0;) {
                text.append(chunk, qsizetype(n));
                if (size_t(text.size()) > kMaxManifestBytes) break;
            }
            std::optional<QByteArray> rewritten;
            {
                std::lock_guard lock(medium->mutex);
                rewritten = kind == MediaKind::Hls ? rewriteHls(text, reply.url, medium->map)
                                                   : rewriteDash(text, reply.url, medium->map);
            }
            if (!rewritten) {
                res.status = 502;
                return;
            }
            res.status = 200;
            res.set_content(rewritten->toStdString(), kind == MediaKind::Hls
                                                          ? "application/vnd.apple.mpegurl"
                                                          : "application/dash+xml");
            return;
        }
        if (hidesAText(sniffed)) {
            res.status = 502;
            return;
        }
        copyHeader(res, "Content-Range", reply.contentRange);
        const std::string type =
            reply.contentType.empty() ? "application/octet-stream" : reply.contentType;
        unsigned long long length = 0;
        const bool sized = std::sscanf(reply.contentLength.c_str(), "%llu", &length) == 1;
        if (sized && length == 0) {
            res.set_content("", type);
            return;
        }
        auto provide = [fetch](size_t, http::DataSink& sink) {
            char chunk[kChunkBytes];
            const long long n = fetch->read(chunk, sizeof chunk);
            if (n < 0) return false;
            if (n == 0) {
                sink.done();
                return true;
            }
            return sink.write(chunk, size_t(n));
        };
        if (sized)
            res.set_content_provider(size_t(length), type,
                                     [provide](size_t offset, size_t, http::DataSink& sink) {
                                         return provide(offset, sink);
                                     });
        else
            res.set_content_provider(type, provide);
    }
};

LoopbackEndpoint* LoopbackEndpoint::shared() {
    // Lives for the run, as libVLC's threads that may call it do.
    static LoopbackEndpoint* endpoint = []() -> LoopbackEndpoint* {
        auto made = new LoopbackEndpoint;
        made->server_ = std::make_unique<Server>();
        Server* server = made->server_.get();
        const int port = server->transport.bind("127.0.0.1");
        if (port <= 0) {
            delete made;
            return nullptr;
        }
        made->port_ = port;
        server->transport.start([server, port](const http::Request& req, http::Response& res) {
            if (req.method != "GET" && req.method != "HEAD") {
                res.status = 405;
                return;
            }
            if (!isEndpointHost(req.get_header_value("Host"), port)) {
                res.status = 403;
                return;
            }
            server->answer(req, res, port);
        });
        return made;
    }();
    return endpoint;
}

std::unique_ptr<LoopbackEndpoint::Registration> LoopbackEndpoint::add(
    std::shared_ptr<MediumSession> session, const QUrl& manifest) {
    std::shared_ptr<EndpointMedium> medium = makeMedium(std::move(session));
    QString address = medium->map.map(manifest);
    if (address.isEmpty()) return nullptr;
    return enter(std::move(medium), std::move(address));
}

std::unique_ptr<LoopbackEndpoint::Registration> LoopbackEndpoint::addProgressive(
    std::shared_ptr<MediumSession> session, std::unique_ptr<NetworkStream> opened, MediaKind kind) {
    std::shared_ptr<EndpointMedium> medium = makeMedium(std::move(session));
    medium->body = std::make_unique<ProgressiveBody>(std::move(opened), kind);
    QString address = QStringLiteral("http://127.0.0.1:%1/%2/0%3")
                          .arg(port_)
                          .arg(QString::fromStdString(medium->map.token()))
                          .arg(QLatin1String(kBodyPath.data(), qsizetype(kBodyPath.size())));
    return enter(std::move(medium), std::move(address));
}

std::shared_ptr<EndpointMedium> LoopbackEndpoint::makeMedium(
    std::shared_ptr<MediumSession> session) const {
    // Nothing of the medium, first address or redirect, may lead back to the endpoint.
    session->refuseLoopbackPort(port_);
    return std::make_shared<EndpointMedium>(port_, newToken(), std::move(session));
}

std::unique_ptr<LoopbackEndpoint::Registration> LoopbackEndpoint::enter(
    std::shared_ptr<EndpointMedium> medium, QString address) {
    {
        std::lock_guard lock(server_->mutex);
        server_->media.emplace(medium->map.token(), medium);
    }
    return std::unique_ptr<Registration>(
        new Registration(this, std::move(medium), std::move(address)));
}

void LoopbackEndpoint::remove(const EndpointMedium& medium) {
    std::lock_guard lock(server_->mutex);
    server_->media.erase(medium.map.token());
}

LoopbackEndpoint::Registration::~Registration() {
    endpoint_->remove(*medium_);
}

}  // namespace media
