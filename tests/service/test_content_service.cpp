// The local content service over plain HTTP: what the client tests and the screens rely on.

#include "service/catalogue_ids.h"
#include "service/content_service.h"
#include "service/http_util.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <thread>

using Json = nlohmann::ordered_json;
using service::ContentService;

namespace {

// Prefix of the request URLs. The service's hooks and request log name the same paths without the
// "/api.php" part, so "/app_tv_v1/home/star_list" there stands for kApi + "/home/star_list" here.
const std::string kApi = "/api.php/app_tv_v1";

// Allocations of at least this many bytes, counted over the whole program: a media request that
// copies its file shows up here, one that sends a slice of a shared copy does not.
constexpr size_t kLargeAllocation = 1 << 20;
// Atomic because the service runs inside the test process and allocates on its own threads. The
// count therefore covers client and service together.
std::atomic<int> largeAllocations{0};

// A file that can't be opened gives an empty string rather than an error, so callers check the
// size before they rely on the bytes.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Replaces the global allocator for the whole test program. The default array forms forward to
// these functions, so a large std::vector or std::string buffer is counted too.
void* operator new(size_t size) {
    if (size >= kLargeAllocation) ++largeAllocations;
    // malloc(0) may return null, but operator new must return a usable pointer for a size of zero,
    // so one byte is requested instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Every form that allocates with malloc, so that every delete may free: the standard library
// takes its temporary buffers with the nothrow form.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // Counts against the same threshold as the throwing form, so a large temporary buffer taken
    // this way doesn't escape the check. Failure is reported as null.
    if (size >= kLargeAllocation) ++largeAllocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// Counterpart of the nothrow new: the language calls it when a constructor throws after such an
// allocation.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
// The sized form that compilers may call when the size is known. free() doesn't need the size, so
// it is ignored.
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. Favourites, orders, logins, hooks and the request log therefore start fresh for
// every test, and no test may count on what another has done.
class TestContentService : public QObject {
    Q_OBJECT

    std::unique_ptr<ContentService> svc;
    // Bound to the port of the current svc, so whoever replaces the service must replace this
    // client too. One client handles one request at a time; tests that need another request while
    // one is held create a second client.
    std::unique_ptr<httplib::Client> http;

    // Reads the key from the running service's configuration at each call, so it stays right after
    // restartWith().
    httplib::Headers auth() const { return {{"Authorization", svc->config().authorization}}; }

    // GET of an API path (below kApi) with the Authorization header; the body as JSON.
    Json get(const std::string& pathAndQuery, int expectStatus = 200) {
        auto res = http->Get((kApi + pathAndQuery).c_str(), auth());
        // Without a reply the result is a null value. Looking up "code" in it gives null again,
        // which equals none of the expected codes, so the caller's comparison fails instead of
        // crashing.
        if (!res) {
            qWarning("no reply for %s", pathAndQuery.c_str());
            return {};
        }
        // A different status is logged but doesn't fail the test by itself; the caller's checks on
        // the returned body decide. Tests about the status code itself use http directly.
        if (res->status != expectStatus)
            qWarning("%s: status %d", pathAndQuery.c_str(), res->status);
        // With exceptions switched off, a body that isn't JSON gives a discarded value instead of
        // throwing through the test function.
        return Json::parse(res->body, nullptr, false);
    }

    // Sends multipart form data. The four strings of each item are name, content, file name and
    // content type; plain fields leave the last two empty.
    Json postForm(const std::string& pathAndQuery, const httplib::MultipartFormDataItems& items) {
        auto res = http->Post((kApi + pathAndQuery).c_str(), auth(), items);
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    Json postJson(const std::string& path, const Json& body) {
        auto res = http->Post((kApi + path).c_str(), auth(), body.dump(),
                              "application/json; charset=utf-8");
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    // Holds no leading "?" or "&", so the caller adds the separator that fits its place in the
    // query.
    std::string tokenQuery() const { return "auth=" + svc->validToken(); }

    // Asks for pages 1 to `pages` and returns the entry count of data[listKey] for each. The page
    // number is appended with "&", so pathWithQuery must already contain a "?". A list of 40
    // entries with limit 12 gives 12, 12, 12, 4 over four pages.
    std::vector<size_t> pageSizes(const std::string& pathWithQuery, const char* listKey,
                                  int pages) {
        std::vector<size_t> sizes;
        for (int page = 1; page <= pages; ++page) {
            const Json j = get(pathWithQuery + "&page=" + std::to_string(page));
            sizes.push_back(j["data"][listKey].size());
        }
        return sizes;
    }

    std::string clipBytes() const { return fileBytes(svc->config().mediaFile); }

    // A service of its own over the given clip and media set folder.
    void restartWith(const std::string& clip, const std::string& mediaSet) {
        // The client goes first because it points at the port of the service that is about to be
        // replaced.
        http.reset();
        service::Config config = service::defaultConfig();
        // Both paths are copied into the new configuration before svc is replaced. Callers pass
        // strings taken from svc->config(), which may belong to the old service, so these copies
        // must stay ahead of the assignment to svc.
        config.mediaFile = clip;
        config.mediaSetDir = mediaSet;
        // The assignment destroys the previous service once the new one is built, and start()
        // comes after that, so the two don't serve at the same time.
        svc = std::make_unique<ContentService>(config);
        const int port = svc->start();
        QVERIFY(port > 0);
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(10, 0);
    }

  private slots:
    // Runs before each test and data row. If the check of the port fails here, Qt Test doesn't run
    // the test itself, so tests may use svc and http without checking them.
    void init() {
        svc = std::make_unique<ContentService>();
        const int port = svc->start();
        QVERIFY(port > 0);
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(10, 0);
    }

    // Also runs after tests that have already called stop() or reset the client, so destroying a
    // stopped service and resetting an empty pointer both have to work.
    void cleanup() {
        http.reset();
        svc.reset();
    }

    void clipAnswersRangesWithTheRightBytes() {
        const std::string clip = clipBytes();
        // The lower bound makes sure that the ranges asked for below lie inside the file; with an
        // empty or missing clip their expected bytes would make no sense.
        QVERIFY2(clip.size() > 1000, "the build makes the clip");

        auto whole = http->Get("/media/clip.mp4");
        QVERIFY(whole);
        QCOMPARE(whole->status, 200);
        QCOMPARE(whole->body.size(), clip.size());
        QCOMPARE(whole->get_header_value("Accept-Ranges"), std::string("bytes"));

        auto part = http->Get("/media/clip.mp4", {{"Range", "bytes=100-199"}});
        QVERIFY(part);
        QCOMPARE(part->status, 206);
        // Both ends of a byte range are inclusive: 100-199 is 100 bytes starting at offset 100,
        // hence substr(100, 100).
        QCOMPARE(part->body, clip.substr(100, 100));
        QCOMPARE(part->get_header_value("Content-Range"),
                 "bytes 100-199/" + std::to_string(clip.size()));

        // A range without a first position counts from the end: "-10" asks for the last ten bytes,
        // not for bytes 0 to 10.
        auto tail = http->Get("/media/clip.mp4", {{"Range", "bytes=-10"}});
        QVERIFY(tail);
        QCOMPARE(tail->status, 206);
        QCOMPARE(tail->body, clip.substr(clip.size() - 10));
    }

    // Every form of the media set, its playlists, manifests and segments, with its type, whole,
    // in ranges, by HEAD, and refused past its end.
    void mediaSetAnswersRanges_data() {
        // Each row runs the test once with its own file and expected Content-Type. The file name
        // doubles as the row's name, so a failure shows which form broke.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        const auto row = [](const char* file, const char* type) {
            QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(type);
        };
        row("mp4_faststart.mp4", "video/mp4");
        row("mp4_tail.mp4", "video/mp4");
        row("hevc.mkv", "video/x-matroska");
        row("vp9.webm", "video/webm");
        row("audio.mp3", "audio/mpeg");
        row("hls_ts/index.m3u8", "application/vnd.apple.mpegurl");
        row("hls_ts/seg1.ts", "video/mp2t");
        row("hls_fmp4/init.mp4", "video/mp4");
        row("hls_fmp4/seg0.m4s", "video/iso.segment");
        row("dash/manifest.mpd", "application/dash+xml");
    }
    void mediaSetAnswersRanges() {
        QFETCH(QString, file);
        QFETCH(QString, type);
        // The expected bytes come straight from the folder that the service serves. More than 200
        // bytes are needed so that 100-199 and 150- fall inside even the smallest playlist.
        const std::string bytes = fileBytes(svc->config().mediaSetDir + "/" + file.toStdString());
        QVERIFY2(bytes.size() > 200, "the build makes the media set");
        const std::string path = "/media/set/" + file.toStdString();
        const std::string size = std::to_string(bytes.size());

        auto whole = http->Get(path.c_str());
        QVERIFY(whole);
        QCOMPARE(whole->status, 200);
        QVERIFY(whole->body == bytes);
        QCOMPARE(whole->get_header_value("Content-Type"), type.toStdString());
        QCOMPARE(whole->get_header_value("Accept-Ranges"), std::string("bytes"));

        auto part = http->Get(path.c_str(), {{"Range", "bytes=100-199"}});
        QVERIFY(part);
        QCOMPARE(part->status, 206);
        QVERIFY(part->body == bytes.substr(100, 100));
        QCOMPARE(part->get_header_value("Content-Range"), "bytes 100-199/" + size);

        // A bounded range that runs past the end is cut to the end, as a player's first range
        // of 256 KiB on a playlist is.
        auto beyond = http->Get(path.c_str(), {{"Range", "bytes=100-999999999"}});
        QVERIFY(beyond);
        QCOMPARE(beyond->status, 206);
        QVERIFY(beyond->body == bytes.substr(100));
        // The header must name the last byte really sent. For a file of 500 bytes the reply to
        // 100-999999999 is "bytes 100-499/500".
        QCOMPARE(beyond->get_header_value("Content-Range"),
                 "bytes 100-" + std::to_string(bytes.size() - 1) + "/" + size);
        // A suffix longer than the file means the whole file. Subtracting it from the size without
        // a limit would wrap around to a huge offset.
        auto longTail = http->Get(path.c_str(), {{"Range", "bytes=-999999999"}});
        QVERIFY(longTail);
        QVERIFY(longTail->body == bytes);

        auto open = http->Get(path.c_str(), {{"Range", "bytes=150-"}});
        QVERIFY(open);
        QCOMPARE(open->status, 206);
        QVERIFY(open->body == bytes.substr(150));

        auto tail = http->Get(path.c_str(), {{"Range", "bytes=-10"}});
        QVERIFY(tail);
        QCOMPARE(tail->status, 206);
        QVERIFY(tail->body == bytes.substr(bytes.size() - 10));

        auto head = http->Head(path.c_str());
        QVERIFY(head);
        QCOMPARE(head->status, 200);
        // A HEAD reply has no body but must still state the full size.
        QCOMPARE(head->get_header_value("Content-Length"), size);
        QVERIFY(head->body.empty());

        auto past = http->Get(path.c_str(), {{"Range", "bytes=" + size + "-"}});
        QVERIFY(past);
        QCOMPARE(past->status, 416);
        QCOMPARE(past->get_header_value("Content-Range"), "bytes */" + size);
    }

    // Only files below the media set's folder are served: no climbing out, no folders.
    void mediaSetStaysInItsFolder() {
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        std::filesystem::create_directories(root + "/set/inner");
        // secret.mp4 lies beside the served folder and has an extension that is served, so its 404
        // below must come from where it lies and not from its type.
        for (const char* name : {"/secret.mp4", "/set/inner/a.mp4"})
            std::ofstream(root + name, std::ios::binary) << "0123456789";
        restartWith(svc->config().mediaFile, root + "/set");
        // Shows first that a proper path in this folder answers 200. Otherwise a wrongly set up
        // folder would make each 404 below pass.
        auto inside = http->Get("/media/set/inner/a.mp4");
        QVERIFY(inside);
        QCOMPARE(inside->status, 200);
        // The cases cover plain and percent-encoded parent steps, an empty and a "." path segment,
        // a folder with and without a trailing slash, and names that don't exist.
        for (const char* path :
             {"/media/set/../secret.mp4", "/media/set/inner/../../secret.mp4",
              "/media/set/%2e%2e/secret.mp4", "/media/set/inner//a.mp4", "/media/set/./inner/a.mp4",
              "/media/set/inner", "/media/set/inner/", "/media/set/inner.mp4",
              "/media/set/inner/missing.mp4", "/media/set/inner/a.txt"}) {
            auto res = http->Get(path);
            QVERIFY2(res, path);
            QVERIFY2(res->status == 404, path);
        }
    }

    // A range of a large clip sends that range: no request copies the clip, however many come.
    void rangesShareOneCopy() {
        QTemporaryDir dir;
        const std::string clip = dir.path().toStdString() + "/big.mp4";
        // 8 MiB, well above the 1 MiB threshold, so a single copy of the clip would be counted.
        std::string bytes(8 << 20, '\0');
        // i * 7 alone repeats every 256 bytes. Adding i >> 12 shifts the pattern by one every 4096
        // bytes, so a slice taken from a wrong block doesn't match by chance.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12));
        std::ofstream(clip, std::ios::binary) << bytes;
        restartWith(clip, svc->config().mediaSetDir);
        auto first = http->Get("/media/clip.mp4", {{"Range", "bytes=0-99"}});  // reads the file
        QVERIFY(first && first->status == 206);

        // Reset only after the first request, because building the bytes and loading the file make
        // large allocations of their own.
        largeAllocations = 0;
        for (int i = 0; i < 20; ++i) {
            // Spreads the 20 ranges over the clip in steps of 419430 bytes. The last starts at
            // 7969170 and ends before 8388608, so each range is a full 64 KiB and none is cut at
            // the end.
            const size_t at = (bytes.size() / 20) * i;
            const std::string range =
                "bytes=" + std::to_string(at) + "-" + std::to_string(at + 65535);
            auto part = http->Get("/media/clip.mp4", {{"Range", range}});
            QVERIFY(part);
            QCOMPARE(part->status, 206);
            QVERIFY(part->body == bytes.substr(at, 65536));
        }
        // The replies are 64 KiB each, so neither the client's buffers nor a slice comes near 1
        // MiB; a single count means that something handled the clip as a whole.
        QCOMPARE(largeAllocations.load(), 0);
    }

    void authorizationIsRequiredExceptOnTheHomeFeeds() {
        // The same path is asked three times and only the header changes, so the status can depend
        // on nothing else.
        const std::string detail = kApi + "/Video/video_read_detail?id=1201&lang=ug";
        auto missing = http->Get(detail.c_str());
        QVERIFY(missing);
        QCOMPARE(missing->status, 401);
        auto wrong = http->Get(detail.c_str(), {{"Authorization", "12345678"}});
        QVERIFY(wrong);
        QCOMPARE(wrong->status, 401);
        auto right = http->Get(detail.c_str(), auth());
        QVERIFY(right);
        QCOMPARE(right->status, 200);

        // The caching client sends no Authorization; the base provider's own call sends it.
        for (const char* path : {"/home/Home", "/home/Home_cat_type", "/Home/Home_cat_type_vip",
                                 "/home/Movie_home", "/Home/App_player_ceshi"}) {
            auto bare = http->Get((kApi + path + "?lang=ug&page=1&limit=60").c_str());
            QVERIFY(bare);
            QCOMPARE(bare->status, 200);
        }
        auto withHeader = http->Get((kApi + "/home/Home?lang=ug").c_str(), auth());
        QVERIFY(withHeader);
        QCOMPARE(withHeader->status, 200);

        // Paths match exactly as written, case included.
        auto otherCase = http->Get((kApi + "/video/video_read_detail?id=1201").c_str(), auth());
        QVERIFY(otherCase);
        QCOMPARE(otherCase->status, 404);
        // A known path with the wrong method is refused.
        auto wrongMethod = http->Get((kApi + "/sms/get_code").c_str(), auth());
        QVERIFY(wrongMethod);
        QCOMPARE(wrongMethod->status, 405);
    }

    void loginOnlyPathsAnswerCode2WithoutAValidToken() {
        // Paths that need a login: user information, VIP plans, favourites, orders.
        struct Probe {
            // Label shown when a check fails. `call` receives the complete auth parameter, so one
            // probe serves for a bare key, a wrong token and a valid one.
            const char* what;
            std::function<Json(const std::string& auth)> call;
        };
        const std::vector<Probe> probes = {
            {"user info",
             [&](const std::string& a) { return get("/user/info?" + a + "&lang=ug"); }},
            {"vip index",
             [&](const std::string& a) { return get("/Vip/index?" + a + "&lang=ug"); }},
            {"favourites",
             [&](const std::string& a) {
                 return get("/user2/video_collection_list?type=0&page=1&limit=18&" + a +
                            "&lang=ug");
             }},
            {"favourite toggle",
             [&](const std::string& a) {
                 return get("/video/video_collection_add?id=1001&" + a + "&lang=ug");
             }},
            {"order",
             [&](const std::string& a) {
                 return postForm("/TvVip/add?" + a + "&lang=ug", {{"id", "1", "", ""}});
             }},
            {"order query",
             [&](const std::string& a) {
                 return postForm("/tv_vip/order_query?" + a,
                                 {{"type", "1", "", ""}, {"out_trade_no", "", "", ""}});
             }},
        };
        for (const Probe& p : probes) {
            QVERIFY2(p.call("auth")["code"] == 2, p.what);  // bare key, logged out
            QVERIFY2(p.call("auth=not-a-token")["code"] == 2, p.what);
        }
        // Stops one short of the end, so the order query must stay the last entry of the list.
        // With a valid token the toggle and the order probes really change the service's state,
        // which ends with this test.
        for (size_t i = 0; i + 1 < probes.size(); ++i)  // the query of an empty order stays code 2
            QVERIFY2(probes[i].call(tokenQuery())["code"] == 1, probes[i].what);

        // Paths without a login requirement answer normally when logged out.
        QCOMPARE(get("/home/star_list?page=1&limit=12&auth&lang=ug")["code"], 1);
        // Asked without a token, so no favourite can apply. The flag is the text "0", not the
        // number, and the comparison is strict about that.
        QCOMPARE(get("/Video/video_read_detail?id=1001&lang=ug")["data"]["view"]["is_collection"],
                 "0");
    }

    void smsAndWechatLoginHandOutTheToken() {
        QCOMPARE(postJson("/sms/get_code", {{"phone", svc->phone()}})["code"], 1);
        QCOMPARE(postJson("/sms/get_code", {{"phone", "12345"}})["code"], 2);
        QCOMPARE(
            postJson("/login/app_sms_login", {{"phone", svc->phone()}, {"code", "0000"}})["code"],
            2);
        const Json ok =
            postJson("/login/app_sms_login", {{"phone", svc->phone()}, {"code", svc->smsCode()}});
        QCOMPARE(ok["code"], 1);
        QCOMPARE(ok["data"]["auth"].get<std::string>(), svc->validToken());
        QCOMPARE(ok["data"]["uid"], service::ids::kUid);
        QVERIFY(!ok["data"]["nickname"].get<std::string>().empty());

        const Json web = get("/WechatWebLogin/login?code=" + svc->wechatCode() + "&lang=ug");
        QCOMPARE(web["data"]["auth"].get<std::string>(), svc->validToken());
        QCOMPARE(get("/wechat_scan_login/login?code=other&lang=ug")["code"], 2);

        // A logout retires the token until the next login.
        get("/login/app_out_login?" + tokenQuery() + "&lang=ug");
        // tokenQuery() asks the service for its token at each call, so the two checks around the
        // new login hold whether or not that login hands out a different one.
        QCOMPARE(get("/user/info?" + tokenQuery() + "&lang=ug")["code"], 2);
        postJson("/login/app_sms_login", {{"phone", svc->phone()}, {"code", svc->smsCode()}});
        QCOMPARE(get("/user/info?" + tokenQuery() + "&lang=ug")["code"], 1);
    }

    void signatureDigestIsChecked() {
        auto vm = http->Post((kApi + "/Video/Vm_status").c_str(), auth(), "{}",
                             "application/json; charset=utf-8");
        QVERIFY(vm);
        // The address is the caller's as the service sees it. It goes into the digest below, so
        // the client has to fetch it before it can sign.
        const std::string ip = Json::parse(vm->body)["data"]["ipstatus"];
        QCOMPARE(ip, std::string("127.0.0.1"));

        const std::string time = "1712345678", sys = "8.0", version = "1.0.2";
        // The values are joined without separators in the order salt, address, time, system
        // version, app version. The query lists them in another order, which must not matter.
        const std::string digest =
            service::md5Hex(svc->config().signSalt + ip + time + sys + version);
        const std::string query = "/video/player_sign_status?appversion=" + version +
                                  "&systemversion=" + sys + "&time=" + time + "&uid_ip=" + ip;
        const Json good = get(query + "&md5appyz=" + digest + "&lang=ug");
        QCOMPARE(good["code"], 1);
        const std::string sign = good["data"]["sign_status"];
        QVERIFY(sign.size() >= 5);

        // The digest covers every value, in its order: a changed value or order is refused.
        QCOMPARE(get(query + "&md5appyz=" +
                     service::md5Hex(svc->config().signSalt + ip + time + version + sys) +
                     "&lang=ug")["code"],
                 2);
        QCOMPARE(get(query + "&md5appyz=0123&lang=ug")["code"], 2);
        QCOMPARE(get("/video/player_sign_status?appversion=1&lang=ug")["code"], 2);

        // An episode with item_player 2 plays only with a signature the service issued.
        const Json detail = get(
            "/Video/video_read_detail?id=" + std::to_string(service::ids::kSeries45) + "&lang=ug");
        std::string signedUrl;
        // Takes the first episode that needs a signature. Its URL is complete but for that
        // signature, which is appended to it unchanged.
        for (const Json& e : detail["data"]["view"]["child_list"])
            if (e["item_player"] == 2) {
                signedUrl = e["url"];
                break;
            }
        QVERIFY(!signedUrl.empty());
        // The client takes a path, not a full URL, so the service's origin is cut off the front.
        const std::string path = signedUrl.substr(svc->origin().size());
        auto played = http->Get((path + sign).c_str(), {{"Range", "bytes=0-9"}});
        QVERIFY(played);
        QCOMPARE(played->status, 206);
        // A signature that looks plausible but wasn't issued, and below it none at all, both
        // answer 403. The 206 above shows that the path itself is good.
        auto refused = http->Get((path + "1712345678.0000").c_str());
        QVERIFY(refused);
        QCOMPARE(refused->status, 403);
        QCOMPARE(http->Get(path.c_str())->status, 403);
    }

    void cataloguePagesAndSeries() {
        // Every home feed: recommended pages of 60, 60 and a short third one.
        for (const char* feed : {"/home/Home", "/home/Movie_home", "/home/Tv_home",
                                 "/home/karton_home", "/home/programma_home", "/home/Mv_home"}) {
            // Four pages are fetched though three hold entries: the fourth proves that a page past
            // the end is an empty list and not an error or a repeat.
            const auto sizes =
                pageSizes(std::string(feed) + "?lang=ug&limit=60", "recommend_foryou", 4);
            QVERIFY2(sizes[0] == 60 && sizes[1] == 60, feed);
            QVERIFY2(sizes[2] > 0 && sizes[2] < 60 && sizes[3] == 0, feed);
        }
        QCOMPARE(pageSizes("/home/star_list?limit=12&lang=ug", "more_info", 4),
                 (std::vector<size_t>{12, 12, 12, 4}));
        QCOMPARE(pageSizes("/Video/video_movie_list?type=8&limit=12&lang=ug", "list", 3),
                 (std::vector<size_t>{12, 12, 6}));
        QCOMPARE(pageSizes("/Video/video_movie_list?type=80&id=8001&limit=18&lang=ug", "list", 3),
                 (std::vector<size_t>{18, 18, 4}));
        QCOMPARE(pageSizes("/home/star_show?id=5001&limit=18&lang=ug", "movie", 3),
                 (std::vector<size_t>{18, 18, 4}));
        // Pages 1 and 2 take 24 comments, so 6 on the third page means 30 in all.
        QCOMPARE(
            get("/Video/comment_detail?id=1201&page=3&limit=12&lang=ug")["data"]["comment_list"]
                .size(),
            6u);
        QCOMPARE(get("/home/list_top?page=1&limit=24&type=1&hot=month&lang=ug")["data"]["more_info"]
                     .size(),
                 24u);

        // The element is copied out of the temporary reply, so `view` stays valid after this
        // statement.
        const Json view = get("/Video/video_read_detail?id=1201&lang=ug")["data"]["view"];
        QCOMPARE(view["child_list"].size(), 45u);
        bool signedEpisode = false, limitedNumber = false, limitedText = false;
        for (const Json& e : view["child_list"]) {
            signedEpisode |= e["item_player"] == 2;
            // The catalogue mixes the number 1 and the text "1" for type. JSON values of different
            // kinds are unequal, so this line and the next pick different episodes, and free_time
            // must be an integer in both.
            if (e["type"] == 1) limitedNumber = e["free_time"].is_number_integer();
            if (e["type"] == "1") limitedText = e["free_time"].is_number_integer();
        }
        QVERIFY(signedEpisode && limitedNumber && limitedText);
        QVERIFY(view["is_vip"].is_boolean());
        QVERIFY(!view["actor_list"].empty());

        // The language switches the texts.
        QVERIFY(get("/Video/video_read_detail?id=1201&lang=zh")["data"]["view"]["title"] !=
                view["title"]);
    }

    void entriesHaveTheKindsTheClientReads() {
        const Json home = get("/home/Home?page=1&limit=60&lang=ug")["data"];
        for (const Json& slide : home["slider"]) {
            QVERIFY(slide["id"].is_string());
            QVERIFY(slide["url"].is_string());
        }
        for (const char* list :
             {"recommend", "hot_tv", "movie_list", "mv_list", "recommend_foryou"})
            for (const Json& card : home[list]) {
                QVERIFY(card["vid"].is_number_integer());
                QVERIFY(card["is_vip"].is_number_integer());
                // rfind with position 0 tests only the start of the text, so this is a "starts
                // with" check.
                QVERIFY(card["thumb"].get<std::string>().rfind(svc->origin() + "/images/", 0) == 0);
            }
        const Json movie = get("/home/Movie_home?page=1&limit=60&lang=ug")["data"];
        QCOMPARE(movie["cattur"].size(), 6u);
        // The album's url is its vid written as decimal text: a vid of 1201 needs the url "1201".
        for (const Json& album : movie["toplam"])
            QCOMPARE(album["url"], std::to_string(album["vid"].get<int64_t>()));
        const Json filter =
            get("/Video/"
                "video_movie_list?page=1&limit=24&type=1&cat_id=0&city_id=62&year=0&has_type=0&"
                "order=0&auth&lang=ug")["data"];
        QCOMPARE(filter["filter"].size(), 5u);
        for (const Json& t : filter["list"]) QVERIFY(t["item_type"] == "movie");
        // The loop above would pass on an empty list, so the filter must also be shown to find
        // something.
        QVERIFY(!filter["list"].empty());

        // The search text is outside ASCII and must be sent percent-encoded as UTF-8 to be valid
        // in a query.
        const Json search = get("/Video/video_search?search=" +
                                QUrl::toPercentEncoding(QStringLiteral("تاغ")).toStdString() +
                                "&page=1&limit=16&lang=ug");
        QCOMPARE(search["data"]["list"].size(), 16u);
        const Json update = get("/home/App_winmac_update?lang=ug")["data"];
        QCOMPARE(update[0]["v_code"], "1.0.0");
        QCOMPARE(update[1]["v_code"], "1.0.0");
        // Until this call both entries report 1.0.0. The new versions take effect on the running
        // service, without a restart.
        svc->setUpdateVersions("1.2.10", "2.0.0");
        const Json due = get("/home/App_winmac_update?lang=ug")["data"];
        QCOMPARE(due[0]["v_code"], "1.2.10");
        const std::string installer = due[0]["param"][0]["value"];
        auto download = http->Get(installer.substr(svc->origin().size()).c_str());
        QVERIFY(download);
        QCOMPARE(download->body, svc->installerBytes());

        auto image = http->Get("/images/poster/1201.jpg");
        QVERIFY(image);
        QCOMPARE(image->status, 200);
        QVERIFY(image->body.size() > 100);
        QCOMPARE(http->Get("/images/poster/99.jpg")->status, 404);
    }

    void orderIsPaidAtTheThirdPoll() {
        const Json order =
            postForm("/TvVip/add?" + tokenQuery() + "&lang=ug", {{"id", "2", "", ""}});
        QCOMPARE(order["code"], 1);
        const std::string number = order["data"]["out_trade_no"];
        QVERIFY(!order["data"]["code_url"].get<std::string>().empty());
        // Each call is one poll of the same order and returns its code: 2 while unpaid, 1 once
        // paid. Polling is what moves the order on, so the number of calls below matters.
        auto poll = [&] {
            return postForm("/tv_vip/order_query?" + tokenQuery(),
                            {{"type", "1", "", ""}, {"out_trade_no", number, "", ""}})["code"];
        };
        QCOMPARE(poll(), 2);
        QCOMPARE(poll(), 2);
        QCOMPARE(poll(), 1);
        // A paid order stays paid on further polls.
        QCOMPARE(poll(), 1);
        QCOMPARE(get("/user/info?" + tokenQuery() + "&lang=ug")["data"]["vip_status"], "1");
    }

    void favouritesToggle() {
        // Starts with "&", so it can only follow a path that already has a query.
        const std::string q = "&" + tokenQuery() + "&lang=ug";
        QCOMPARE(
            get("/user2/video_collection_list?type=0&page=1&limit=18" + q)["data"]["list"].size(),
            18u);
        // One path both adds and removes: the first call answers "add" and the next for the same
        // id "cancel". The checks in between see the favourite in the service, in the detail view
        // and at the head of the list.
        QCOMPARE(get("/video/video_collection_add?id=1100" + q)["data"]["info"], "add");
        QVERIFY(svc->isFavourite(1100));
        QCOMPARE(get("/Video/video_read_detail?id=1100" + q)["data"]["view"]["is_collection"], "1");
        QCOMPARE(get("/user2/video_collection_list?type=1&page=1&limit=18" +
                     q)["data"]["list"][0]["vid"],
                 1100);
        QCOMPARE(get("/video/video_collection_add?id=1100" + q)["data"]["info"], "cancel");
        QCOMPARE(get("/user2/video_collection_list?type=7&page=1&limit=18" +
                     q)["data"]["list"][0]["item_type"],
                 "star");
    }

    void hooksAndRequestLog() {
        const std::string stars = "/app_tv_v1/home/star_list";
        // Arguments are path, status and count. The query part limits the hook to page=2, though
        // the real request carries more parameters, so page 1 still answers normally and doesn't
        // use up the count.
        svc->setFailStatus(stars + "?page=2", 500, 1);
        QCOMPARE(get("/home/star_list?page=1&limit=12&auth&lang=ug")["code"], 1);
        get("/home/star_list?page=2&limit=12&auth&lang=ug", 500);
        QCOMPARE(get("/home/star_list?page=2&limit=12&auth&lang=ug")["code"], 1);  // used up

        svc->setCode2(stars);
        QCOMPARE(get("/home/star_list?page=1&limit=12&lang=ug")["code"], 2);
        // The setCode2 hook is still in force, so this also shows that a fixed reply goes ahead of
        // it. The text "1" can't be mistaken for the service's own number 1.
        svc->setReply(stars, "{\"code\":\"1\"}", 200, 1);
        QCOMPARE(get("/home/star_list?page=1&limit=12&lang=ug")["code"], "1");
        svc->clearOverrides();

        svc->setDrop(stars, 1);
        auto dropped = http->Get((kApi + "/home/star_list?page=1").c_str(), auth());
        QVERIFY(!dropped);

        svc->setDelay(stars, 300);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(get("/home/star_list?page=1&limit=12&lang=ug")["code"], 1);
        // The bound lies below the 300 ms delay to leave room for timer inaccuracy.
        QVERIFY(timer.elapsed() >= 250);
        svc->clearOverrides();

        // The log keeps the query as sent: order, bare keys and the raw text.
        svc->clearRequests();
        http->Get((kApi + "/home/star_list?page=1&limit=12&auth&lang=ug").c_str(), auth());
        http->Post((kApi + "/TvVip/add?auth&lang=ug").c_str(), auth(),
                   httplib::MultipartFormDataItems{{"id", "3", "", ""}});
        const auto log = svc->requests();
        QCOMPARE(log.size(), 2u);
        QCOMPARE(log[0].queryKeys(), (std::vector<std::string>{"page", "limit", "auth", "lang"}));
        QCOMPARE(log[0].rawQuery, std::string("page=1&limit=12&auth&lang=ug"));
        // Looked up in lower case although the request was sent with "Authorization": the case of
        // header names doesn't matter.
        QCOMPARE(log[0].header("authorization").value_or(""), svc->config().authorization);
        QCOMPARE(log[1].method, std::string("POST"));
        QCOMPARE(log[1].form.at("id"), std::string("3"));
        QCOMPARE(svc->requests("/app_tv_v1/TvVip/add").size(), 1u);

        // A counted delay holds only the next request: the second answers inside the client's
        // 10 s read time-out although the first is held for a minute; clearing the hooks lets
        // the held one answer at once.
        svc->setDelay(stars, 60000, 1);
        // A plain int is enough: the thread writes it, and it is read only after join().
        int heldStatus = 0;
        std::thread held([this, &heldStatus] {
            auto res = http->Get((kApi + "/home/star_list?page=3").c_str(), auth());
            heldStatus = res ? res->status : -1;
        });
        // A failed check returns from the test at once, and destroying a thread that is still
        // joinable ends the program. The guard stops the service, which ends the held request, and
        // then joins. After a normal run the thread is already joined and the guard does nothing.
        auto release = qScopeGuard([&] {
            if (!held.joinable()) return;
            svc->stop();
            held.join();
        });
        // Two are expected: the page 1 request logged above and the held one. Waiting for the
        // second makes sure that it has taken the counted delay before the next request is sent.
        QTRY_COMPARE_WITH_TIMEOUT(svc->requests(stars).size(), 2u, 5000);
        // A client of its own, because `http` is busy with the held request.
        httplib::Client other("127.0.0.1", svc->port());
        other.set_read_timeout(10, 0);
        auto free = other.Get((kApi + "/home/star_list?page=1").c_str(), auth());
        QVERIFY(free);
        QCOMPARE(free->status, 200);
        svc->clearOverrides();
        held.join();
        QCOMPARE(heldStatus, 200);
    }

    void portInUseIsRefused() {
        // A second service on a port that one already serves must fail to bind, not share it.
        ContentService second;
        QCOMPARE(second.start("127.0.0.1", svc->port()), -1);
        auto res = http->Get("/media/clip.mp4", {{"Range", "bytes=0-9"}});
        QVERIFY(res);
        QCOMPARE(res->status, 206);
        // Once the first is gone, the port is free again at once.
        const int port = svc->port();
        // The port is read into a local before the service stops, since it is needed afterwards to
        // start the second one on it.
        http.reset();
        svc->stop();
        QCOMPARE(second.start("127.0.0.1", port), port);
    }

    void stopEndsADelayedRequest() {
        svc->setDelay("/app_tv_v1/home/star_list", 60000);
        std::thread client([this] { http->Get((kApi + "/home/star_list").c_str(), auth()); });
        // Stopping before the request has arrived would prove nothing, so the test waits until the
        // log shows it.
        QTRY_COMPARE_WITH_TIMEOUT(svc->requests().size(), 1u, 5000);
        QElapsedTimer timer;
        timer.start();
        svc->stop();
        client.join();
        // Far below the 60 s delay, and also below the client's 10 s read time-out, so a request
        // that merely timed out can't pass for one ended by stop().
        QVERIFY(timer.elapsed() < 5000);
    }

    // A held path answers only once released; other pages, and stop(), are not held up.
    void heldRepliesWaitForTheirRelease() {
        const std::string page2 = "/app_tv_v1/home/star_list?page=2";
        svc->holdReplies(page2);
        // 0 means still waiting, -1 a reply without a code and -2 no reply at all, so a failed
        // comparison tells which case it was.
        std::atomic<int> heldCode{0};
        std::thread client([&] {
            httplib::Client own("127.0.0.1", svc->port());
            if (auto res = own.Get((kApi + "/home/star_list?page=2").c_str(), auth()))
                heldCode = Json::parse(res->body, nullptr, false).value("code", -1);
            else
                heldCode = -2;
        });
        QTRY_COMPARE_WITH_TIMEOUT(svc->requests("/app_tv_v1/home/star_list").size(), 1u, 10000);
        QCOMPARE(get("/home/star_list?page=1")["code"], 1);
        // Still 0 although page 1 has been answered, so the hold applies to page 2 alone.
        QCOMPARE(heldCode.load(), 0);
        svc->releaseReplies(page2);
        client.join();
        QCOMPARE(heldCode.load(), 1);

        svc->holdReplies(page2);
        std::thread stopped([&] { http->Get((kApi + "/home/star_list?page=2").c_str(), auth()); });
        // Three by now: the first held request, page 1 and this second held one.
        QTRY_COMPARE_WITH_TIMEOUT(svc->requests("/app_tv_v1/home/star_list").size(), 3u, 10000);
        // No release is given here, so join() returns only if stop() itself ends the wait.
        svc->stop();
        stopped.join();
    }
};

// Runs with a QCoreApplication and no GUI, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestContentService)
#include "test_content_service.moc"
