#include "plugins/media_player/loopback_endpoint.h"

#include "plugins/media_player/content_coding.h"
#include "plugins/media_player/endpoint_server.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/network_stream.h"
#include "plugins/media_player/segment_fetch.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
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

// The bytes a medium was served ahead of its play. What the play has used is judged from the
// medium itself, declared rates aside: what had been served when the play stood kUsedBehind
// earlier is taken as used by now. libVLC reads ahead by media time, so a medium whose time never
// moves (repeated timestamps, one segment named over and over) gets no further than the bound,
// while one that plays is let through at whatever rate it plays. A seek or a replay, which the
// kit reports, starts the count afresh; the play time going back by itself does not.
class PlayLead {
  public:
    explicit PlayLead(uint64_t bound) : bound_(bound) {}

    // A rate the medium's manifests declared lets a faster medium run further ahead.
    void raiseBound(uint64_t bound) {
        std::lock_guard lock(mutex_);
        bound_ = std::max(bound_, bound);
    }

    // Any thread: n more bytes served; false once they take the medium past its bound.
    bool serve(uint64_t n) {
        std::lock_guard lock(mutex_);
        served_ += n;
        return served_ - used_ <= bound_;
    }
    bool over() const {
        std::lock_guard lock(mutex_);
        return served_ - used_ > bound_;
    }
    void playedTo(std::chrono::milliseconds time) {
        std::lock_guard lock(mutex_);
        if (marks_.empty() || time >= marks_.back().first + kMarkEvery)
            marks_.emplace_back(time, served_);
        while (!marks_.empty() && marks_.front().first <= time - kUsedBehind) {
            used_ = std::max(used_, marks_.front().second);
            marks_.pop_front();
        }
    }
    void restart() {
        std::lock_guard lock(mutex_);
        marks_.clear();
        used_ = served_;
    }

  private:
    static constexpr std::chrono::milliseconds kUsedBehind{5000};
    static constexpr std::chrono::milliseconds kMarkEvery{500};
    mutable std::mutex mutex_;
    uint64_t bound_;
    uint64_t served_ = 0;
    uint64_t used_ = 0;
    std::deque<std::pair<std::chrono::milliseconds, uint64_t>> marks_;  // play time, served then
};

// Without a declared rate: bench/'s 150 Mbit/s clip is served whole, one endless segment or a
// playlist naming one segment without end is not.
constexpr uint64_t kUndeclaredBytes = uint64_t(256) << 20;
// A declared rate moves the bounds within these: a rate declared too low (declarations are often
// wrong) costs no play, and one declared without limit buys no more than a gigabyte.
constexpr uint64_t kLeastSegmentBytes = uint64_t(16) << 20;
constexpr uint64_t kMostDeclaredBytes = uint64_t(1) << 30;
// A segment's bytes at its declared rate, times this.
constexpr double kSegmentMargin = 4;
// How far ahead of its play libVLC's adaptive demux reads (its largest buffering, which we leave
// as it is), and the slack and margin on top: bandwidth x (lead + 30 s) x 2.
constexpr double kLeadSeconds = 30;
constexpr double kAheadSeconds = (kLeadSeconds + 30) * 2;
// Segment bounds kept per medium; past this they are forgotten (falling back to the undeclared
// bound) and gathered again from the next playlist read.
constexpr size_t kMaxSegmentBounds = 100000;

static std::string addressKey(size_t origin, std::string_view pathAndQuery) {
    return std::to_string(origin) + ' ' + std::string(pathAndQuery);
}

// What a medium's manifests declare of its rates, read from the text the endpoint wrote of them
// (one attribute form, every address its own): the bandwidth each playlist was named with in its
// master, and from it and each segment's duration the segment's bytes.
class Declared {
  public:
    // A manifest at key, as rewritten.
    void read(const std::string& key, AddressRole role, const QByteArray& text) {
        std::lock_guard lock(mutex_);
        if (role == AddressRole::DashManifest)
            readDash(text);
        else
            readHls(key, text);
    }
    // The bound of the segment at key's bytes.
    uint64_t segmentBound(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto found = segments_.find(key);
        return found == segments_.end() ? kUndeclaredBytes : found->second;
    }
    // The highest rate declared, in bits a second; 0 when none was.
    double bandwidth() const {
        std::lock_guard lock(mutex_);
        return bandwidth_;
    }

