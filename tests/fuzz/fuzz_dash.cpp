// A DASH manifest as a hostile host may send it: what the rewrite hands libVLC is well-formed
// XML of no DTD, bounded, and every address in it (a BaseURL's, a segment's, an
// initialisation's) leads to the endpoint.

#include "plugins/media_player/manifest_rewrite.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the input through the DASH rewrite and reads the result back with an XML reader, aborting
// at the first broken promise. A refused manifest is a valid outcome and ends the run early. The
// expected address prefix is built from the same port and token as the map given to the rewrite,
// so the two must stay in step.
constexpr int kPort = 4321;

// Aborts and never returns, so the fuzzer keeps the input as a crash and the checks below need no
// way out of their own.
void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "the rewrite wrote %s: %s\n", what, qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The length is passed along, so zero bytes inside the input do not cut it short.
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // A new map for each input keeps a finding reproducible from that input alone.
    media::OriginMap map(kPort, "fuzztoken");
    const QUrl base(QStringLiteral("https://media.example/films/a/manifest.mpd?k=1"));
    const std::optional<QByteArray> out = media::rewriteDash(text, base, map);
    if (!out) return 0;
    if (size_t(out->size()) > media::kMaxRewrittenBytes) fail("too much", QString());
    const QString prefix = QStringLiteral("http://127.0.0.1:%1/%2/")
                               .arg(kPort)
                               .arg(QString::fromStdString(map.token()));
    QXmlStreamReader reader(*out);
    bool inBase = false;
    QString baseText;  // a text may come in several pieces
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                // Predefined entities such as &amp; arrive as plain characters, so they do not end
                // up here.
                fail("a DTD or an entity", reader.text().toString());
                break;
            case QXmlStreamReader::StartElement:
                inBase = reader.name() == u"BaseURL";
                baseText.clear();
                for (const QXmlStreamAttribute& a : reader.attributes()) {
                    // name() leaves out the namespace prefix, so xlink:href is caught whatever
                    // prefix it is bound to.
                    if (a.name() == u"href") fail("a remote element", a.value().toString());
                    if ((a.name() == u"media" || a.name() == u"initialization" ||
                         a.name() == u"sourceURL") &&
                        !a.value().startsWith(prefix))
                        fail("an address off the endpoint", a.value().toString());
                }
                break;
            case QXmlStreamReader::Characters:
                if (inBase) baseText += reader.text();
                break;
            case QXmlStreamReader::EndElement:
                // A blank BaseURL passes, but the prefix is sought in the untrimmed text: a space
                // before a good address fails.
                if (inBase && !baseText.trimmed().isEmpty() && !baseText.startsWith(prefix))
                    fail("a BaseURL off the endpoint", baseText);
                inBase = false;
                break;
            default:
                break;
        }
    }
    // The loop also stops at a parse error, so only this check tells a broken document from a
    // finished one.
    if (reader.hasError()) fail("malformed XML", reader.errorString());
    return 0;
}
