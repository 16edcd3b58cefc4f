#include "plugins/media_player/loopback_endpoint.h"

#include "plugins/media_player/content_coding.h"
#include "plugins/media_player/endpoint_server.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/network_stream.h"
#include "plugins/media_player/play_lead.h"
#include "plugins/media_player/segment_fetch.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <array>
#include <cmath>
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

// One segment's bytes: an endless segment, or a playlist naming one segment without end, is cut
// here, whatever a manifest declares of its rate.
constexpr uint64_t kSegmentBytes = uint64_t(256) << 20;

static std::string addressKey(size_t origin, std::string_view pathAndQuery) {
    return std::to_string(origin) + ' ' + std::string(pathAndQuery);
}

// Where a medium ends, read from the text the endpoint wrote of its manifests (one form, every
// address its own): the last segment of each playlist that says it has ended (#EXT-X-ENDLIST)
// and of each static DASH manifest's last Period (or, for a Representation that is one file found
// by its segment index, that file's last byte). Once one of them was served whole, an end
// libVLC reports is the medium's own, however short of the declared length its clock stands
// (libVLC's clock loses time at discontinuities, and tracks may end before the declared length).
class Ends {
  public:
    // A playlist or manifest of role, as rewritten.
    void read(AddressRole role, const QByteArray& text) {
        std::vector<Last> found =
            role == AddressRole::DashManifest ? readDash(text) : readHls(text);
        std::lock_guard lock(mutex_);
        for (Last& last : found) {
            if (lasts_.size() >= kMaxLasts) lasts_.clear();
            lasts_[last.key] = last;
        }
    }
    // The segment at key, from offset (0 when asked whole), was served whole; lastByte: what
    // was served ends where the host's whole body ends.
    void served(const std::string& key, uint64_t offset, bool lastByte) {
        std::lock_guard lock(mutex_);
        const auto found = lasts_.find(key);
        if (found == lasts_.end()) return;
        const Last& last = found->second;
        if (last.body ? lastByte : (!last.offset || *last.offset == offset)) reached_ = true;
    }
    // A progressive body was served to its end.
    void reached() {
        std::lock_guard lock(mutex_);
        reached_ = true;
    }
    bool wasReached() const {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    // A seek or a replay: the end is reached anew, or not.
    void restart() {
        std::lock_guard lock(mutex_);
        reached_ = false;
    }

    // The endpoint key of an address the endpoint wrote.
    static std::optional<std::string> keyOf(QStringView address) {
        const qsizetype at = address.indexOf(u'/', qsizetype(sizeof "http://") - 1);
        if (at < 0) return std::nullopt;
        const auto target = parseEndpointTarget(address.mid(at).toString().toStdString());
        if (!target) return std::nullopt;
        return addressKey(target->origin, target->pathAndQuery);
    }

  private:
    struct Last {
        std::string key;
        std::optional<uint64_t> offset;  // of a byte range; none for a whole segment
        // A file whose segments its own index finds: asked by ranges, it ends with its last byte.
        bool body = false;
    };
    // Media playlists and manifests a medium keeps ends of; past this they are gathered afresh.
    static constexpr size_t kMaxLasts = 1000;

    static std::vector<Last> readHls(const QByteArray& text) {
        std::optional<Last> last;
        bool ended = false;
        bool ranged = false;  // a byte range for the next segment
        uint64_t rangeLength = 0, rangeOffset = 0;
        bool rangeAt = false;                                  // its offset was written
        std::unordered_map<std::string, uint64_t> nextOffset;  // a byte range's default start
        // Each segment's times named: a last one named before as well (one segment named over and
        // over) tells nothing of where the medium ends.
        std::unordered_map<std::string, int> named;
        const auto nameOf = [](const Last& l) {
            return l.key + ' ' + (l.offset ? std::to_string(*l.offset) : std::string());
        };
        for (const QByteArray& raw : text.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line == "#EXT-X-ENDLIST") {
                ended = true;
            } else if (line.startsWith("#EXT-X-BYTERANGE:")) {
                const QList<QByteArray> parts = line.mid(17).split('@');
                ranged = true;
                rangeLength = parts[0].toULongLong();
                rangeAt = parts.size() > 1;
                rangeOffset = rangeAt ? parts[1].toULongLong() : 0;
            } else if (!line.isEmpty() && !line.startsWith('#')) {
                const auto key = keyOf(QString::fromUtf8(line));
                if (key) {
                    last = Last{*key, std::nullopt};
                    if (ranged) {
                        const uint64_t offset = rangeAt ? rangeOffset : nextOffset[*key];
                        nextOffset[*key] = offset + rangeLength;
                        last->offset = offset;
                    }
                    ++named[nameOf(*last)];
                }
                ranged = false;
            }
        }
        if (!ended || !last || named[nameOf(*last)] > 1) return {};
        return {*last};
    }

