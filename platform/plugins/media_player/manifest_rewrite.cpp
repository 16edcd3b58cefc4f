#include "plugins/media_player/manifest_rewrite.h"

#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace media {

namespace {

// Each manifest may name a few hosts (a CDN, a key server); a longer list is no medium's.
constexpr size_t kMaxOrigins = 32;

bool isLoopbackHost(const QString& host) {
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(name);
    if (address.isNull()) return false;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    // A connection to the unspecified address reaches the loopback one.
    if (v4) return (ip >> 24) == 127 || ip == 0;
    return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6);
}

int defaultPort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

QString resolve(const QUrl& base, const QString& reference) {
    return base.resolved(QUrl(reference.trimmed(), QUrl::TolerantMode))
        .toString(QUrl::FullyEncoded);
}

std::optional<QString> mapReference(OriginMap& map, const QUrl& base, const QString& reference,
                                    AddressRole role) {
    if (reference.trimmed().isEmpty()) return std::nullopt;
    QString mapped = map.map(QUrl(resolve(base, reference), QUrl::StrictMode), role);
    if (mapped.isEmpty()) return std::nullopt;
    return mapped;
}

bool isDotSegment(std::string_view segment, std::string_view dots) {
    // %2e is a dot to every server that decodes the path before it resolves it.
    std::string plain;
    for (size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' &&
            (segment[i + 2] == 'e' || segment[i + 2] == 'E')) {
            plain += '.';
            i += 2;
        } else {
            plain += segment[i];
        }
    }
    return plain == dots;
}

// A playlist's lines carry only what libVLC 3's HLS parser reads (its tag table, by exact name),
// each written anew: a tag's attribute names read as that parser reads them (only A-Z and '-'
// kept of what stands before '=', so "U RI" is URI), its values in one form, every address
// mapped. Comments, blank lines, unknown tags and whatever a tag carries that is no value of
// libVLC's are not passed on.
enum class HlsTag {
    Unknown,
    Inf,
    ByteRange,
    Discontinuity,
    Key,
    Map,
    ProgramDateTime,
    TargetDuration,
    MediaSequence,
    DiscontinuitySequence,
    EndList,
    PlaylistType,
    IFramesOnly,
    Media,
    Start,
    StreamInf,
    SessionKey,
};

HlsTag hlsTag(std::string_view name) {
    static constexpr std::pair<std::string_view, HlsTag> kTags[] = {
        {"EXTINF", HlsTag::Inf},
        {"EXT-X-BYTERANGE", HlsTag::ByteRange},
        {"EXT-X-DISCONTINUITY", HlsTag::Discontinuity},
        {"EXT-X-KEY", HlsTag::Key},
        {"EXT-X-MAP", HlsTag::Map},
        {"EXT-X-PROGRAM-DATE-TIME", HlsTag::ProgramDateTime},
        {"EXT-X-TARGETDURATION", HlsTag::TargetDuration},
        {"EXT-X-MEDIA-SEQUENCE", HlsTag::MediaSequence},
        {"EXT-X-DISCONTINUITY-SEQUENCE", HlsTag::DiscontinuitySequence},
        {"EXT-X-ENDLIST", HlsTag::EndList},
        {"EXT-X-PLAYLIST-TYPE", HlsTag::PlaylistType},
        {"EXT-X-I-FRAMES-ONLY", HlsTag::IFramesOnly},
        {"EXT-X-MEDIA", HlsTag::Media},
        {"EXT-X-START", HlsTag::Start},
        {"EXT-X-STREAM-INF", HlsTag::StreamInf},
        {"EXT-X-SESSION-KEY", HlsTag::SessionKey},
    };
    for (const auto& [known, tag] : kTags)
        if (name == known) return tag;
    return HlsTag::Unknown;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One attribute of a tag's list, as libVLC reads it.
struct HlsAttribute {
    std::string name;  // libVLC's name for it
    std::string raw;   // its value as libVLC keeps it, quotes and all
    // Whatever stood before '=' spells URI in letters of any case (or libVLC reads it so):
    // an address, however written.
    bool address = false;
};

// libVLC's reading of an attribute list: a name of the A-Z and '-' before '=' (anything else
// skipped), then a value to the next ',' outside quotes, a quoted one ending at its closing
// quote, a backslash in quotes taking the next character as it is, and outside quotes only
// '-' to 'z' kept.
std::vector<HlsAttribute> readAttributes(std::string_view field) {
    std::vector<HlsAttribute> out;
    size_t i = 0;
    while (i < field.size()) {
        HlsAttribute attribute;
        std::string letters;
        while (i < field.size()) {
            const char c = field[i++];
            if ((c >= 'A' && c <= 'Z') || c == '-') {
                attribute.name += c;
                if (c != '-') letters += c;
            } else if (c == '=') {
                break;
            } else if (c >= 'a' && c <= 'z') {
                letters += char(c - 'a' + 'A');
            }
        }
        attribute.address = letters == "URI" || attribute.name == "URI";
        bool quoted = false;
        while (i < field.size()) {
            const char c = field[i];
            if (c == '\\' && quoted) {
                if (++i < field.size()) attribute.raw += field[i++];
                continue;
            }
            if (c == ',' && !quoted) {
                ++i;
                break;
            }
            if (c == '"') {
                quoted = !quoted;
                if (!quoted) {
                    attribute.raw += c;
                    ++i;
                    break;
                }
            } else if (!quoted && (c < '-' || c > 'z')) {
                ++i;
                continue;
            }
            attribute.raw += c;
            ++i;
        }
        if (!attribute.name.empty() || attribute.address) out.push_back(std::move(attribute));
    }
    return out;
}

// The text libVLC takes from a quoted value: inside the first and last character, a backslash
// taking the next as it is.
std::string quotedString(const std::string& raw) {
    if (raw.empty() || raw.front() != '"') return raw;
    if (raw.size() < 2) return {};
    std::string out;
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i] == '\\' && ++i + 1 >= raw.size()) break;
        out += raw[i];
    }
    return out;
}

