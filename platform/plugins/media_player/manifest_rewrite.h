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

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace media {

// A manifest is read whole to be rewritten: no playlist or manifest of a film comes near this.
inline constexpr size_t kMaxManifestBytes = 8u << 20;
// What one playlist or manifest may name: a 24-hour film of 2 s segments has 43,200 segments.
// libVLC keeps an object for each, and re-reads a live playlist every few seconds.
inline constexpr size_t kMaxPlaylistEntries = 50000;
// What libVLC is handed for one playlist or manifest: every address written anew is an endpoint
// address of some 60 bytes more than a short name, so a list of short lines grows.
inline constexpr size_t kMaxRewrittenBytes = 16u << 20;

// What an address the endpoint wrote stands for.
enum class AddressRole { HlsPlaylist, DashManifest, Segment };

// The origins one medium may reach through the endpoint, its token, and what each address it
// wrote stands for.
//
// An address stands for one thing for the medium's life: naming it in another role (a segment
// that is also a playlist, a playlist named as an MPD) refuses the address, and so the manifest
// that named it. Manifest addresses are few (a master's variants and renditions) and are kept
// while the medium lives, up to kMaxPlaylistEntries; past that a new one is refused. Segment
// addresses only serve to find such a clash: the most recent 2 * kMaxPlaylistEntries are kept,
// the oldest forgotten first, so that a live playlist sliding on for hours costs no more; a
// forgotten one is still a segment, which is what an address never named as a manifest is.
class OriginMap {
  public:
    OriginMap(int port, std::string token);

    const std::string& token() const { return token_; }

    // The endpoint address for an absolute address, its origin added to the medium's and role
    // recorded for it; empty when it cannot be mapped: not http(s), no host, user information,
    // the endpoint itself (a loopback host on the endpoint's port), an address the endpoint
    // would read as another medium's, or one already named in another role.
    QString map(const QUrl& address, AddressRole role);

    // The role recorded for an address the endpoint wrote, by the origin index and the path
    // with its query that parseEndpointTarget reads from it; Segment for any address never
    // recorded as a manifest (one libVLC composes from a DASH SegmentTemplate, say).
    AddressRole roleOf(size_t origin, std::string_view pathAndQuery) const;

    // The origin's address for an origin index and a normalised path with its query; empty
    // for an index the medium never had.
    QUrl upstream(size_t origin, std::string_view pathAndQuery) const;

  private:
    bool record(const std::string& key, AddressRole role);

    int port_;
    std::string token_;
    std::vector<QString> origins_;  // "scheme://host:port", index N of the addresses
    std::unordered_map<std::string, AddressRole> manifests_;
    // Segment addresses by a keyed hash, oldest first in order_.
    size_t seed_;
    std::unordered_set<size_t> segments_;
    std::deque<size_t> order_;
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

// A playlist or manifest written anew from what was parsed of it, as libVLC 3's adaptive demux
// reads it: only the tags, elements and attributes that parser reads, in one form, with every
// address mapped (relative ones resolved against base, the address it came from, first) and
// recorded in its role. Nothing of the host's text reaches libVLC but values so rewritten.
// nullopt refuses it: an address that cannot be read as libVLC reads it or cannot be mapped, more
// than kMaxPlaylistEntries entries, a result over kMaxRewrittenBytes, a text too large or
// malformed; for DASH also a DTD, a remote element (xlink), or a SegmentBase without a segment
// index (libVLC 3 crashes on one) or a byte range that is no "first-last" of a bounded span.
std::optional<QByteArray> rewriteHls(const QByteArray& text, const QUrl& base, OriginMap& map);
std::optional<QByteArray> rewriteDash(const QByteArray& text, const QUrl& base, OriginMap& map);

}  // namespace media