    static std::vector<Last> readDash(const QByteArray& text);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Last> lasts_;
    bool reached_ = false;
};

namespace {

// An ISO 8601 duration as DASH writes it ("PT1H2M3.5S", "P1DT2S"), in seconds; nullopt for none.
std::optional<double> isoSeconds(QStringView text) {
    if (!text.startsWith(u'P')) return std::nullopt;
    double total = 0;
    bool inTime = false, any = false;
    qsizetype from = 1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'T') {
            inTime = true;
            from = i + 1;
            continue;
        }
        if (c.isDigit() || c == u'.') continue;
        bool ok = false;
        const double value = text.mid(from, i - from).toDouble(&ok);
        if (!ok) return std::nullopt;
        if (c == u'D' && !inTime)
            total += value * 86400;
        else if (c == u'H' && inTime)
            total += value * 3600;
        else if (c == u'M' && inTime)
            total += value * 60;
        else if (c == u'S' && inTime)
            total += value;
        else if (!(c == u'Y' || c == u'M') || inTime)  // years and months: none in a film
            return std::nullopt;
        any = true;
        from = i + 1;
    }
    return any ? std::optional(total) : std::nullopt;
}

// A SegmentTemplate's address with its identifiers filled in, as libVLC fills them.
QString filled(const QString& pattern, const QString& id, const QString& bandwidth, uint64_t number,
               uint64_t time) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const qsizetype open = pattern.indexOf(u'$', i);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(u'$', open + 1);
        if (close < 0) {
            out += pattern.mid(i);
            break;
        }
        out += pattern.mid(i, open - i);
        const QString name = pattern.mid(open + 1, close - open - 1);
        const qsizetype percent = name.indexOf(u'%');
        const QString ident = percent < 0 ? name : name.left(percent);
        const int width = percent < 0 ? 0 : name.mid(percent + 1).remove(u'd').toInt();
        if (ident.isEmpty())
            out += u'$';
        else if (ident == QLatin1String("RepresentationID"))
            out += id;
        else if (ident == QLatin1String("Bandwidth"))
            out += bandwidth;
        else if (ident == QLatin1String("Number"))
            out += QStringLiteral("%1").arg(number, width, 10, QChar(u'0'));
        else if (ident == QLatin1String("Time"))
            out += QStringLiteral("%1").arg(time, width, 10, QChar(u'0'));
        else
            out += pattern.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

}  // namespace