bool isPlainText(std::string_view text) {
    for (const char c : text)
        if (uchar(c) < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() ==
           QByteArrayView(text.data(), qsizetype(text.size()));
}

// A value written so that libVLC reads it as it read the host's: a quoted one quoted, a bare one
// bare; nullopt for one no such form carries (a quote or a backslash inside, a control
// character), which is dropped.
std::optional<std::string> canonicalValue(const std::string& raw) {
    if (!raw.empty() && raw.front() == '"') {
        const std::string text = quotedString(raw);
        if (!isPlainText(text)) return std::nullopt;
        return '"' + text + '"';
    }
    for (const char c : raw)
        if (c < '-' || c > 'z') return std::nullopt;
    return raw;
}

// The leading number libVLC's stream extraction reads, as text it reads the same; "0" when
// there is none, which is what it reads then.
std::string decimalText(std::string_view value) {
    value = trimmed(value);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    size_t n = 0;
    while (n < value.size() && n < 20 && value[n] >= '0' && value[n] <= '9') ++n;
    return n ? std::string(value.substr(0, n)) : std::string("0");
}

std::string floatText(std::string_view value) {
    value = trimmed(value);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number,
                                              std::chars_format::general);
    if (error != std::errc() || !std::isfinite(number)) return "0";
    return std::string(value.data(), size_t(end - value.data()));
}

// A byte range "length[@offset]".
std::string byteRangeText(std::string_view value) {
    const size_t at = value.find('@');
    std::string out = decimalText(value.substr(0, at));
    if (at != std::string_view::npos) out += '@' + decimalText(value.substr(at + 1));
    return out;
}

// What one playlist's rewriting has written so far, within its caps.
class HlsOut {
  public:
    bool line(std::string_view text) {
        if (++lines_ > 8 * kMaxPlaylistEntries ||
            size_t(out_.size()) + text.size() + 1 > kMaxRewrittenBytes)
            return false;
        out_.append(text.data(), qsizetype(text.size()));
        out_.append('\n');
        return true;
    }
    bool entry() { return ++entries_ <= kMaxPlaylistEntries; }
    QByteArray take() { return std::move(out_); }

  private:
    QByteArray out_;
    size_t lines_ = 0, entries_ = 0;
};

class HlsRewriter {
  public:
    HlsRewriter(OriginMap& map, const QUrl& base) : map_(map), base_(base) {}

    std::optional<std::string> address(std::string_view reference, AddressRole role) {
        const auto mapped = mapReference(
            map_, base_, QString::fromUtf8(reference.data(), qsizetype(reference.size())), role);
        if (!mapped) return std::nullopt;
        return mapped->toStdString();
    }

    // The tag's attributes written anew, its URI mapped in role (none: an address is no value of
    // this tag's to libVLC, and is dropped). nullopt refuses the playlist: an address libVLC
    // reads that is not written URI="...", or cannot be mapped.
    std::optional<std::string> attributes(std::string_view field, std::optional<AddressRole> role,
                                          bool* hadUri = nullptr) {
        std::string out;
        std::vector<std::string> seen;
        bool uri = false;
        for (const HlsAttribute& a : readAttributes(field)) {
            std::string value;
            if (a.address) {
                if (!role) continue;
                if (a.name != "URI" || a.raw.size() < 2 || a.raw.front() != '"' ||
                    a.raw.back() != '"')
                    return std::nullopt;
                // libVLC reads the first of a name.
                if (uri) continue;
                const auto mapped = address(trimmed(quotedString(a.raw)), *role);
                if (!mapped) return std::nullopt;
                value = '"' + *mapped + '"';
                uri = true;
            } else {
                if (std::find(seen.begin(), seen.end(), a.name) != seen.end()) continue;
                const auto canonical = canonicalValue(a.raw);
                if (!canonical) continue;
                value = *canonical;
            }
            seen.push_back(a.name);
            if (!out.empty()) out += ',';
            out += a.name + '=' + value;
        }
        if (hadUri) *hadUri = uri;
        return out;
    }

