#pragma once
// The loopback endpoint's rules, apart from its sockets: how an address of a medium's origins
// maps onto the endpoint and back, which requests it answers, and how an HLS playlist or a DASH
// manifest is rewritten so that every address in it leads to the endpoint.
//
// libVLC's adaptive demux fetches what a manifest names with whatever access module the
// address's scheme picks, and its core re-opens a redirect's Location the same way: so libVLC
// is only ever given endpoint addresses, and the endpoint fetches the origins by our own rule.
//
// An endpoint address is http://127.0.0.1:PORT/TOKEN/N/PATH?QUERY: N is the index of one of the
// medium's origins (scheme, host and port), PATH and QUERY are the origin's own.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// A manifest is read whole to be rewritten: no playlist or manifest of a film comes near this.
inline constexpr size_t kMaxManifestBytes = 8u << 20;

// What an address the endpoint wrote stands for.
enum class AddressRole { HlsPlaylist, DashManifest, Segment };

// The origins one medium may reach through the endpoint, and its token.
class OriginMap {
  public:
    OriginMap(int port, std::string token) : port_(port), token_(std::move(token)) {}

    const std::string& token() const { return token_; }

    // The endpoint address for an absolute address, its origin added to the medium's; empty
    // when it cannot be mapped: not http(s), no host, user information, or the endpoint itself
    // (a loopback host on the endpoint's port).
    // The role is recorded for the mapped address; one recorded as a manifest stays one.
    QString map(const QUrl& address, AddressRole role);
    // The role recorded for an address the endpoint wrote, by the origin index and the path
    // with its query as parseEndpointTarget yields them; Segment for any address never recorded
    // as a manifest (such as one libVLC composes from a DASH SegmentTemplate).
    AddressRole roleOf(size_t origin, std::string_view pathAndQuery) const;

    // The origin's address for an origin index and a normalised path with its query; empty
    // for an index the medium never had.
    QUrl upstream(size_t origin, std::string_view pathAndQuery) const;

  private:
    int port_;
    std::string token_;
    std::vector<QString> origins_;  // "scheme://host:port", index N of the addresses
    std::map<std::pair<size_t, std::string>, AddressRole, std::less<>> manifests_;
};

// Whether an address names a loopback host on the given port.
bool isLoopbackPort(const QUrl& url, int port);

// The Host header the endpoint answers: exactly its own address (a browser led to the port by a
// name that resolves to 127.0.0.1 sends that name).
bool isEndpointHost(std::string_view host, int port);

// A request target taken apart: its dot segments resolved (a step above the root refuses it),
// then the token, the origin index and the origin's path with the query.
struct EndpointTarget {
    std::string token;
    size_t origin = 0;
    std::string pathAndQuery;
};
std::optional<EndpointTarget> parseEndpointTarget(std::string_view target);

// Every address of the manifest rewritten by map, relative ones resolved against base (the
// address the manifest came from) first. nullopt refuses the manifest: an address map cannot
// take, a manifest too large or malformed; for DASH also a DTD, a remote element (xlink) or a
// SegmentBase (which libVLC 3 cannot play: it crashes on one).
std::optional<QByteArray> rewriteHls(const QByteArray& text, const QUrl& base, OriginMap& map);
std::optional<QByteArray> rewriteDash(const QByteArray& text, const QUrl& base, OriginMap& map);

}  // namespace media