std::vector<Ends::Last> Ends::readDash(const QByteArray& text) {
    // The segment information in force at each level (Period, AdaptationSet, Representation):
    // a level's attributes over its parent's.
    struct Info {
        QXmlStreamAttributes attributes;
        std::vector<std::pair<uint64_t, uint64_t>> timeline;  // each segment's time, duration
        bool hasTimeline = false;
        std::vector<Last> list;  // a SegmentList's segments
        bool hasList = false;
        bool hasSegmentBase = false;
        QString baseUrl;  // its first, as written: the endpoint's address
    };
    QXmlStreamReader reader(text);
    std::optional<double> total, periodStart, periodDuration;
    bool dynamic = false;
    std::vector<Last> lasts;
    std::vector<Info> levels;  // Period, AdaptationSet, Representation
    QString mpdBase;           // the manifest's own BaseURL
    QString repId, repBandwidth;
    uint64_t nextTime = 0;
    const auto attribute = [](const Info& info, QLatin1String name) -> QString {
        return info.attributes.value(name).toString();
    };
    const auto inherited = [&](QLatin1String name) -> QString {
        for (auto at = levels.rbegin(); at != levels.rend(); ++at)
            if (at->attributes.hasAttribute(name)) return attribute(*at, name);
        return {};
    };
    // The last segment of the Representation just read, from what its levels say.
    const auto lastOfRepresentation = [&]() -> std::optional<Last> {
        // A SegmentBase nearer than any list or template: the Representation is the one file its
        // nearest BaseURL names.
        for (auto at = levels.rbegin(); at != levels.rend(); ++at) {
            if (at->hasList || at->attributes.hasAttribute(QLatin1String("media"))) break;
            if (!at->hasSegmentBase) continue;
            QString file = mpdBase;
            for (auto b = levels.rbegin(); b != levels.rend(); ++b)
                if (!b->baseUrl.isEmpty()) {
                    file = b->baseUrl;
                    break;
                }
            const auto key = keyOf(file);
            if (!key) return std::nullopt;
            return Last{*key, std::nullopt, true};
        }
        for (auto at = levels.rbegin(); at != levels.rend(); ++at)
            if (at->hasList) {
                if (at->list.empty() ||
                    std::count_if(at->list.begin(), at->list.end(), [&](const Last& l) {
                        return l.key == at->list.back().key && l.offset == at->list.back().offset;
                    }) > 1)
                    return std::nullopt;
                return at->list.back();
            }
        const QString media = inherited(QLatin1String("media"));
        if (media.isEmpty()) return std::nullopt;
        const uint64_t start = inherited(QLatin1String("startNumber")).isEmpty()
                                   ? 1
                                   : inherited(QLatin1String("startNumber")).toULongLong();
        const double scale = inherited(QLatin1String("timescale")).isEmpty()
                                 ? 1
                                 : inherited(QLatin1String("timescale")).toDouble();
        const std::vector<std::pair<uint64_t, uint64_t>>* timeline = nullptr;
        for (auto at = levels.rbegin(); at != levels.rend() && !timeline; ++at)
            if (at->hasTimeline) timeline = &at->timeline;
        uint64_t count = 0, time = 0;
        if (timeline) {
            if (timeline->empty()) return std::nullopt;
            count = timeline->size();
            time = timeline->back().first;
        } else {
            const double duration = inherited(QLatin1String("duration")).toDouble();
            if (duration <= 0 || scale <= 0 || !periodDuration || *periodDuration <= 0)
                return std::nullopt;
            count = uint64_t(std::ceil(*periodDuration * scale / duration - 1e-6));
            if (count == 0) return std::nullopt;
            time = uint64_t((count - 1) * duration);
        }
        const auto key = keyOf(filled(media, repId, repBandwidth, start + count - 1, time));
        if (!key) return std::nullopt;
        return Last{*key, std::nullopt};
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const QStringView name = reader.name();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes at = reader.attributes();
            if (name == u"MPD") {
                dynamic = at.value(QLatin1String("type")) == u"dynamic";
                total = isoSeconds(at.value(QLatin1String("mediaPresentationDuration")));
            } else if (name == u"Period") {
                // Only the last Period's segments end the medium.
                lasts.clear();
                levels.assign(1, Info{});
                periodStart = isoSeconds(at.value(QLatin1String("start")));
                periodDuration = isoSeconds(at.value(QLatin1String("duration")));
                if (!periodDuration && total) periodDuration = *total - periodStart.value_or(0);
            } else if (name == u"AdaptationSet" || name == u"Representation") {
                if (levels.empty()) continue;
                levels.push_back(Info{});
                levels.back().attributes = at;
                if (name == u"Representation") {
                    repId = at.value(QLatin1String("id")).toString();
                    repBandwidth = at.value(QLatin1String("bandwidth")).toString();
                }
            } else if (name == u"SegmentTemplate" && !levels.empty()) {
                for (const QXmlStreamAttribute& a : at) {
                    levels.back().attributes.removeIf(
                        [&](const QXmlStreamAttribute& o) { return o.name() == a.name(); });
                    levels.back().attributes.append(a);
                }
            } else if (name == u"SegmentTimeline" && !levels.empty()) {
                levels.back().hasTimeline = true;
                nextTime = 0;
            } else if (name == u"S" && !levels.empty() && levels.back().hasTimeline) {
                auto& timeline = levels.back().timeline;
                const uint64_t d = at.value(QLatin1String("d")).toULongLong();
                if (at.hasAttribute(QLatin1String("t")))
                    nextTime = at.value(QLatin1String("t")).toULongLong();
                long long r = at.value(QLatin1String("r")).toLongLong();
                if (d == 0) continue;
                // A repeat to the end of the Period, by the Period's length.
                if (r < 0) {
                    const double scale = inherited(QLatin1String("timescale")).isEmpty()
                                             ? 1
                                             : inherited(QLatin1String("timescale")).toDouble();
                    if (!periodDuration) continue;
                    const double end = *periodDuration * scale;
                    r = nextTime < end ? (long long)(std::ceil((end - double(nextTime)) / d)) - 1
                                       : 0;
                }
                for (long long i = 0; i <= r && timeline.size() < kMaxPlaylistEntries; ++i) {
                    timeline.emplace_back(nextTime, d);
                    nextTime += d;
                }
            } else if (name == u"BaseURL") {
                const QString text = reader.readElementText().trimmed();
                QString& base = levels.empty() ? mpdBase : levels.back().baseUrl;
                if (base.isEmpty()) base = text;
            } else if (name == u"SegmentBase" && !levels.empty()) {
                levels.back().hasSegmentBase = true;
            } else if (name == u"SegmentList" && !levels.empty()) {
                levels.back().hasList = true;
                levels.back().list.clear();
            } else if (name == u"SegmentURL" && !levels.empty() && levels.back().hasList) {
                const auto key = keyOf(at.value(QLatin1String("media")));
                if (!key) continue;
                Last last{*key, std::nullopt};
                const QStringView range = at.value(QLatin1String("mediaRange"));
                if (!range.isEmpty()) last.offset = range.split(u'-').front().toULongLong();
                levels.back().list.push_back(last);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"Representation" && !levels.empty()) {
                if (auto last = lastOfRepresentation()) lasts.push_back(*last);
                levels.pop_back();
            } else if (name == u"AdaptationSet" && !levels.empty()) {
                levels.pop_back();
            }
        }
    }
    if (dynamic || reader.hasError()) return {};
    return lasts;
}