  private:
    OriginMap& map_;
    const QUrl& base_;
};

// The raw value of a tag's first attribute of the name, as libVLC compares it.
std::optional<std::string> attributeValue(std::string_view field, std::string_view name) {
    for (const HlsAttribute& a : readAttributes(field))
        if (a.name == name) return a.raw;
    return std::nullopt;
}

// A DASH manifest as libVLC's DOM reader keeps it, of the elements its MPD parser reads only:
// elements by their qualified name (a prefixed one is none of them), the attributes it reads of
// each, and the last text (or CDATA section) that is not all white space. An element it does not
// know is not kept, but what it holds is: the parser finds periods, sets, representations, segment
// URLs and timeline entries at any depth below their parent.
enum class DashElement {
    Mpd,
    ProgramInformation,
    Title,
    Source,
    Copyright,
    BaseUrl,
    Period,
    AdaptationSet,
    Representation,
    Role,
    SegmentBase,
    SegmentList,
    SegmentTemplate,
    SegmentTimeline,
    S,
    SegmentUrl,
    Initialization,
};

struct DashKnown {
    QLatin1String name;
    DashElement element;
    std::vector<const char*> attributes;
    bool text;
};

const std::vector<DashKnown>& dashKnown() {
    static const std::vector<DashKnown> known = {
        {QLatin1String("MPD"),
         DashElement::Mpd,
         {"mediaPresentationDuration", "minBufferTime", "minimumUpdatePeriod", "maxSegmentDuration",
          "type", "availabilityStartTime", "availabilityEndTime", "timeShiftBufferDepth",
          "suggestedPresentationDelay", "profiles", "profile"},
         false},
        {QLatin1String("ProgramInformation"), DashElement::ProgramInformation, {}, false},
        {QLatin1String("Title"), DashElement::Title, {}, true},
        {QLatin1String("Source"), DashElement::Source, {}, true},
        {QLatin1String("Copyright"), DashElement::Copyright, {}, true},
        {QLatin1String("BaseURL"),
         DashElement::BaseUrl,
         {"availabilityTimeOffset", "availabilityTimeComplete"},
         true},
        {QLatin1String("Period"),
         DashElement::Period,
         {"id", "start", "duration", "timescale", "availabilityTimeOffset",
          "availabilityTimeComplete"},
         false},
        {QLatin1String("AdaptationSet"),
         DashElement::AdaptationSet,
         {"id", "mimeType", "lang", "bitstreamSwitching", "segmentAlignment", "width", "height",
          "timescale", "availabilityTimeOffset", "availabilityTimeComplete"},
         false},
        {QLatin1String("Representation"),
         DashElement::Representation,
         {"id", "width", "height", "bandwidth", "mimeType", "codecs", "timescale",
          "availabilityTimeOffset", "availabilityTimeComplete"},
         false},
        {QLatin1String("Role"), DashElement::Role, {"schemeIdUri", "value"}, false},
        {QLatin1String("SegmentBase"),
         DashElement::SegmentBase,
         {"indexRange", "timescale", "availabilityTimeOffset", "availabilityTimeComplete"},
         false},
        {QLatin1String("SegmentList"),
         DashElement::SegmentList,
         {"duration", "timescale", "startNumber", "availabilityTimeOffset",
          "availabilityTimeComplete"},
         false},
        {QLatin1String("SegmentTemplate"),
         DashElement::SegmentTemplate,
         {"media", "initialization", "startNumber", "timescale", "duration",
          "availabilityTimeOffset", "availabilityTimeComplete"},
         false},
        {QLatin1String("SegmentTimeline"), DashElement::SegmentTimeline, {"startNumber"}, false},
        {QLatin1String("S"), DashElement::S, {"t", "d", "r"}, false},
        {QLatin1String("SegmentURL"), DashElement::SegmentUrl, {"media", "mediaRange"}, false},
        {QLatin1String("Initialization"),
         DashElement::Initialization,
         {"sourceURL", "range"},
         false},
    };
    return known;
}

struct DashNode {
    const DashKnown* known = nullptr;
    std::vector<std::pair<QString, QString>> attributes;
    QString text;
    struct Child {
        bool direct;  // a child in the document, not one below an element libVLC does not know
        std::unique_ptr<DashNode> node;
    };
    std::vector<Child> children;

