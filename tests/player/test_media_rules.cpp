// The media path's rules without a player: which first bytes name which demux module (and
// which are refused), how the loopback endpoint reads a request's Host and target, and how an
// HLS playlist or a DASH manifest has every address rewritten onto the endpoint or is refused.

#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"

#include <QTest>
#include <QXmlStreamReader>

using media::MediaKind;

Q_DECLARE_METATYPE(media::MediaKind)

namespace {

QByteArray utf16le(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

QByteArray utf16be(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

QByteArray tsPackets() {
    QByteArray ts(376, '\xFF');
    ts[0] = 0x47;
    ts[188] = 0x47;
    return ts;
}

// An ID3v2.4 tag of the given body size, its size in seven-bit bytes.
QByteArray id3(int size) {
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag.append(char((size >> shift) & 0x7F));
    return tag + QByteArray(size, '\0');
}

const QByteArray kMp3Frame("\xFF\xFB\x90\x64", 4);  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
const QByteArray kAdts("\xFF\xF1\x50\x80", 4);      // AAC LC, 44.1 kHz
const QByteArray kHls("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nfile:///etc/passwd\n");
const QByteArray kDash(
    "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">"
    "<BaseURL>file:///</BaseURL><Period/></MPD>");

}  // namespace

class MediaRulesTest : public QObject {
    Q_OBJECT

    media::OriginMap originMap() { return media::OriginMap(40000, "tok"); }

  private slots:
    void sniff_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<MediaKind>("kind");
        QTest::newRow("mp4 ftyp") << QByteArray(
                                         "\0\0\0\x20"
                                         "ftypisom",
                                         12)
                                  << MediaKind::Mp4;
        QTest::newRow("mp4 moov first") << QByteArray("\0\0\x10\0moov", 8) << MediaKind::Mp4;
        QTest::newRow("mp4 mdat first") << QByteArray("\0\0\0\x08mdat", 8) << MediaKind::Mp4;
        QTest::newRow("matroska / webm") << QByteArray("\x1A\x45\xDF\xA3\x9F", 5) << MediaKind::Mkv;
        QTest::newRow("transport stream") << tsPackets() << MediaKind::Ts;
        QTest::newRow("one ts sync only") << tsPackets().left(100) << MediaKind::Refused;
        QTest::newRow("ogg") << QByteArray("OggS\0\x02", 6) << MediaKind::Ogg;
        QTest::newRow("avi") << QByteArray("RIFF\0\0\0\0AVI LIST", 16) << MediaKind::Avi;
        QTest::newRow("wav is no avi")
            << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << MediaKind::Refused;
        QTest::newRow("mp3 frame") << kMp3Frame + QByteArray(400, '\x55') << MediaKind::Es;
        QTest::newRow("adts") << kAdts + QByteArray(400, '\x55') << MediaKind::Es;
        QTest::newRow("id3 then mp3") << id3(200) + kMp3Frame << MediaKind::Es;
        QTest::newRow("two id3 then adts") << id3(20) + id3(30) + kAdts << MediaKind::Es;
        QTest::newRow("id3 then a playlist") << id3(20) + kHls << MediaKind::Refused;
        QTest::newRow("id3 then junk")
            << id3(20) + QByteArray("\x12\x34\x56\x78") << MediaKind::Refused;
        QTest::newRow("hls") << kHls << MediaKind::Hls;
        QTest::newRow("hls behind utf-8 bom and space")
            << "\xEF\xBB\xBF\r\n " + kHls << MediaKind::Hls;
        QTest::newRow("dash") << kDash << MediaKind::Dash;
        QTest::newRow("hls in utf-16le") << utf16le(kHls) << MediaKind::Refused;
        QTest::newRow("dash in utf-16le") << utf16le(kDash) << MediaKind::Refused;
        QTest::newRow("dash in utf-16be") << utf16be(kDash) << MediaKind::Refused;
        QTest::newRow("utf-32le bom") << QByteArray("\xFF\xFE\0\0<\0\0\0", 8) << MediaKind::Refused;
        QTest::newRow("utf-32be bom") << QByteArray("\0\0\xFE\xFF\0\0\0<", 8) << MediaKind::Refused;
        QTest::newRow("pls") << QByteArray("[playlist]\nFile1=file:///etc/passwd\n")
                             << MediaKind::Refused;
        QTest::newRow("xspf") << QByteArray("<?xml version=\"1.0\"?><playlist><trackList/>")
                              << MediaKind::Refused;
        QTest::newRow("asx") << QByteArray("<asx version=\"3.0\"><entry>") << MediaKind::Refused;
        QTest::newRow("plain m3u") << QByteArray("file:///etc/passwd\n") << MediaKind::Refused;
        QTest::newRow("gzip") << QByteArray("\x1F\x8B\x08\0", 4) << MediaKind::Refused;
        QTest::newRow("html") << QByteArray("<!DOCTYPE html><html>") << MediaKind::Refused;
        QTest::newRow("empty") << QByteArray() << MediaKind::Refused;
    }
    void sniff() {
        QFETCH(QByteArray, head);
        QFETCH(MediaKind, kind);
        QCOMPARE(media::sniffMedium(std::string_view(head.constData(), size_t(head.size()))), kind);
    }

    // A playlist behind 1 to 63 bytes of binary junk is never taken for a container or a text.
    void junkBeforeATextIsRefused() {
        for (const QByteArray& text : {kHls, kDash, utf16le(kHls), utf16le(kDash),
                                       QByteArray("[playlist]\nFile1=file:///x\n")})
            for (int junk = 1; junk < 64; ++junk) {
                QByteArray head(junk, '\0');
                for (int i = 0; i < junk; ++i) head[i] = char((i * 37 + 11) & 0xFF);
                head += text;
                QCOMPARE(
                    media::sniffMedium(std::string_view(head.constData(), size_t(head.size()))),
                    MediaKind::Refused);
            }
    }

    // A tag longer than the bytes at hand asks for the bytes that settle it.
    void id3AsksForMore() {
        const QByteArray head = id3(5000).left(1024);
        size_t needed = 0;
        QCOMPARE(
            media::sniffMedium(std::string_view(head.constData(), size_t(head.size())), &needed),
            MediaKind::Refused);
        QCOMPARE(needed, size_t(5010 + 10));
    }

    void demuxModules() {
        QCOMPARE(QByteArray(media::demuxModule(MediaKind::Mp4)), QByteArray("mp4"));
        QCOMPARE(QByteArray(media::demuxModule(MediaKind::Mkv)), QByteArray("mkv"));
        QCOMPARE(QByteArray(media::demuxModule(MediaKind::Es)), QByteArray("es"));
        QCOMPARE(QByteArray(media::demuxModule(MediaKind::Hls)), QByteArray("adaptive"));
        QVERIFY(!media::demuxModule(MediaKind::Refused));
    }

    void hosts_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("answered");
        QTest::newRow("itself") << QByteArray("127.0.0.1:40000") << true;
        QTest::newRow("a rebound name") << QByteArray("evil.example:40000") << false;
        QTest::newRow("localhost") << QByteArray("localhost:40000") << false;
        QTest::newRow("no port") << QByteArray("127.0.0.1") << false;
        QTest::newRow("another port") << QByteArray("127.0.0.1:40001") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void hosts() {
        QFETCH(QByteArray, host);
        QFETCH(bool, answered);
        QCOMPARE(media::isEndpointHost(host.toStdString(), 40000), answered);
    }

    void targets_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << QByteArray("/tok/0/v/seg1.ts?a=1") << QByteArray("tok") << 0
                               << QByteArray("/v/seg1.ts?a=1");
        QTest::newRow("dot segments") << QByteArray("/tok/1/a/./b/../c.ts") << QByteArray("tok")
                                      << 1 << QByteArray("/a/c.ts");
        QTest::newRow("a folder") << QByteArray("/tok/0/a/") << QByteArray("tok") << 0
                                  << QByteArray("/a/");
        QTest::newRow("up into another origin")
            << QByteArray("/tok/0/../1/x") << QByteArray("tok") << 1 << QByteArray("/x");
        QTest::newRow("up out of the token")
            << QByteArray("/tok/0/../../other/0/x") << QByteArray("other") << 0 << QByteArray("/x");
        QTest::newRow("above the root")
            << QByteArray("/tok/0/../../../x") << QByteArray() << -1 << QByteArray();
        QTest::newRow("encoded dots above the root")
            << QByteArray("/%2e%2E/%2E%2e/%2e./x/y/z") << QByteArray() << -1 << QByteArray();
        QTest::newRow("no origin") << QByteArray("/tok/") << QByteArray() << -1 << QByteArray();
        QTest::newRow("origin not a number")
            << QByteArray("/tok/x/a") << QByteArray() << -1 << QByteArray();
        QTest::newRow("absolute form")
            << QByteArray("http://127.0.0.1/tok/0/a") << QByteArray() << -1 << QByteArray();
    }
    void targets() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, token);
        QFETCH(int, origin);
        QFETCH(QByteArray, path);
        const auto parsed = media::parseEndpointTarget(target.toStdString());
        QCOMPARE(parsed.has_value(), origin >= 0);
        if (!parsed) return;
        QCOMPARE(QByteArray::fromStdString(parsed->token), token);
        QCOMPARE(int(parsed->origin), origin);
        QCOMPARE(QByteArray::fromStdString(parsed->pathAndQuery), path);
    }

    void mapping_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mapped");
        QTest::newRow("http") << "http://cdn.example/a/b.ts?x=1"
                              << "http://127.0.0.1:40000/tok/0/a/b.ts?x=1";
        QTest::newRow("https, its own origin") << "https://cdn.example/a"
                                               << "http://127.0.0.1:40000/tok/1/a";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("device") << "v4l2:///dev/video0"
                                << "";
        QTest::newRow("no host") << "http:///a"
                                 << "";
        QTest::newRow("user information") << "http://u:p@cdn.example/a"
                                          << "";
        QTest::newRow("the endpoint itself") << "http://127.0.0.1:40000/other/0/a"
                                             << "";
        QTest::newRow("the endpoint by another loopback") << "http://127.1.2.3:40000/a"
                                                          << "";
        QTest::newRow("the endpoint by name") << "http://localhost:40000/a"
                                              << "";
        QTest::newRow("the endpoint by v6") << "http://[::1]:40000/a"
                                            << "";
        QTest::newRow("the endpoint by 0.0.0.0") << "http://0.0.0.0:40000/a"
                                                 << "";
        QTest::newRow("loopback on another port") << "http://127.0.0.1:8080/a"
                                                  << "http://127.0.0.1:40000/tok/1/a";
    }
    void mapping() {
        QFETCH(QString, address);
        QFETCH(QString, mapped);
        media::OriginMap map = originMap();
        QCOMPARE(
            map.map(QUrl(QStringLiteral("http://cdn.example/first")), media::AddressRole::Segment),
            QStringLiteral("http://127.0.0.1:40000/tok/0/first"));
        QCOMPARE(map.map(QUrl(address, QUrl::StrictMode), media::AddressRole::Segment), mapped);
        if (mapped.isEmpty()) return;
        // And back: the endpoint's target leads to the address.
        const auto target = media::parseEndpointTarget(
            QUrl(mapped).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
        QVERIFY(target);
        QCOMPARE(map.upstream(target->origin, target->pathAndQuery).adjusted(QUrl::RemovePort),
                 QUrl(address).adjusted(QUrl::RemovePort));
    }

    void hls_data() {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QByteArray>("rewritten");  // empty: refused
        const QByteArray head = "#EXTM3U\n#EXT-X-VERSION:7\n";
        QTest::newRow("master with variants")
            << head +
                   "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401e,mp4a.40.2\"\nlow/"
                   "index.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=2000000\r\nhttps://cdn.example/high/index.m3u8\r\n"
            << QByteArray(
                   "#EXTM3U\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401e,mp4a.40.2\"\n"
                   "http://127.0.0.1:40000/tok/0/hls/low/index.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=2000000\n"
                   "http://127.0.0.1:40000/tok/1/high/index.m3u8\n");
        // What libVLC does not read goes: the version, an I-frame list, a comment, a tag
        // unknown to it, a segment's title, a master's lone URI and a media playlist's
        // renditions.
        QTest::newRow("a master's addresses")
            << head +
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x,URI=\",URI=\"audio/en.m3u8\"\n"
                   "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"/iframes.m3u8\"\n"
                   "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"key.bin\"\n"
                   "# a comment\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=1, AUDIO=\"a\"\n# between\n\tv.m3u8 \nlone.ts\n"
            << QByteArray(
                   "#EXTM3U\n"
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x,URI=\","
                   "URI=\"http://127.0.0.1:40000/tok/0/hls/audio/en.m3u8\"\n"
                   "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"http://127.0.0.1:40000/tok/0/hls/"
                   "key.bin\"\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\n"
                   "http://127.0.0.1:40000/tok/0/hls/v.m3u8\n");
        QTest::newRow("a media playlist's addresses")
            << head +
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"file:///x\"\n"
                   "#EXT-X-TARGETDURATION: 4\n#EXT-X-MEDIA-SEQUENCE:007\n"
                   "#EXT-X-KEY:METHOD=AES-128,URI=\"../key2.bin\",IV=0x1\n"
                   "#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\n"
                   "#EXTINF:4.0,a title, with URI=\"file:///x\" in it\n"
                   "#EXT-X-BYTERANGE:1000@720\nseg0.m4s\n"
                   "#EXT-X-KEY:METHOD=NONE,URI=\"file:///x\"\n#EXT-X-DISCONTINUITY\n"
                   "#EXTINF:2\nseg1.m4s\n#EXT-X-ENDLIST\n"
            << QByteArray(
                   "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:007\n"
                   "#EXT-X-KEY:METHOD=AES-128,URI=\"http://127.0.0.1:40000/tok/0/"
                   "key2.bin\",IV=0x1\n"
                   "#EXT-X-MAP:URI=\"http://127.0.0.1:40000/tok/0/hls/"
                   "init.mp4\",BYTERANGE=\"720@0\"\n"
                   "#EXTINF:4.0,\n#EXT-X-BYTERANGE:1000@720\n"
                   "http://127.0.0.1:40000/tok/0/hls/seg0.m4s\n"
                   "#EXT-X-KEY:METHOD=NONE\n#EXT-X-DISCONTINUITY\n#EXTINF:2,\n"
                   "http://127.0.0.1:40000/tok/0/hls/seg1.m4s\n#EXT-X-ENDLIST\n");
        QTest::newRow("a file segment") << head + "#EXTINF:4,\nfile:///etc/passwd\n"
                                        << QByteArray();
        QTest::newRow("a file variant")
            << head + "#EXT-X-STREAM-INF:BANDWIDTH=1\nfile:///tmp/v.m3u8\n"
            << QByteArray();
        QTest::newRow("a file map") << head + "#EXT-X-MAP:URI=\"file:///tmp/init.mp4\"\n"
                                    << QByteArray();
        QTest::newRow("a device key") << head + "#EXT-X-KEY:METHOD=AES-128,URI=\"v4l2://\"\n"
                                      << QByteArray();
        QTest::newRow("a bare URI attribute") << head + "#EXT-X-MAP:URI=init.mp4\n" << QByteArray();
        QTest::newRow("a lower-case uri") << head + "#EXT-X-MAP:uri=\"file:///x\"\n"
                                          << QByteArray();
        QTest::newRow("the endpoint itself")
            << head + "#EXTINF:4,\nhttp://127.0.0.1:40000/other/0/a.ts\n"
            << QByteArray();
        QTest::newRow("not a playlist") << QByteArray("#EXTINF:4,\nseg.ts\n") << QByteArray();
    }
    void hls() {
        QFETCH(QByteArray, playlist);
        QFETCH(QByteArray, rewritten);
        media::OriginMap map = originMap();
        const auto out =
            media::rewriteHls(playlist, QUrl("http://origin.example/hls/master.m3u8"), map);
        QCOMPARE(out.has_value(), !rewritten.isEmpty());
        if (out) QCOMPARE(*out, rewritten);
    }

    void dash_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("addresses");  // empty: refused
        const QByteArray open =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\">";
        const QString e = QStringLiteral("http://127.0.0.1:40000/tok/");
        QTest::newRow("templates, no BaseURL")
            << open +
                   "<Period><AdaptationSet><Representation id=\"0\"><SegmentTemplate "
                   "media=\"chunk-stream$RepresentationID$-$Number%05d$.m4s\" "
                   "initialization=\"init-stream$RepresentationID$.m4s\" startNumber=\"1\"/>"
                   "</Representation></AdaptationSet></Period></MPD>"
            << QStringList{e + "0/d/chunk-stream$RepresentationID$-$Number%05d$.m4s",
                           e + "0/d/init-stream$RepresentationID$.m4s"};
        QTest::newRow("BaseURL at every level")
            << open +
                   "<Location>https://origin.example/d/m.mpd</Location>"
                   "<BaseURL>https://cdn.example/root/</BaseURL><Period><BaseURL>p1/</BaseURL>"
                   "<AdaptationSet><BaseURL><![CDATA[a/]]></BaseURL><Representation id=\"v\">"
                   "<BaseURL>v/</BaseURL><SegmentList><Initialization sourceURL=\"init.mp4\"/>"
                   "<SegmentURL media=\"1.m4s\" index=\"1.sidx\"/></SegmentList>"
                   "</Representation></AdaptationSet></Period></MPD>"
            << QStringList{e + "0/root/",
                           e + "0/root/p1/",
                           e + "0/root/p1/a/",
                           e + "0/root/p1/a/v/",
                           e + "0/root/p1/a/v/init.mp4",
                           e + "0/root/p1/a/v/1.m4s"};
        QTest::newRow("a file BaseURL")
            << open + "<BaseURL>file:///</BaseURL><Period/></MPD>" << QStringList();
        QTest::newRow("a file BaseURL by an entity")
            << open + "<BaseURL>&#102;ile:///</BaseURL><Period/></MPD>" << QStringList();
        QTest::newRow("a file template")
            << open +
                   "<Period><AdaptationSet><SegmentTemplate media=\"file:///x$Number$\"/>"
                   "</AdaptationSet></Period></MPD>"
            << QStringList();
        QTest::newRow("a SegmentBase")
            << open +
                   "<BaseURL>http://cdn.example/v.mp4</BaseURL><Period><AdaptationSet>"
                   "<Representation id=\"1\"><SegmentBase/></Representation></AdaptationSet>"
                   "</Period></MPD>"
            << QStringList();
        QTest::newRow("a DTD") << QByteArray(
                                      "<?xml version=\"1.0\"?><!DOCTYPE MPD [<!ENTITY f "
                                      "\"file:///\">]><MPD><BaseURL>&f;</BaseURL></MPD>")
                               << QStringList();
        QTest::newRow("a remote period")
            << open +
                   "<Period xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "xlink:href=\"file:///p.xml\"/></MPD>"
            << QStringList();
        QTest::newRow("not a manifest") << QByteArray("<playlist/>") << QStringList();
        QTest::newRow("broken") << open + "<Period>" << QStringList();
    }
    void dash() {
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, addresses);
        media::OriginMap map = originMap();
        const auto out = media::rewriteDash(manifest, QUrl("http://origin.example/d/m.mpd"), map);
        QCOMPARE(out.has_value(), !addresses.isEmpty());
        if (!out) return;
        // Every address, text or attribute, in document order.
        QStringList found;
        QXmlStreamReader reader(*out);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) continue;
            for (const QXmlStreamAttribute& a : reader.attributes())
                if (a.value().startsWith(u"http")) found << a.value().toString();
            if (reader.name() == u"BaseURL" || reader.name() == u"Location")
                found << reader.readElementText();
        }
        QVERIFY(!reader.hasError());
        QCOMPARE(found, addresses);
        // The rest stands as it was.
        QVERIFY(out->contains("startNumber=\"1\"") || !manifest.contains("startNumber"));
    }

    // The on-demand profile: a file a Representation, its segments found by its segment index.
    // libVLC 3 plays a SegmentBase that names its index, and crashes on one that does not; the
    // byte ranges are written anew, as two numbers of a bounded span.
    void segmentBases_data() {
        QTest::addColumn<QByteArray>("segmentBase");
        QTest::addColumn<QByteArray>("written");  // empty: refused
        QTest::newRow("index and initialization")
            << QByteArray(
                   "<SegmentBase indexRange=\"820-919\"><Initialization range=\"0-819\"/>"
                   "</SegmentBase>")
            << QByteArray(
                   "<SegmentBase indexRange=\"820-919\"><Initialization range=\"0-819\"/>"
                   "</SegmentBase>");
        QTest::newRow("index alone, timescale kept")
            << QByteArray("<SegmentBase timescale=\"90000\" indexRange=\" 820-919 \"/>")
            << QByteArray("<SegmentBase indexRange=\"820-919\" timescale=\"90000\"/>");
        QTest::newRow("no index") << QByteArray("<SegmentBase/>") << QByteArray();
        QTest::newRow("no index, an initialization")
            << QByteArray("<SegmentBase><Initialization range=\"0-819\"/></SegmentBase>")
            << QByteArray();
        for (const char* range :
             {"", "820", "-820-919", "+820-919", "919-820", "820-919x", "0-1048576",
              "18446744073709551615-18446744073709551615", "820 - 919"})
            QTest::addRow("index %s", range)
                << QByteArray("<SegmentBase indexRange=\"") + range + "\"/>" << QByteArray();
        QTest::newRow("initialization of no range")
            << QByteArray(
                   "<SegmentBase indexRange=\"820-919\"><Initialization range=\"x\"/>"
                   "</SegmentBase>")
            << QByteArray();
    }
    void segmentBases() {
        QFETCH(QByteArray, segmentBase);
        QFETCH(QByteArray, written);
        const QByteArray mpd =
            "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><Period><AdaptationSet>"
            "<Representation id=\"0\"><BaseURL>v.mp4</BaseURL>" +
            segmentBase + "</Representation></AdaptationSet></Period></MPD>";
        media::OriginMap map = originMap();
        const auto out = media::rewriteDash(mpd, QUrl("http://origin.example/d/m.mpd"), map);
        QCOMPARE(out.has_value(), !written.isEmpty());
        if (!out) return;
        QVERIFY2(out->contains(written), out->constData());
        // The file is the Representation's BaseURL, mapped as a segment.
        QVERIFY(out->contains("<BaseURL>http://127.0.0.1:40000/tok/0/d/v.mp4</BaseURL>"));
    }

    // Each spelling of an address-bearing attribute on each tag that bears one, and each form of
    // a DASH address: libVLC's parser reads a name by its A-Z and '-' alone, so whatever it
    // would take for URI the rewriting takes too. Read: the address is mapped; refused: the
    // playlist is; dropped: libVLC would not read it, and it is not written. In every case
    // nothing of the host's address reaches libVLC.
    void spellings_data() {
        QTest::addColumn<bool>("dash");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("outcome");
        const QByteArray a = "http://evil.example/x";
        // The spellings, and what a tag whose URI libVLC reads makes of each.
        const std::pair<const char*, const char*> spellings[] = {
            {"URI=\"@\"", "read"},        {"URI =\"@\"", "read"},
            {" URI=\"@\"", "read"},       {"URI\t= \"@\"", "read"},
            {"U RI=\"@\"", "read"},       {"U.RI=\"@\"", "read"},
            {"X=\"y\"URI=\"@\"", "read"}, {"URI=\"@\",URI=\"http://other.example/y\"", "read"},
            {"uri=\"@\"", "refused"},     {"Uri=\"@\"", "refused"},
            {"URI=@", "refused"},         {"URI=\"@", "refused"},
        };
        const QByteArray media = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        const QByteArray master = "#EXTM3U\n";
        const QByteArray segment = "#EXTINF:2,\nseg.ts\n";
        const QByteArray variant = "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n";
        // The tags, and whether libVLC reads their URI: those it does not read have the
        // attribute dropped, a variant's is refused (libVLC would take it for the variant).
        struct Tag {
            const char* name;
            QByteArray before, line, after;
            const char* reads;  // nullptr: by the spelling's own outcome
        };
        const Tag tags[] = {
            {"key", media, "#EXT-X-KEY:METHOD=AES-128,", segment, nullptr},
            {"map", media, "#EXT-X-MAP:", segment, nullptr},
            {"rendition", master, "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"n\",", variant,
             nullptr},
            {"session key", master, "#EXT-X-SESSION-KEY:METHOD=AES-128,", variant, nullptr},
            {"variant", master, "#EXT-X-STREAM-INF:BANDWIDTH=1,", "v.m3u8\n", "refused"},
            {"key of no method libVLC fetches", media, "#EXT-X-KEY:METHOD=SAMPLE-AES,", segment,
             "dropped"},
            {"start", media, "#EXT-X-START:TIME-OFFSET=1,", segment, "dropped"},
            {"i-frame list", master, "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,", variant, "dropped"},
        };
        for (const Tag& tag : tags)
            for (const auto& [spelling, outcome] : spellings) {
                QByteArray attribute(spelling);
                attribute.replace("@", a);
                QTest::addRow("%s: %s", tag.name, spelling)
                    << false << tag.before + tag.line + attribute + '\n' + tag.after
                    << QString::fromLatin1(tag.reads ? tag.reads : outcome);
            }
        for (const char* line : {"@", " @", "\t@\r", "HTTP://EVIL.EXAMPLE/x"}) {
            QByteArray l(line);
            l.replace("@", a);
            QTest::addRow("segment line: %s", line) << false << media + "#EXTINF:2,\n" + l + '\n'
                                                    << QStringLiteral("read");
        }

        const QByteArray open = "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">";
        const QByteArray set = "<Period><AdaptationSet><Representation id=\"r\">";
        const QByteArray close = "</Representation></AdaptationSet></Period></MPD>";
        const std::pair<const char*, const char*> forms[] = {
            {"<BaseURL>@</BaseURL>", "read"},
            {"<BaseURL>\n @ \n</BaseURL>", "read"},
            {"<BaseURL><![CDATA[@]]></BaseURL>", "read"},
            // libVLC keeps an element's last text: the comment parts two.
            {"<BaseURL>http://ok.example/<!-- -->@</BaseURL>", "read"},
            {"<BaseURL>http://ok.example/<![CDATA[@]]></BaseURL>", "read"},
            {"<BaseURL>@<b>http://ok.example/</b></BaseURL>", "read"},
            {"<x:BaseURL xmlns:x=\"urn:mpeg:dash:schema:mpd:2011\">@</x:BaseURL>", "dropped"},
            {"<SegmentTemplate media=\"@\"/>", "read"},
            {"<SegmentTemplate initialization=\"@\"/>", "read"},
            {"<SegmentTemplate index=\"@\"/>", "dropped"},
            {"<SegmentTemplate xmlns:x=\"urn:x\" x:media=\"@\"/>", "dropped"},
            {"<SegmentList><Initialization sourceURL=\"@\"/></SegmentList>", "read"},
            {"<SegmentList><SegmentURL media=\"@\"/></SegmentList>", "read"},
            {"<SegmentList><SegmentURL index=\"@\"/></SegmentList>", "dropped"},
            {"<SegmentList><u><SegmentURL media=\"@\"/></u></SegmentList>", "read"},
            {"<SegmentTemplate><RepresentationIndex sourceURL=\"@\"/></SegmentTemplate>",
             "dropped"},
            {"<Location>@</Location>", "dropped"},
            {"<BaseURL xlink:href=\"@\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>", "refused"},
        };
        for (const auto& [form, outcome] : forms) {
            QByteArray element(form);
            element.replace("@", a);
            QTest::addRow("dash: %s", form)
                << true << open + set + element + close << QString::fromLatin1(outcome);
        }
    }
    void spellings() {
        QFETCH(bool, dash);
        QFETCH(QByteArray, text);
        QFETCH(QString, outcome);
        media::OriginMap map = originMap();
        const QUrl base("http://origin.example/m/list");
        const auto out =
            dash ? media::rewriteDash(text, base, map) : media::rewriteHls(text, base, map);
        QCOMPARE(out ? (out->contains("/x") ? "read" : "dropped") : "refused", outcome);
        if (!out) return;
        QVERIFY2(!out->toLower().contains("example"), out->constData());
        if (dash) return;
        // Every address libVLC reads is one the endpoint wrote.
        for (const QByteArray& line : out->split('\n')) {
            if (line.isEmpty()) continue;
            if (!line.startsWith('#')) QVERIFY(line.startsWith("http://127.0.0.1:40000/tok/"));
            if (line.contains("URI=")) QVERIFY(line.contains("URI=\"http://127.0.0.1:40000/tok/"));
        }
    }

    // A playlist's entries, and what is written of it, are bounded: a playlist of short lines
    // grows by an endpoint address a line.
    void playlistsAreCapped() {
        const QUrl base("http://origin.example/a.m3u8");
        auto playlist = [](size_t entries, const QByteArray& entry) {
            QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
            text.reserve(qsizetype(entries * size_t(entry.size() + 1) + 64));
            for (size_t i = 0; i < entries; ++i) text += entry + '\n';
            return text;
        };
        // A token as long as the endpoint's own.
        media::OriginMap map(40000, std::string(32, 't'));
        const auto within = media::rewriteHls(playlist(media::kMaxPlaylistEntries, "a"), base, map);
        QVERIFY(within);
        QVERIFY(size_t(within->size()) <= media::kMaxRewrittenBytes);
        QVERIFY(!media::rewriteHls(playlist(media::kMaxPlaylistEntries + 1, "a"), base, map));
        // 1,000,000 one-byte lines, 2 MB.
        QVERIFY(!media::rewriteHls(playlist(1000000, "a"), base, map));
        // Few entries, but each of a short playlist's keys becomes an endpoint address: the
        // written size is the bound.
        const QByteArray key = "#EXT-X-KEY:METHOD=AES-128,URI=\"k\"";
        const auto keys = playlist(media::kMaxManifestBytes / size_t(key.size() + 1) - 8, key);
        QVERIFY(size_t(keys.size()) <= media::kMaxManifestBytes);
        QVERIFY(!media::rewriteHls(keys, base, map));
        // Lines of no entry count too: 500,000 of them, within the size bound and written within
        // the written bound, are too many.
        QVERIFY(!media::rewriteHls(playlist(1000000, "#EXT-X-DISCONTINUITY"), base, map));
        const QByteArray lines = playlist(500000, "#EXTINF:1,");
        QVERIFY(size_t(lines.size()) <= media::kMaxManifestBytes);
        QVERIFY(!media::rewriteHls(lines, base, map));

        QByteArray mpd =
            "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><Period><AdaptationSet>"
            "<Representation><SegmentList>";
        for (size_t i = 0; i <= media::kMaxPlaylistEntries; ++i) mpd += "<SegmentURL/>";
        mpd += "</SegmentList></Representation></AdaptationSet></Period></MPD>";
        QVERIFY(!media::rewriteDash(mpd, base, map));
    }

    // What the map records: an address stands for one thing; a live playlist that names
    // segment after segment costs a bounded record.
    void rolesAreRecorded() {
        media::OriginMap map = originMap();
        const QUrl list("http://origin.example/v/index.m3u8");
        const QString mapped = map.map(list, media::AddressRole::HlsPlaylist);
        QVERIFY(!mapped.isEmpty());
        const auto target = media::parseEndpointTarget(
            QUrl(mapped).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
        QVERIFY(target);
        QCOMPARE(map.roleOf(target->origin, target->pathAndQuery), media::AddressRole::HlsPlaylist);
        // Read as the endpoint reads it, dot segments and all.
        QCOMPARE(map.roleOf(target->origin, "/v/index.m3u8"), media::AddressRole::HlsPlaylist);
        QCOMPARE(map.roleOf(target->origin, "/v/seg0.ts"), media::AddressRole::Segment);
        QCOMPARE(map.map(list, media::AddressRole::HlsPlaylist), mapped);
        QVERIFY(map.map(list, media::AddressRole::Segment).isEmpty());
        QVERIFY(map.map(list, media::AddressRole::DashManifest).isEmpty());
        const QUrl segment("http://origin.example/v/a/../seg0.ts");
        QVERIFY(!map.map(segment, media::AddressRole::Segment).isEmpty());
        QVERIFY(map.map(QUrl("http://origin.example/v/seg0.ts"), media::AddressRole::HlsPlaylist)
                    .isEmpty());
        // A playlist naming itself as its segment is refused.
        const QByteArray self = "#EXTM3U\n#EXTINF:2,\nindex.m3u8\n";
        QVERIFY(!media::rewriteHls(self, list, map));

        // A live playlist sliding on: each refresh names a new segment. The oldest segment
        // records are let go, the role of each still Segment, and a manifest is still refused
        // where it clashes with a recent one.
        for (size_t i = 0; i < 3 * media::kMaxPlaylistEntries; ++i)
            QVERIFY(!map.map(QUrl(QStringLiteral("http://origin.example/live/%1.ts").arg(i)),
                             media::AddressRole::Segment)
                         .isEmpty());
        QVERIFY(map.map(QUrl(QStringLiteral("http://origin.example/live/%1.ts")
                                 .arg(3 * media::kMaxPlaylistEntries - 1)),
                        media::AddressRole::HlsPlaylist)
                    .isEmpty());
        // The first ones were let go: nothing is left to clash with.
        QVERIFY(!map.map(QUrl(QStringLiteral("http://origin.example/live/0.ts")),
                         media::AddressRole::HlsPlaylist)
                     .isEmpty());
        // Manifest records are bounded too: past the bound a new one is refused.
        size_t taken = 0;
        for (size_t i = 0; i < media::kMaxPlaylistEntries + 10; ++i)
            taken += !map.map(QUrl(QStringLiteral("http://origin.example/m/%1.m3u8").arg(i)),
                              media::AddressRole::HlsPlaylist)
                          .isEmpty();
        QCOMPARE(taken, media::kMaxPlaylistEntries - 2);
    }

    void oversizedManifestsAreRefused() {
        media::OriginMap map = originMap();
        QByteArray big = "#EXTM3U\n";
        big += QByteArray(int(media::kMaxManifestBytes), '#');
        QVERIFY(!media::rewriteHls(big, QUrl("http://origin.example/a.m3u8"), map));
    }
};

QTEST_GUILESS_MAIN(MediaRulesTest)
#include "test_media_rules.moc"
