#include "plugins/media_player/loopback_endpoint.h"

#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"

#include <httplib.h>

#include <QRandomGenerator>

#include <array>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace media {

struct EndpointMedium {
    EndpointMedium(int port, std::string token, std::shared_ptr<MediumSession> s)
        : session(std::move(s)), map(port, std::move(token)) {}
    std::shared_ptr<MediumSession> session;
    std::mutex mutex;  // the map grows as the manifests name new origins
    OriginMap map;
};

namespace {

// Enough for libVLC's adaptive demux, which reads a few segments of each stream at once.
constexpr size_t kServerThreads = 16;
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

void copyHeader(httplib::Response& res, const char* name, const std::string& value) {
    if (!value.empty()) res.set_header(name, value);
}

}  // namespace

struct LoopbackEndpoint::Server {
    httplib::Server http;
    std::thread thread;
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<EndpointMedium>> media;

    std::shared_ptr<EndpointMedium> find(const std::string& token) {
        std::lock_guard lock(mutex);
        const auto found = media.find(token);
        return found == media.end() ? nullptr : found->second;
    }

    void answer(const httplib::Request& req, httplib::Response& res, int port) {
        const auto target = parseEndpointTarget(req.target);
        const std::shared_ptr<EndpointMedium> medium = target ? find(target->token) : nullptr;
        if (!medium) {
            res.status = 404;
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
        // httplib slices a body by the request's Range itself; the origin's reply is already
        // the range asked for.
        const_cast<httplib::Request&>(req).ranges.clear();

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
        auto provide = [fetch](size_t, httplib::DataSink& sink) {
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
                                     [provide](size_t offset, size_t, httplib::DataSink& sink) {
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
        httplib::Server& http = server->http;
        http.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        http.set_tcp_nodelay(true);
        const int port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            delete made;
            return nullptr;
        }
        made->port_ = port;
        http.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
            if (req.method != "GET" && req.method != "HEAD") {
                res.status = 405;
                return httplib::Server::HandlerResponse::Handled;
            }
            if (!isEndpointHost(req.get_header_value("Host"), port)) {
                res.status = 403;
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.Get(R"(/.*)", [server, port](const httplib::Request& req, httplib::Response& res) {
            server->answer(req, res, port);
        });
        server->thread = std::thread([server] { server->http.listen_after_bind(); });
        server->thread.detach();
        return made;
    }();
    return endpoint;
}

std::unique_ptr<LoopbackEndpoint::Registration> LoopbackEndpoint::add(
    std::shared_ptr<MediumSession> session, const QUrl& manifest) {
    // Nothing of the medium, first address or redirect, may lead back to the endpoint.
    session->refuseLoopbackPort(port_);
    auto medium = std::make_shared<EndpointMedium>(port_, newToken(), std::move(session));
    const QString address = medium->map.map(manifest);
    if (address.isEmpty()) return nullptr;
    {
        std::lock_guard lock(server_->mutex);
        server_->media.emplace(medium->map.token(), medium);
    }
    return std::unique_ptr<Registration>(new Registration(this, std::move(medium), address));
}

void LoopbackEndpoint::remove(const EndpointMedium& medium) {
    std::lock_guard lock(server_->mutex);
    server_->media.erase(medium.map.token());
}

LoopbackEndpoint::Registration::~Registration() {
    endpoint_->remove(*medium_);
}

}  // namespace media