    DashElement element() const { return known->element; }
    const QString* attribute(QLatin1String name) const {
        for (const auto& [key, value] : attributes)
            if (key == name) return &value;
        return nullptr;
    }
    const DashNode* firstChild(DashElement e) const {
        for (const Child& c : children)
            if (c.direct && c.node->element() == e) return c.node.get();
        return nullptr;
    }
    // libVLC's search by name: every one below, in document order, none inside another.
    void find(DashElement e, std::vector<const DashNode*>& out) const {
        for (const Child& c : children) {
            if (c.node->element() == e)
                out.push_back(c.node.get());
            else
                c.node->find(e, out);
        }
    }
    std::vector<const DashNode*> all(DashElement e) const {
        std::vector<const DashNode*> out;
        find(e, out);
        return out;
    }
};

// The DASH namespaces libVLC takes an MPD by (it looks for one inside xmlns, in any case).
bool isDashNamespace(const QString& ns) {
    for (const char* known : {"urn:mpeg:mpegB:schema:DASH:MPD:DIS2011",
                              "urn:mpeg:schema:dash:mpd:2011", "urn:mpeg:DASH:schema:MPD:2011"})
        if (ns.contains(QLatin1String(known), Qt::CaseInsensitive)) return true;
    return false;
}

// What a segment index or an initialization section may span: a sidx of kMaxPlaylistEntries
// references takes 600 KB, an initialization section a few kilobytes.
constexpr uint64_t kMaxIndexBytes = 1u << 20;
constexpr uint64_t kMaxInitializationBytes = 1u << 20;

// A byte range "first-last" as written anew: two decimals, first <= last, spanning at most
// limit bytes; nullopt for anything else (libVLC's reading of one would take a sign, a blank
// or a wrapped number).
std::optional<QString> byteRange(const QString& value, uint64_t limit) {
    const QString text = value.trimmed();
    const qsizetype dash = text.indexOf(u'-');
    if (dash <= 0) return std::nullopt;
    const auto number = [](QStringView digits) -> std::optional<uint64_t> {
        if (digits.isEmpty() || digits.size() > 15) return std::nullopt;
        uint64_t n = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9') return std::nullopt;
            n = n * 10 + uint64_t(c.unicode() - u'0');
        }
        return n;
    };
    const auto first = number(QStringView(text).left(dash));
    const auto last = number(QStringView(text).mid(dash + 1));
    if (!first || !last || *last < *first || *last - *first >= limit) return std::nullopt;
    return QStringLiteral("%1-%2").arg(*first).arg(*last);
}

class DashWriter {
  public:
    DashWriter(OriginMap& map, QByteArray& out) : map_(map), writer_(&out) {}

    bool write(const DashNode& root, const QString& ns, const QUrl& base) {
        writer_.writeStartDocument();
        writer_.writeStartElement(QStringLiteral("MPD"));
        if (isDashNamespace(ns))
            writer_.writeAttribute(QStringLiteral("xmlns"),
                                   QStringLiteral("urn:mpeg:dash:schema:mpd:2011"));
        attributes(root);
        if (const DashNode* info = root.firstChild(DashElement::ProgramInformation)) {
            writer_.writeStartElement(QStringLiteral("ProgramInformation"));
            for (DashElement e : {DashElement::Title, DashElement::Source, DashElement::Copyright})
                if (const DashNode* text = info->firstChild(e))
                    writer_.writeTextElement(text->known->name, text->text);
            writer_.writeEndElement();
        }
        QUrl own = base;
        bool first = true;
        for (const DashNode::Child& c : root.children) {
            if (!c.direct || c.node->element() != DashElement::BaseUrl) continue;
            const auto next = baseUrl(*c.node, base);
            if (!next) return false;
            if (first && next->isValid()) own = *next;
            first = first && !next->isValid();
        }
        for (const DashNode* period : root.all(DashElement::Period))
            if (!this->period(*period, own)) return false;
        writer_.writeEndElement();
        writer_.writeEndDocument();
        return true;
    }

  private:
    void attributes(const DashNode& node, std::initializer_list<QLatin1String> except = {}) {
        for (const auto& [name, value] : node.attributes)
            if (std::find(except.begin(), except.end(), name) == except.end())
                writer_.writeAttribute(name, value);
    }

    // The BaseURL written with its address mapped; what it makes the base of what it stands in
    // (invalid for an empty one, which libVLC does not use); nullopt refuses the manifest.
    std::optional<QUrl> baseUrl(const DashNode& node, const QUrl& base) {
        const QString text = node.text.trimmed();
        if (text.isEmpty()) return QUrl();
        const auto mapped = mapReference(map_, base, text, AddressRole::Segment);
        if (!mapped) return std::nullopt;
        writer_.writeStartElement(QStringLiteral("BaseURL"));
        attributes(node);
        writer_.writeCharacters(*mapped);
        writer_.writeEndElement();
        return QUrl(resolve(base, text));
    }

