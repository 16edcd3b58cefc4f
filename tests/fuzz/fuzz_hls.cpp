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

void fail(const char* what, const QByteArray& line) {
    std::fprintf(stderr, "the rewrite wrote %s: %s\n", what, line.constData());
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
    if (size_t(out->size()) > media::kMaxRewrittenBytes) fail("too much", QByteArray());
    for (const QByteArray& line : out->split('\n')) {
        if (line.contains('\r')) fail("a carriage return", line);
        if (line.isEmpty()) continue;
        if (!line.startsWith('#')) {
            checkAddress(line, map);
            continue;
        }
        for (qsizetype at = line.indexOf("URI=\""); at >= 0; at = line.indexOf("URI=\"", at + 1)) {
            const qsizetype from = at + 5;
            const qsizetype end = line.indexOf('"', from);
            if (end < 0) fail("an unended URI", line);
            checkAddress(line.mid(from, end - from), map);
        }
    }
    return 0;
}
