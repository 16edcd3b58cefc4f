// An HLS playlist as a hostile host may send it: what the rewrite hands libVLC is bounded, and
// every address in it, a line's or a URI attribute's, leads to the endpoint and back to an
// address of the medium's.

#include "plugins/media_player/manifest_rewrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPort = 4321;
const char kPrefix[] = "http://127.0.0.1:4321/";

QByteArray written;  // the whole of what was written, for the report

void fail(const char* what, const QByteArray& line) {
    std::fprintf(stderr, "the rewrite wrote %s: %s\nin:\n%s\n", what, line.constData(),
                 written.constData());
    std::abort();
}

void checkAddress(const QByteArray& address, const media::OriginMap& map) {
    if (!address.startsWith(QByteArray(kPrefix) + QByteArray::fromStdString(map.token()) + '/'))
        fail("an address off the endpoint", address);
    const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
    const std::string target =
        url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toStdString();
    const auto parsed = media::parseEndpointTarget(target);
    if (!parsed || parsed->token != map.token())
        fail("an address the endpoint cannot read", address);
    if (!map.upstream(parsed->origin, parsed->pathAndQuery).isValid())
        fail("an address that leads nowhere", address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    media::OriginMap map(kPort, "fuzztoken");
    const QUrl base(QStringLiteral("https://media.example/films/a/index.m3u8?k=1"));
    const std::optional<QByteArray> out = media::rewriteHls(text, base, map);
    if (!out) return 0;
    written = *out;
    if (size_t(out->size()) > media::kMaxRewrittenBytes) fail("too much", QByteArray());
    for (const QByteArray& line : out->split('\n')) {
        if (line.contains('\r')) fail("a carriage return", line);
        if (line.isEmpty()) continue;
        if (!line.startsWith('#')) {
            checkAddress(line, map);
            continue;
        }
        // The tag's attributes as written: NAME=value, the value quoted or up to a comma.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        for (qsizetype at = colon + 1; at < line.size();) {
            const qsizetype equals = line.indexOf('=', at);
            if (equals < 0) break;
            const QByteArray name = line.mid(at, equals - at);
            qsizetype end;
            QByteArray value;
            if (equals + 1 < line.size() && line[equals + 1] == '"') {
                end = line.indexOf('"', equals + 2);
                if (end < 0) fail("an unended quoted value", line);
                value = line.mid(equals + 2, end - equals - 2);
                ++end;
            } else {
                end = line.indexOf(',', equals + 1);
                if (end < 0) end = line.size();
                value = line.mid(equals + 1, end - equals - 1);
            }
            if (name == "URI") checkAddress(value, map);
            at = end + 1;
        }
    }
    return 0;
}