    // The first BaseURL of an element, written; the base its content resolves against.
    std::optional<QUrl> ownBase(const DashNode& node, const QUrl& base) {
        const DashNode* first = node.firstChild(DashElement::BaseUrl);
        if (!first) return base;
        const auto next = baseUrl(*first, base);
        if (!next) return std::nullopt;
        return next->isValid() ? *next : base;
    }

    bool address(const DashNode& node, QLatin1String name, const QUrl& base) {
        const QString* value = node.attribute(name);
        if (!value || value->trimmed().isEmpty()) return true;
        const auto mapped = mapReference(map_, base, *value, AddressRole::Segment);
        if (!mapped) return false;
        writer_.writeAttribute(name, *mapped);
        return true;
    }

    bool entry() { return ++entries_ <= kMaxPlaylistEntries; }

    // SegmentBase, SegmentList, SegmentTemplate: the first of each libVLC reads.
    bool segmentInformation(const DashNode& node, const QUrl& base) {
        if (const DashNode* single = node.firstChild(DashElement::SegmentBase)) {
            // A file with its segment index (the on-demand profile) plays; libVLC 3 crashes on
            // one that names no index to find its segments by.
            const QString* index = single->attribute(QLatin1String("indexRange"));
            const auto range = index ? byteRange(*index, kMaxIndexBytes) : std::nullopt;
            if (!range) return false;
            writer_.writeStartElement(QStringLiteral("SegmentBase"));
            writer_.writeAttribute(QStringLiteral("indexRange"), *range);
            attributes(*single, {QLatin1String("indexRange")});
            if (const DashNode* init = single->firstChild(DashElement::Initialization))
                if (!initialization(*init, base)) return false;
            writer_.writeEndElement();
        }
        if (const DashNode* list = node.firstChild(DashElement::SegmentList)) {
            writer_.writeStartElement(QStringLiteral("SegmentList"));
            attributes(*list);
            if (const DashNode* init = list->firstChild(DashElement::Initialization))
                if (!initialization(*init, base)) return false;
            for (const DashNode* url : list->all(DashElement::SegmentUrl)) {
                if (!entry()) return false;
                writer_.writeStartElement(QStringLiteral("SegmentURL"));
                if (!address(*url, QLatin1String("media"), base)) return false;
                attributes(*url, {QLatin1String("media")});
                writer_.writeEndElement();
            }
            writer_.writeEndElement();
        }
        if (const DashNode* t = node.firstChild(DashElement::SegmentTemplate)) {
            writer_.writeStartElement(QStringLiteral("SegmentTemplate"));
            if (!address(*t, QLatin1String("media"), base) ||
                !address(*t, QLatin1String("initialization"), base))
                return false;
            attributes(*t, {QLatin1String("media"), QLatin1String("initialization")});
            if (const DashNode* init = t->firstChild(DashElement::Initialization))
                if (!initialization(*init, base)) return false;
            if (const DashNode* timeline = t->firstChild(DashElement::SegmentTimeline)) {
                writer_.writeStartElement(QStringLiteral("SegmentTimeline"));
                attributes(*timeline);
                for (const DashNode* s : timeline->all(DashElement::S)) {
                    if (!entry()) return false;
                    writer_.writeEmptyElement(QStringLiteral("S"));
                    attributes(*s);
                }
                writer_.writeEndElement();
            }
            writer_.writeEndElement();
        }
        return true;
    }

    bool initialization(const DashNode& node, const QUrl& base) {
        writer_.writeEmptyElement(QStringLiteral("Initialization"));
        if (!address(node, QLatin1String("sourceURL"), base)) return false;
        if (const QString* value = node.attribute(QLatin1String("range"))) {
            const auto range = byteRange(*value, kMaxInitializationBytes);
            if (!range) return false;
            writer_.writeAttribute(QStringLiteral("range"), *range);
        }
        attributes(node, {QLatin1String("sourceURL"), QLatin1String("range")});
        return true;
    }

    bool period(const DashNode& node, const QUrl& base) {
        writer_.writeStartElement(QStringLiteral("Period"));
        attributes(node);
        const auto own = ownBase(node, base);
        if (!own || !segmentInformation(node, *own)) return false;
        for (const DashNode* set : node.all(DashElement::AdaptationSet)) {
            if (!entry()) return false;
            writer_.writeStartElement(QStringLiteral("AdaptationSet"));
            attributes(*set);
            const auto setBase = ownBase(*set, *own);
            if (!setBase) return false;
            if (const DashNode* role = set->firstChild(DashElement::Role)) {
                writer_.writeEmptyElement(QStringLiteral("Role"));
                attributes(*role);
            }
            if (!segmentInformation(*set, *setBase)) return false;
            for (const DashNode* rep : set->all(DashElement::Representation)) {
                if (!entry()) return false;
                writer_.writeStartElement(QStringLiteral("Representation"));
                attributes(*rep);
                const auto repBase = ownBase(*rep, *setBase);
                if (!repBase || !segmentInformation(*rep, *repBase)) return false;
                writer_.writeEndElement();
            }
            writer_.writeEndElement();
        }
        writer_.writeEndElement();
        return true;
    }