  private:
    // The value of attribute name in an attribute list, quoted values read through.
    static std::optional<QString> attribute(QStringView list, QStringView name) {
        for (qsizetype i = 0; i < list.size();) {
            const qsizetype equals = list.indexOf(u'=', i);
            if (equals < 0) break;
            const QStringView key = list.mid(i, equals - i).trimmed();
            qsizetype end = equals + 1;
            if (end < list.size() && list[end] == u'"') {
                end = list.indexOf(u'"', end + 1);
                if (end < 0) break;
                ++end;
            }
            end = list.indexOf(u',', end);
            if (end < 0) end = list.size();
            if (key == name) return list.mid(equals + 1, end - equals - 1).toString();
            i = end + 1;
        }
        return std::nullopt;
    }
    static std::optional<std::string> keyOf(QStringView address) {
        const qsizetype at = address.indexOf(u'/', qsizetype(sizeof "http://") - 1);
        if (at < 0) return std::nullopt;
        const auto target = parseEndpointTarget(address.mid(at).toString().toStdString());
        if (!target) return std::nullopt;
        return addressKey(target->origin, target->pathAndQuery);
    }

    void readHls(const std::string& key, const QByteArray& text) {
        const auto own = playlists_.find(key);
        const double rate = own == playlists_.end() ? 0 : own->second;
        double variant = 0;  // the next address line's BANDWIDTH, in a master
        double duration = -1;
        for (const QByteArray& raw : text.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
                variant = attribute(QStringView(line).mid(18), u"BANDWIDTH")
                              .value_or(QString())
                              .toDouble();
            } else if (line.startsWith(QLatin1String("#EXTINF:"))) {
                duration = QStringView(line).mid(8).split(u',').front().toDouble();
            } else if (!line.isEmpty() && !line.startsWith(u'#')) {
                const auto at = keyOf(line);
                if (at && variant > 0) {
                    playlists_[*at] = variant;
                    bandwidth_ = std::max(bandwidth_, variant);
                } else if (at && rate > 0 && duration > 0) {
                    if (segments_.size() >= kMaxSegmentBounds) segments_.clear();
                    segments_[*at] = std::clamp<uint64_t>(
                        uint64_t(std::min(rate / 8 * duration * kSegmentMargin, 1e18)),
                        kLeastSegmentBytes, kMostDeclaredBytes);
                }
                variant = 0;
                duration = -1;
            }
        }
    }
    void readDash(const QByteArray& text) {
        QXmlStreamReader reader(text);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                bandwidth_ = std::max(
                    bandwidth_, reader.attributes().value(QLatin1String("bandwidth")).toDouble());
    }

    mutable std::mutex mutex_;
    std::unordered_map<std::string, double> playlists_;  // a variant's declared rate
    std::unordered_map<std::string, uint64_t> segments_;
    double bandwidth_ = 0;
};

struct EndpointMedium {
    EndpointMedium(int port, std::string token, std::shared_ptr<MediumSession> s)
        : session(std::move(s)), map(port, std::move(token)) {}
    std::shared_ptr<MediumSession> session;
    std::mutex mutex;  // the map grows as the manifests name new origins
    OriginMap map;
    std::unique_ptr<ProgressiveBody> body;  // a progressive medium's, set before it is found
    PlayLead lead{kUndeclaredBytes};
    Declared declared;