struct EndpointMedium {
    EndpointMedium(int port, std::string token, std::shared_ptr<MediumSession> s)
        : session(std::move(s)), map(port, std::move(token)) {}
    std::shared_ptr<MediumSession> session;
    std::mutex mutex;  // the map grows as the manifests name new origins
    OriginMap map;
    std::unique_ptr<ProgressiveBody> body;  // a progressive medium's, set before it is found
    PlayLead lead;
    Ends ends;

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
    // Past the medium's bound the reply waits for the play; the reader itself is sound.
    if (!medium->lead.hold(*medium->session)) {
        res.status = 503;
        return;
    }
    auto lease = std::make_shared<Lease>(medium, std::move(reader));
    auto provide = [lease, at = first, end, size](http::DataSink& sink) mutable {
        EndpointMedium& medium = lease->medium();
        if (!medium.lead.hold(*medium.session)) return false;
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
            medium.ends.reached();
            return true;
        }
        at += uint64_t(n);
        medium.lead.serve(uint64_t(n));
        if (!sink.write(reinterpret_cast<const char*>(chunk), size_t(n))) return false;
        if (at == size) medium.ends.reached();
        return true;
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
        // Past the medium's bound a segment waits for the play before its host is asked.
        if (!manifest && !medium->lead.hold(*medium->session)) {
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
        // What libVLC is handed in place of a segment ends its stream: the end it then reports
        // is this failure's, not the medium's.
        const auto givenUp = [session = medium->session, manifest] {
            if (!manifest) session->noteSegmentGivenUp();
        };
        // Redirects were followed by our rule: whatever is left is no answer to pass on.
        if (!fetch->waitHead() || (fetch->head().status >= 300 && fetch->head().status < 400)) {
            givenUp();
            res.status = 502;
            return;
        }
        const ReplyHead& reply = fetch->head();
        res.status = reply.status;
        if (reply.status < 200 || reply.status >= 300) {
            givenUp();
            return;
        }
        const std::optional<ContentCoding> coding = contentCodingOf(reply.contentEncoding);
        if (!coding) {
            res.status = 502;
            return;
        }
        // A segment's reply is already the range asked for; a manifest's range is cut here.
        if (manifest) {
            answerManifest(res, *medium, role, HostBody(fetch, *coding),
                           req.get_header_value("Range"));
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
        if (kind == MediaKind::Ts)
            if (const auto picture = pictureOfTs(sniffed)) medium->session->notePicture(*picture);
        copyHeader(res, "Content-Range", reply.contentRange);
        // A type a head cannot carry as the host wrote it is no type: the neutral one stands in.
        const std::string type = reply.contentType.empty() || !http::isFieldValue(reply.contentType)
                                     ? "application/octet-stream"
                                     : reply.contentType;
        unsigned long long length = 0;
        const bool sized = *coding == ContentCoding::Identity &&
                           std::sscanf(reply.contentLength.c_str(), "%llu", &length) == 1;
        if (sized && length == 0) {
            res.set_content("", type);
            return;
        }
        // The segment is whole once its last byte went: the end of a medium is judged by it.
        const auto whole =
            [medium, key = addressKey(target->origin, target->pathAndQuery),
             offset = parseRange(range).value_or(std::pair<uint64_t, uint64_t>()).first,
             lastByte = !reply.ranged() ||
                        (reply.totalSize() != UINT64_MAX && reply.bodyEnd() == reply.totalSize())] {
                medium->ends.served(key, offset, lastByte);
            };
        auto provide = [body, medium, whole, sized, length,
                        sent = uint64_t(0)](http::DataSink& sink) mutable {
            // Past the medium's bound the reply waits for the play: libVLC keeps what it is
            // given, and a play that never moves gets no more.
            if (!medium->lead.hold(*medium->session)) return false;
            char chunk[kChunkBytes];
            const long long n = body->read(chunk, sizeof chunk);
            if (n < 0) {
                // Broke off and could not be resumed: libVLC holds a segment cut short.
                medium->session->noteSegmentGivenUp();
                return false;
            }
            if (n == 0) {
                sink.done();
                whole();
                return true;
            }
            sent += uint64_t(n);
            // Past a segment's bound the reply ends: an endless body would take all the memory
            // there is.
            if (sent > kSegmentBytes) return false;
            medium->lead.serve(uint64_t(n));
            if (!sink.write(chunk, size_t(n))) return false;
            if (sized && sent == length) whole();
            return true;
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
    static void answerManifest(http::Response& res, EndpointMedium& medium, AddressRole role,
                               HostBody body, const std::string& range) {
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
        medium.ends.read(role, *rewritten);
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
    // A reply held for the play would otherwise wait for a play that is gone.
    medium_->lead.close();
    shutConnections();
}

void LoopbackEndpoint::Registration::shutConnections() {
    const std::string& token = medium_->map.token();
    endpoint_->server_->transport.shutConnections([&token](const http::Request& req) {
        const auto target = parseEndpointTarget(req.target);
        return target && target->token == token;
    });
}

void LoopbackEndpoint::Registration::playedTo(std::chrono::milliseconds time,
                                              std::chrono::steady_clock::time_point at) {
    medium_->lead.playedTo(time, at);
}

void LoopbackEndpoint::Registration::restartLead() {
    medium_->lead.restart();
    medium_->ends.restart();
    medium_->session->forgetSegmentGivenUp();
}

bool LoopbackEndpoint::Registration::endServed() const {
    return medium_->ends.wasReached();
}

bool LoopbackEndpoint::Registration::segmentGivenUp() const {
    return medium_->session->segmentGivenUp();
}

// stall
void LoopbackEndpoint::Registration::seeked() {
    std::lock_guard lock(medium_->mutex);
    medium_->asks.clear();
}

}  // namespace media