    OriginMap& map_;
    QXmlStreamWriter writer_;
    size_t entries_ = 0;
};
}  // namespace

bool isLoopbackPort(const QUrl& url, int port) {
    return defaultPort(url) == port && isLoopbackHost(url.host());
}

OriginMap::OriginMap(int port, std::string token)
    : port_(port),
      token_(std::move(token)),
      seed_(size_t(QRandomGenerator::system()->generate64())) {}

QString OriginMap::map(const QUrl& address, AddressRole role) {
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty()) return {};
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    if (isLoopbackPort(address, port_)) return {};
    const QString host = address.host(QUrl::FullyEncoded);
    const QString origin = scheme + QStringLiteral("://") +
                           (host.contains(u':') ? u'[' + host + u']' : host) + u':' +
                           QString::number(defaultPort(address));
    auto found = std::find(origins_.begin(), origins_.end(), origin);
    if (found == origins_.end()) {
        if (origins_.size() >= kMaxOrigins) return {};
        found = origins_.insert(origins_.end(), origin);
    }
    QString path = address.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/')) path.prepend(u'/');
    QString target = QStringLiteral("/%1/%2%3")
                         .arg(QString::fromStdString(token_))
                         .arg(found - origins_.begin())
                         .arg(path);
    if (address.hasQuery()) target += u'?' + address.query(QUrl::FullyEncoded);
    // Recorded as the endpoint will read the request: its dot segments (%2e included) resolved,
    // which may lead into another of the medium's origins, or out of its token.
    const auto read = parseEndpointTarget(target.toStdString());
    if (!read || read->token != token_) return {};
    if (!record(std::to_string(read->origin) + read->pathAndQuery, role)) return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + target;
}

bool OriginMap::record(const std::string& key, AddressRole role) {
    const auto manifest = manifests_.find(key);
    if (manifest != manifests_.end()) return manifest->second == role;
    const size_t hash = qHash(QByteArrayView(key.data(), qsizetype(key.size())), seed_);
    if (role == AddressRole::Segment) {
        if (segments_.insert(hash).second) {
            order_.push_back(hash);
            if (order_.size() > 2 * kMaxPlaylistEntries) {
                segments_.erase(order_.front());
                order_.pop_front();
            }
        }
        return true;
    }
    if (segments_.count(hash) || manifests_.size() >= kMaxPlaylistEntries) return false;
    manifests_.emplace(key, role);
    return true;
}

AddressRole OriginMap::roleOf(size_t origin, std::string_view pathAndQuery) const {
    const auto found = manifests_.find(std::to_string(origin) + std::string(pathAndQuery));
    return found == manifests_.end() ? AddressRole::Segment : found->second;
}

QUrl OriginMap::upstream(size_t origin, std::string_view pathAndQuery) const {
    if (origin >= origins_.size()) return {};
    return QUrl(
        origins_[origin] + QString::fromUtf8(pathAndQuery.data(), qsizetype(pathAndQuery.size())),
        QUrl::TolerantMode);
}

bool isEndpointHost(std::string_view host, int port) {
    return host == "127.0.0.1:" + std::to_string(port);
}

