#include "plugins/media_player/manifest_rewrite.h"

#include <QHostAddress>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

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
                                    AddressRole role = AddressRole::Segment) {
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

// An HLS tag's attribute list, its URI values mapped; false when it cannot be read.
bool rewriteAttributes(QString& line, OriginMap& map, const QUrl& base, AddressRole role) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return false;
    QString out = line.left(colon + 1);
    qsizetype i = colon + 1;
    while (i < line.size()) {
        const qsizetype equals = line.indexOf(u'=', i);
        if (equals < 0) return false;
        const QString name = line.mid(i, equals - i);
        if (name.contains(u',') || name.contains(u'"')) return false;
        qsizetype end;
        QString value;
        if (equals + 1 < line.size() && line[equals + 1] == u'"') {
            const qsizetype close = line.indexOf(u'"', equals + 2);
            if (close < 0) return false;
            value = line.mid(equals + 2, close - equals - 2);
            end = close + 1;
        } else {
            end = line.indexOf(u',', equals + 1);
            if (end < 0) end = line.size();
            value = line.mid(equals + 1, end - equals - 1);
            // An address is a quoted string; a bare one is no HLS.
            if (name.trimmed().compare(QLatin1String("URI"), Qt::CaseInsensitive) == 0)
                return false;
        }
        out += name + u'=';
        if (name.trimmed().compare(QLatin1String("URI"), Qt::CaseInsensitive) == 0) {
            const auto mapped = mapReference(map, base, value, role);
            if (!mapped) return false;
            out += u'"' + *mapped + u'"';
        } else {
            out += line.mid(equals + 1, end - equals - 1);
        }
        if (end < line.size()) {
            if (line[end] != u',') return false;
            out += u',';
            ++end;
        }
        i = end;
    }
    line = out;
    return true;
}

}  // namespace

bool isLoopbackPort(const QUrl& url, int port) {
    return defaultPort(url) == port && isLoopbackHost(url.host());
}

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
    QString mapped = QStringLiteral("http://127.0.0.1:%1/%2/%3%4")
                         .arg(port_)
                         .arg(QString::fromStdString(token_))
                         .arg(found - origins_.begin())
                         .arg(path);
    if (address.hasQuery()) mapped += u'?' + address.query(QUrl::FullyEncoded);
    if (role != AddressRole::Segment) {
        const qsizetype at = mapped.indexOf(u'/', qsizetype(sizeof "http://") - 1);
        if (const auto target = parseEndpointTarget(mapped.mid(at).toStdString()))
            manifests_.try_emplace({target->origin, target->pathAndQuery}, role);
    }
    return mapped;
}

AddressRole OriginMap::roleOf(size_t origin, std::string_view pathAndQuery) const {
    const auto found = manifests_.find(std::pair(origin, std::string(pathAndQuery)));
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
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A playlist is UTF-8; anything else is no playlist libVLC should read.
    if (bytes.contains('\0')) return std::nullopt;
    const QString decoded = QString::fromUtf8(bytes);
    QStringList lines = decoded.split(u'\n');
    if (lines.isEmpty() || !lines.front().trimmed().startsWith(QLatin1String("#EXTM3U")))
        return std::nullopt;
    bool variant = false;  // the next address line is a variant's playlist
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        if (trimmed.startsWith(u'#')) {
            if (trimmed.startsWith(QLatin1String("#EXT-X-STREAM-INF"))) variant = true;
            // A segment's title is free text, and no address.
            if (trimmed.startsWith(QLatin1String("#EXTINF:")) ||
                !trimmed.contains(QLatin1String("URI="), Qt::CaseInsensitive))
                continue;
            line = trimmed;
            const bool playlist = trimmed.startsWith(QLatin1String("#EXT-X-MEDIA:")) ||
                                  trimmed.startsWith(QLatin1String("#EXT-X-I-FRAME-STREAM-INF:"));
            if (!rewriteAttributes(line, map, base,
                                   playlist ? AddressRole::HlsPlaylist : AddressRole::Segment))
                return std::nullopt;
            continue;
        }
        const auto mapped = mapReference(
            map, base, trimmed,
            std::exchange(variant, false) ? AddressRole::HlsPlaylist : AddressRole::Segment);
        if (!mapped) return std::nullopt;
        line = *mapped;
    }
    return lines.join(u'\n').toUtf8();
}

std::optional<QByteArray> rewriteDash(const QByteArray& text, const QUrl& base, OriginMap& map) {
    if (size_t(text.size()) > kMaxManifestBytes) return std::nullopt;
    QXmlStreamReader reader(text);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    // The base each open element's content resolves against, and whether a BaseURL set it.
    QList<QUrl> bases{base};
    QList<bool> ownBase{false};
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::Invalid:
                return std::nullopt;
            case QXmlStreamReader::StartElement: {
                const QStringView name = reader.name();
                if (!rootSeen && name != u"MPD") return std::nullopt;
                rootSeen = true;
                if (name == u"SegmentBase") return std::nullopt;
                for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
                    if (ns.prefix().isEmpty())
                        writer.writeDefaultNamespace(ns.namespaceUri().toString());
                    else
                        writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
                }
                if (name == u"BaseURL" || name == u"Location") {
                    const QString ns = reader.namespaceUri().toString();
                    const QString local = name.toString();
                    const QXmlStreamAttributes attributes = reader.attributes();
                    const QString value =
                        reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    if (reader.hasError()) return std::nullopt;
                    // A Location is the manifest's own new address, whatever BaseURL says.
                    const QUrl& from = local == u"Location" ? base : bases.back();
                    const auto mapped = mapReference(
                        map, from, value,
                        local == u"Location" ? AddressRole::DashManifest : AddressRole::Segment);
                    if (!mapped) return std::nullopt;
                    if (local == u"BaseURL" && !ownBase.back()) {
                        bases.back() = QUrl(resolve(from, value));
                        ownBase.back() = true;
                    }
                    writer.writeStartElement(ns, local);
                    writer.writeAttributes(attributes);
                    writer.writeCharacters(*mapped);
                    writer.writeEndElement();
                    break;
                }
                writer.writeStartElement(reader.namespaceUri().toString(), name.toString());
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    const QStringView key = attribute.name();
                    if (key == u"href") return std::nullopt;
                    if (key == u"media" || key == u"initialization" || key == u"sourceURL" ||
                        key == u"index") {
                        const auto mapped =
                            mapReference(map, bases.back(), attribute.value().toString());
                        if (!mapped) return std::nullopt;
                        writer.writeAttribute(attribute.namespaceUri().toString(), key.toString(),
                                              *mapped);
                    } else {
                        writer.writeAttribute(attribute);
                    }
                }
                bases.append(bases.back());
                ownBase.append(false);
                break;
            }
            case QXmlStreamReader::EndElement:
                writer.writeEndElement();
                bases.removeLast();
                ownBase.removeLast();
                break;
            default:
                writer.writeCurrentToken(reader);
                break;
        }
    }
    if (reader.hasError() || !rootSeen) return std::nullopt;
    return out;
}

}  // namespace media