    // -- stall: a playlist asked again and again ------------------------------------------------
    // A playlist that names itself (or A -> B -> A, or one whose body libVLC cannot read) is
    // asked without end, every few seconds, with no segment asked between. Each request (its
    // address and range) counts here; a segment answered clears every other's count, a seek
    // all of them. Under mutex.
    std::unordered_map<std::string, int> asks;
    static constexpr int kAsks = 5;
    static std::string askKey(const QUrl& upstream, const std::string& range) {
        // libVLC asks a body from its start either way.
        return upstream.toString(QUrl::FullyEncoded).toStdString() + ' ' +
               (range == "bytes=0-" ? std::string() : range);
    }
    // Counts the ask; false past the bound (the ask is then refused, never fetched).
    bool ask(const std::string& key) {
        int& n = asks[key];
        if (n >= kAsks) return false;
        ++n;
        return true;
    }
    void segmentAnswered(const std::string& key) {
        std::erase_if(asks, [&](const auto& entry) { return entry.first != key; });
    }
    // -- end stall ----------------------------------------------------------------------------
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
        // A reader that gave up (its host away longer than its retries) would fail every later
        // request at once: only a sound one serves the next.
        if (failed_ || reader_->broken()) return;
        ProgressiveBody& body = *medium_->body;
        std::lock_guard lock(body.mutex);
        if (body.idle.size() < kIdleReaders && !medium_->session->stopped())
            body.idle.push_back(std::move(reader_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    NetworkStream& reader() { return *reader_; }
    EndpointMedium& medium() { return *medium_; }
    void fail() { failed_ = true; }

  private:
    std::shared_ptr<EndpointMedium> medium_;
    std::unique_ptr<NetworkStream> reader_;
    bool failed_ = false;
};

// A host's body as the endpoint passes it on: decoded when the host compressed it, and failed,
// never ended, when it breaks off (short of its Content-Length, a chunked body without its last
// chunk, a read error) or its encoding stops short of its end.
class HostBody {
  public:
    HostBody(std::shared_ptr<SegmentFetch> fetch, ContentCoding coding) : fetch_(std::move(fetch)) {
        if (coding != ContentCoding::Identity) inflater_ = std::make_unique<Inflater>(coding);
    }
    const ReplyHead& head() const { return fetch_->head(); }

    // Bytes copied, 0 at the body's whole end, -1 when it broke off.
    long long read(char* out, size_t length) {
        fill(1);
        const size_t ready = pending_.size() - at_;
        if (ready == 0) return failed_ ? -1 : 0;
        const size_t n = std::min(length, ready);
        std::memcpy(out, pending_.data() + at_, n);
        at_ += n;
        return (long long)n;
    }
    // Up to length of the next bytes, taking none (fewer only at the end or on failure).
    std::string_view peek(size_t length) {
        fill(length);
        return std::string_view(pending_).substr(at_, length);
    }
    // The rest of the body; nullopt when it broke off or is longer than limit.
    std::optional<std::string> whole(size_t limit) {
        fill(limit + 1);
        if (failed_ || pending_.size() - at_ > limit) return std::nullopt;
        return pending_.substr(at_);
    }

  private:
    void fill(size_t wanted) {
        // A compressed piece is kept small: what one decodes to stays a few megabytes.
        char chunk[kChunkBytes];
        const size_t piece = inflater_ ? 4096 : sizeof chunk;
        while (pending_.size() - at_ < wanted && !ended_ && !failed_) {
            const long long n = fetch_->read(chunk, piece);
            if (n <= 0) {
                ended_ = true;
                failed_ = n < 0 || (inflater_ && !inflater_->finished());
                break;
            }
            if (at_ == pending_.size()) {
                pending_.clear();
                at_ = 0;
            }
            if (!inflater_)
                pending_.append(chunk, size_t(n));
            else if (!inflater_->feed(chunk, size_t(n), pending_, SIZE_MAX))
                failed_ = true;
        }
    }

    std::shared_ptr<SegmentFetch> fetch_;
    std::unique_ptr<Inflater> inflater_;
    std::string pending_;
    size_t at_ = 0;
    bool ended_ = false;
    bool failed_ = false;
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
    if (medium->lead.over()) {
        res.status = 503;
        return;
    }
    auto lease = std::make_shared<Lease>(medium, std::move(reader));
    auto provide = [lease, at = first, end](http::DataSink& sink) mutable {
        unsigned char chunk[kChunkBytes];
        const long long n =
            lease->reader().read(chunk, size_t(std::min<uint64_t>(sizeof chunk, end - at)));
        // A body cut short is no whole answer: the connection is closed, not ended.
        if (n < 0 || (n == 0 && end != UINT64_MAX)) {
            lease->fail();
            return false;
        }
        if (n == 0) {
            sink.done();
            return true;
        }
        at += uint64_t(n);
        // Past the medium's bound the reply ends; the reader itself is sound.
        if (!lease->medium().lead.serve(uint64_t(n))) return false;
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
        AddressRole role = AddressRole::Segment;
        {
            std::lock_guard lock(medium->mutex);
            upstream = medium->map.upstream(target->origin, target->pathAndQuery);
            role = medium->map.roleOf(target->origin, target->pathAndQuery);
        }
        if (!upstream.isValid() || isLoopbackPort(upstream, port)) {
            res.status = 404;
            return;
        }
        const bool manifest = role != AddressRole::Segment;
        if (!manifest && medium->lead.over()) {
            res.status = 503;
            return;
        }
        // A manifest is fetched whole whatever was asked: what libVLC gets is the text written
        // from it, HEAD or GET.
        const bool head = req.method == "HEAD" && !manifest;
        const std::string range = manifest ? std::string() : req.get_header_value("Range");
        // stall: a playlist asked over and over with no segment between is not fetched again.
        const std::string askKey = EndpointMedium::askKey(upstream, range);
        if (!head) {
            std::lock_guard lock(medium->mutex);
            if (!medium->ask(askKey)) {
                res.status = 502;
                return;
            }
        }
        // stall: a failed request is asked again before libVLC hears of it.
        auto fetch = std::make_shared<SegmentFetch>(
            medium->session, head ? Fetch::Method::Head : Fetch::Method::Get, upstream, range);
        // Redirects were followed by our rule: whatever is left is no answer to pass on.
        if (!fetch->waitHead() || (fetch->head().status >= 300 && fetch->head().status < 400)) {
            res.status = 502;
            return;
        }
        const ReplyHead& reply = fetch->head();
        res.status = reply.status;
        if (reply.status < 200 || reply.status >= 300) return;
        const std::optional<ContentCoding> coding = contentCodingOf(reply.contentEncoding);
        if (!coding) {
            res.status = 502;
            return;
        }
        // A segment's reply is already the range asked for; a manifest's range is cut here.
        if (manifest) {
            answerManifest(res, *medium, addressKey(target->origin, target->pathAndQuery), role,
                           HostBody(fetch, *coding), req.get_header_value("Range"));
            return;
        }
        // A compressed segment is passed on decoded, whole: a range of compressed bytes is
        // nothing libVLC could read.
        if (*coding != ContentCoding::Identity &&
            (head || req.has_header("Range") || reply.status != 200 || reply.ranged())) {
            res.status = 502;
            return;
        }
        // Ranges of what the host compressed are none of the segment's.
        if (*coding == ContentCoding::Identity)
            copyHeader(res, "Accept-Ranges", reply.acceptRanges);
        copyHeader(res, "Last-Modified", reply.lastModified);
        copyHeader(res, "ETag", reply.etag);

        auto body = std::make_shared<HostBody>(fetch, *coding);
        const std::string_view sniffed = head ? std::string_view() : body->peek(kSniffBytes);
        const MediaKind kind = head ? MediaKind::Refused : sniffMedium(sniffed);
        // A segment is never a playlist or manifest no rewriting saw.
        if (kind == MediaKind::Hls || kind == MediaKind::Dash || hidesAText(sniffed)) {
            res.status = 502;
            return;
        }
        if (!head) {
            std::lock_guard lock(medium->mutex);
            medium->segmentAnswered(askKey);  // stall
        }
        copyHeader(res, "Content-Range", reply.contentRange);
        const std::string type =
            reply.contentType.empty() ? "application/octet-stream" : reply.contentType;
        unsigned long long length = 0;
        const bool sized = *coding == ContentCoding::Identity &&
                           std::sscanf(reply.contentLength.c_str(), "%llu", &length) == 1;
        if (sized && length == 0) {
            res.set_content("", type);
            return;
        }
        const uint64_t bound =
            medium->declared.segmentBound(addressKey(target->origin, target->pathAndQuery));
        auto provide = [body, medium, bound, sent = uint64_t(0)](http::DataSink& sink) mutable {
            char chunk[kChunkBytes];
            const long long n = body->read(chunk, sizeof chunk);
            if (n < 0) return false;
            if (n == 0) {
                sink.done();
                return true;
            }
            sent += uint64_t(n);
            // Past a segment's bound, or the medium's, the reply ends: libVLC keeps what it is
            // given, and an endless body would take all the memory there is.
            const bool withinLead = medium->lead.serve(uint64_t(n));
            if (sent > bound || !withinLead) return false;
            return sink.write(chunk, size_t(n));
        };
        if (sized)
            res.set_content_provider(
                size_t(length), type,
                [provide](size_t, size_t, http::DataSink& sink) mutable { return provide(sink); });
        else
            // Chunked: a reply of no length that merely ends would keep libVLC waiting for the
            // kept-alive connection to close, and one cut short would look whole.
            res.set_content_provider(
                type, [provide](size_t, http::DataSink& sink) mutable { return provide(sink); });
    }

    // The manifest at a manifest's address: read whole, decoded, of the kind the address was
    // named as, and rewritten; anything else is no answer.
    static void answerManifest(http::Response& res, EndpointMedium& medium, const std::string& key,
                               AddressRole role, HostBody body, const std::string& range) {
        const ReplyHead& reply = body.head();
        std::optional<std::string> text;
        if (reply.status == 200 && !reply.ranged()) text = body.whole(kMaxManifestBytes);
        const MediaKind expected =
            role == AddressRole::HlsPlaylist ? MediaKind::Hls : MediaKind::Dash;
        if (!text || sniffMedium(std::string_view(*text).substr(0, kSniffBytes)) != expected) {
            res.status = 502;
            return;
        }
        const QByteArray bytes = QByteArray::fromStdString(*text);
        std::optional<QByteArray> rewritten;
        {
            std::lock_guard lock(medium.mutex);
            rewritten = expected == MediaKind::Hls ? rewriteHls(bytes, reply.url, medium.map)
                                                   : rewriteDash(bytes, reply.url, medium.map);
        }
        if (!rewritten) {
            res.status = 502;
            return;
        }
        medium.declared.read(key, role, *rewritten);
        if (const double rate = medium.declared.bandwidth(); rate > 0)
            medium.lead.raiseBound(std::min<uint64_t>(
                uint64_t(std::min(rate / 8 * kAheadSeconds, 1e18)), kMostDeclaredBytes));
        const char* type =
            expected == MediaKind::Hls ? "application/vnd.apple.mpegurl" : "application/dash+xml";
        std::string written = rewritten->toStdString();
        res.status = 200;
        // A range asked of a manifest is one of the text libVLC is given.
        if (!range.empty()) {
            const auto asked = parseRange(range);
            const std::string total = std::to_string(written.size());
            if (!asked || asked->first >= written.size()) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + total);
                return;
            }
            const uint64_t end = std::min<uint64_t>(asked->second, written.size());
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(asked->first) + '-' +
                                                std::to_string(end - 1) + '/' + total);
            written = written.substr(size_t(asked->first), size_t(end - asked->first));
        }
        res.set_content(written, type);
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
    std::shared_ptr<MediumSession> session, const QUrl& manifest, AddressRole role) {
    if (role == AddressRole::Segment) return nullptr;
    std::shared_ptr<EndpointMedium> medium = makeMedium(std::move(session));
    QString address = medium->map.map(manifest, role);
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
    shutConnections();
}

void LoopbackEndpoint::Registration::shutConnections() {
    const std::string& token = medium_->map.token();
    endpoint_->server_->transport.shutConnections([&token](const http::Request& req) {
        const auto target = parseEndpointTarget(req.target);
        return target && target->token == token;
    });
}

void LoopbackEndpoint::Registration::playedTo(std::chrono::milliseconds time) {
    medium_->lead.playedTo(time);
}

void LoopbackEndpoint::Registration::restartLead() {
    medium_->lead.restart();
}

// stall
void LoopbackEndpoint::Registration::seeked() {
    std::lock_guard lock(medium_->mutex);
    medium_->asks.clear();
}

}  // namespace media