std::optional<EndpointTarget> parseEndpointTarget(std::string_view target) {
    if (target.empty() || target.front() != '/') return std::nullopt;
    const size_t queryAt = target.find('?');
    const std::string_view path = target.substr(0, queryAt);
    const std::string_view query =
        queryAt == std::string_view::npos ? std::string_view() : target.substr(queryAt);
    if (path.find('#') != std::string_view::npos) return std::nullopt;

    std::vector<std::string_view> segments;
    bool trailingSlash = false;
    for (size_t at = 1; at <= path.size();) {
        size_t next = path.find('/', at);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view segment = path.substr(at, next - at);
        trailingSlash = next < path.size() && next + 1 == path.size();
        if (isDotSegment(segment, "..")) {
            // Above the root is nowhere.
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else if (!isDotSegment(segment, ".") && !(segment.empty() && next < path.size())) {
            segments.push_back(segment);
        }
        at = next + 1;
    }
    if (segments.size() < 3 || segments[0].empty() || segments[1].empty()) return std::nullopt;
    EndpointTarget out;
    out.token = std::string(segments[0]);
    if (segments[1].size() > 3 || !std::all_of(segments[1].begin(), segments[1].end(),
                                               [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    out.origin = std::stoul(std::string(segments[1]));
    for (size_t i = 2; i < segments.size(); ++i) {
        out.pathAndQuery += '/';
        out.pathAndQuery += segments[i];
    }
    if (trailingSlash && !segments.back().empty()) out.pathAndQuery += '/';
    out.pathAndQuery += query;
    return out;
}

std::optional<QByteArray> rewriteHls(const QByteArray& text, const QUrl& base, OriginMap& map) {
    if (size_t(text.size()) > kMaxManifestBytes) return std::nullopt;
    std::string_view bytes(text.constData(), size_t(text.size()));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // A playlist is UTF-8; anything else is no playlist libVLC should read.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;

    // The lines one at a time, each trimmed: the text is never held twice over.
    size_t at = 0;
    auto nextLine = [&](std::string_view& line) {
        if (at > bytes.size()) return false;
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        line = trimmed(bytes.substr(at, end - at));
        at = end + 1;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line.substr(0, 7) != "#EXTM3U" || (line.size() > 7 && !isBlank(line[7])))
        return std::nullopt;
    const size_t body = at;
    // A master playlist is one with a variant: libVLC then reads its variants, renditions, first
    // session key and start, and nothing else of it.
    bool master = false;
    while (!master && nextLine(line))
        master =
            line.substr(0, 17) == "#EXT-X-STREAM-INF" && (line.size() == 17 || line[17] == ':');
    at = body;

    HlsOut out;
    HlsRewriter rewriter(map, base);
    out.line("#EXTM3U");
    HlsTag last = HlsTag::Unknown;  // the tag a URI line belongs to, as libVLC pairs them
    std::string variant;            // the attributes of a variant waiting for its URI line
    bool startSeen = false, sessionKeySeen = false;
    while (nextLine(line)) {
        if (line.empty()) {
            last = HlsTag::Unknown;
            continue;
        }
        if (line.front() != '#') {
            const bool isVariant = last == HlsTag::StreamInf;
            last = HlsTag::Unknown;
            // A master's lone URI is read by no one.
            if (master && !isVariant) continue;
            if (!out.entry()) return std::nullopt;
            const auto mapped =
                rewriter.address(line, isVariant ? AddressRole::HlsPlaylist : AddressRole::Segment);
            if (!mapped) return std::nullopt;
            if (isVariant && !out.line("#EXT-X-STREAM-INF:" + variant)) return std::nullopt;
            if (!out.line(*mapped)) return std::nullopt;
            continue;
        }
        // A comment, which leaves a variant waiting for its URI.
        if (line.substr(0, 4) != "#EXT") continue;
        const size_t colon = line.find(':');
        const std::string_view name =
            line.substr(1, colon == std::string_view::npos ? line.size() - 1 : colon - 1);
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        const HlsTag tag = hlsTag(name);
        last = tag;
        std::optional<std::string> written;
        switch (tag) {
            case HlsTag::Unknown:
                break;
            case HlsTag::StreamInf: {
                bool uri = false;
                const auto attributes = rewriter.attributes(value, AddressRole::HlsPlaylist, &uri);
                // libVLC would take a URI attribute for the variant's address, quotes and all.
                if (!attributes || uri) return std::nullopt;
                variant = *attributes;
                break;
            }
            case HlsTag::Media: {
                if (!master) break;
                bool uri = false;
                const auto attributes = rewriter.attributes(value, AddressRole::HlsPlaylist, &uri);
                if (!attributes) return std::nullopt;
                // A rendition without its own playlist is none to libVLC.
                if (uri) {
                    if (!out.entry()) return std::nullopt;
                    written = "#EXT-X-MEDIA:" + *attributes;
                }
                break;
            }
            case HlsTag::SessionKey:
            case HlsTag::Key: {
                if ((tag == HlsTag::SessionKey) != master) break;
                if (tag == HlsTag::SessionKey && std::exchange(sessionKeySeen, true)) break;
                // libVLC fetches an AES-128 key only; any other leaves the segments as they are.
                const bool aes = attributeValue(value, "METHOD") == "AES-128";
                bool uri = false;
                const auto attributes = rewriter.attributes(
                    value, aes ? std::optional(AddressRole::Segment) : std::nullopt, &uri);
                if (!attributes) return std::nullopt;
                if (tag == HlsTag::SessionKey && !uri) break;
                written =
                    (tag == HlsTag::Key ? "#EXT-X-KEY:" : "#EXT-X-SESSION-KEY:") + *attributes;
                break;
            }
            case HlsTag::Map: {
                if (master) break;
                bool uri = false;
                const auto attributes = rewriter.attributes(value, AddressRole::Segment, &uri);
                if (!attributes) return std::nullopt;
                if (uri) written = "#EXT-X-MAP:" + *attributes;
                break;
            }
            case HlsTag::Start: {
                if (std::exchange(startSeen, true)) break;
                const auto attributes = rewriter.attributes(value, std::nullopt);
                if (!attributes) return std::nullopt;
                written = "#EXT-X-START:" + *attributes;
                break;
            }
            default:
                if (master) break;
                switch (tag) {
                    case HlsTag::Inf:
                        written = "#EXTINF:" + floatText(value.substr(0, value.find(','))) + ',';
                        break;
                    case HlsTag::ByteRange:
                        written = "#EXT-X-BYTERANGE:" + byteRangeText(value);
                        break;
                    case HlsTag::TargetDuration:
                        written = "#EXT-X-TARGETDURATION:" + decimalText(value);
                        break;
                    case HlsTag::MediaSequence:
                        written = "#EXT-X-MEDIA-SEQUENCE:" + decimalText(value);
                        break;
                    case HlsTag::DiscontinuitySequence:
                        written = "#EXT-X-DISCONTINUITY-SEQUENCE:" + decimalText(value);
                        break;
                    case HlsTag::PlaylistType:
                        // libVLC tells VOD from anything else.
                        written = std::string("#EXT-X-PLAYLIST-TYPE:") +
                                  (value == "VOD" ? "VOD" : "EVENT");
                        break;
                    case HlsTag::ProgramDateTime:
                        if (std::all_of(value.begin(), value.end(), [](char c) {
                                return std::isalnum(uchar(c)) || c == ':' || c == '.' || c == '+' ||
                                       c == '-';
                            }))
                            written = "#EXT-X-PROGRAM-DATE-TIME:" + std::string(value);
                        break;
                    case HlsTag::Discontinuity:
                    case HlsTag::EndList:
                    case HlsTag::IFramesOnly:
                        written = '#' + std::string(name);
                        break;
                    default:
                        break;
                }
        }
        if (written && !out.line(*written)) return std::nullopt;
    }
    return out.take();
}

std::optional<QByteArray> rewriteDash(const QByteArray& text, const QUrl& base, OriginMap& map) {
    if (size_t(text.size()) > kMaxManifestBytes) return std::nullopt;
    QXmlStreamReader reader(text);
    DashNode root;
    QString ns;
    // The open elements: a kept node, or null for one libVLC does not know.
    std::vector<DashNode*> open;
    size_t nodes = 0;
    QString chunk;  // the text being read, not yet known to be all of one text node
    auto endChunk = [&] {
        if (!open.empty() && open.back() && open.back()->known->text && !chunk.trimmed().isEmpty())
            open.back()->text = chunk;
        chunk.clear();
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::Characters || reader.isCDATA()) endChunk();
        switch (token) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::Invalid:
                return std::nullopt;
            case QXmlStreamReader::StartElement: {
                const QStringView name = reader.qualifiedName();
                if (open.size() >= 64 || ++nodes > 2 * kMaxPlaylistEntries) return std::nullopt;
                const DashKnown* known = nullptr;
                for (const DashKnown& k : dashKnown())
                    if (name == k.name) known = &k;
                if (nodes == 1) {
                    if (!known || known->element != DashElement::Mpd) return std::nullopt;
                    for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
                        if (d.prefix().isEmpty()) ns = d.namespaceUri().toString();
                }
                DashNode* node = nullptr;
                if (known) {
                    for (const QXmlStreamAttribute& a : reader.attributes())
                        // A remote element is no part of this text: libVLC 3 cannot fetch it.
                        if (a.name() == u"href") return std::nullopt;
                    if (nodes == 1) {
                        node = &root;
                    } else {
                        DashNode* parent = nullptr;
                        for (auto it = open.rbegin(); it != open.rend() && !parent; ++it)
                            parent = *it;
                        if (parent) {
                            parent->children.push_back(
                                {open.back() == parent, std::make_unique<DashNode>()});
                            node = parent->children.back().node.get();
                        }
                    }
                    if (node) {
                        node->known = known;
                        for (const QXmlStreamAttribute& a : reader.attributes())
                            for (const char* wanted : known->attributes)
                                if (a.qualifiedName() == QLatin1String(wanted))
                                    node->attributes.emplace_back(QLatin1String(wanted),
                                                                  a.value().toString());
                    }
                }
                open.push_back(node);
                break;
            }
            case QXmlStreamReader::EndElement:
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (reader.isCDATA()) {
                    chunk = reader.text().toString();
                    // A CDATA section is a text node of its own, white space or not.
                    if (!open.empty() && open.back() && open.back()->known->text)
                        open.back()->text = chunk;
                    chunk.clear();
                } else {
                    chunk += reader.text();
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError() || nodes == 0) return std::nullopt;
    QByteArray out;
    if (!DashWriter(map, out).write(root, ns, base)) return std::nullopt;
    if (size_t(out.size()) > kMaxRewrittenBytes) return std::nullopt;
    return out;
}

}  // namespace media
