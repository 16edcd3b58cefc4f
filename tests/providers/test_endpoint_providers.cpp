// Every operation of the endpoint providers, as the service receives it: method, path, the query
// exactly as sent (logged out and logged in, with the language set to Chinese so that a fixed
// "ug" shows), the body, and the fixed `Authorization` header.

#include "provider_fixture.h"

#include "kit/config.h"
#include "providers/album_provider.h"
#include "providers/all_category_provider.h"
#include "providers/collect_provider.h"
#include "providers/hot_provider.h"
#include "providers/player_provider.h"
#include "providers/recommand_provider.h"
#include "providers/search_provider.h"
#include "providers/star_provider.h"
#include "providers/user_provider.h"
#include "providers/video_provider.h"
#include "providers/vip_provider.h"

#include <functional>
#include <map>

using fixture::run;
using kit::HttpReply;
using Call = std::function<QCoro::Task<HttpReply>()>;

namespace {

// Registers a provider of type P and returns it, or returns the one already registered. Since
// init() empties the registry, each test starts with a new instance.
template <class P>
std::shared_ptr<P> the() {
    return kit::Registry::instance().putNew<P>();
}

// One row of the table: how to make the call and what the service should then have logged. The
// call is stored as a function, so building the table sends nothing. An empty body or form means
// that check is skipped.
struct Operation {
    const char* name;
    Call call;
    std::string method;
    std::string path;
    std::string loggedOut;  // raw query with no token stored
    std::string loggedIn;   // raw query with the token "t/k" stored
    std::string body = {};  // JSON body, exactly
    std::map<std::string, std::string> form = {};
};

// Builds the table afresh on each call. Both the data function and the test pick rows by position,
// so the order must not depend on anything that changes between calls. In the GET rows the
// operation's own parameters come first, then auth, then lang. Logged out, some operations drop
// auth while others send the bare key "auth" without a value, and the two login POSTs with a JSON
// body carry no query at all; the strings keep these differences on purpose.
std::vector<Operation> operations() {
    const std::string zh = "lang=zh";
    return {
        {"getVideoDetail", [] { return the<VideoProvider>()->getVideoDetail("12"); }, "GET",
         "/app_tv_v1/Video/video_read_detail", "id=12&" + zh, "id=12&auth=t%2Fk&" + zh},
        {"getCommentList", [] { return the<VideoProvider>()->getCommentList("12", 3); }, "GET",
         "/app_tv_v1/Video/comment_detail", "id=12&page=3&limit=12&" + zh,
         "id=12&page=3&limit=12&auth=t%2Fk&" + zh},
        {"postZanComment", [] { return the<VideoProvider>()->postZanComment("12", "99"); }, "GET",
         "/app_tv_v1/video/video_comment_hand", "id=12&pid=99&" + zh,
         "id=12&pid=99&auth=t%2Fk&" + zh},
        {"getHotList", [] { return the<HotProvider>()->getHotList("week ly", 2, 1); }, "GET",
         "/app_tv_v1/home/list_top", "page=1&limit=24&type=2&hot=week+ly&" + zh,
         "page=1&limit=24&type=2&hot=week+ly&auth=t%2Fk&" + zh},
        {"getStarList", [] { return the<StarProvider>()->getStarList(1); }, "GET",
         "/app_tv_v1/home/star_list", "page=1&limit=12&auth&" + zh,
         "page=1&limit=12&auth=t%2Fk&" + zh},
        {"getStarShow", [] { return the<StarProvider>()->getStarShow("5", 2); }, "GET",
         "/app_tv_v1/home/star_show", "id=5&limit=18&page=2&auth&" + zh,
         "id=5&limit=18&page=2&auth=t%2Fk&" + zh},
        {"collectVideoList", [] { return the<CollectProvider>()->collectVideoList(7, 2); }, "GET",
         "/app_tv_v1/user2/video_collection_list", "type=7&page=2&limit=18&" + zh,
         "type=7&page=2&limit=18&auth=t%2Fk&" + zh},
        {"collectVideo", [] { return the<CollectProvider>()->collectVideo("12"); }, "GET",
         "/app_tv_v1/video/video_collection_add", "id=12&" + zh, "id=12&auth=t%2Fk&" + zh},
        {"getAlbum", [] { return the<AlbumProvider>()->getAlbum(1); }, "GET",
         "/app_tv_v1/Video/video_movie_list", "type=8&limit=12&page=1&" + zh,
         "type=8&limit=12&page=1&auth=t%2Fk&" + zh},
        {"getAlbumDetail", [] { return the<AlbumProvider>()->getAlbumDetail("40", 2); }, "GET",
         "/app_tv_v1/Video/video_movie_list", "type=80&id=40&page=2&limit=18&" + zh,
         "type=80&id=40&page=2&limit=18&auth=t%2Fk&" + zh},
        {"getAllList",
         [] { return the<AllCategoryProvider>()->getAllList(1, 2, "3", "", "2020", "0", "hot"); },
         "GET", "/app_tv_v1/Video/video_movie_list",
         "page=1&limit=24&type=2&cat_id=3&city_id&year=2020&has_type=0&order=hot&auth&" + zh,
         "page=1&limit=24&type=2&cat_id=3&city_id&year=2020&has_type=0&order=hot&auth=t%2Fk&" + zh},
        {"getSearch", [] { return the<SearchProvider>()->getSearch(QString::fromUtf8("ئا b"), 1); },
         "GET", "/app_tv_v1/Video/video_search", "search=%D8%A6%D8%A7+b&page=1&limit=16&" + zh,
         "search=%D8%A6%D8%A7+b&page=1&limit=16&auth=t%2Fk&" + zh},
        {"getRecommand", [] { return the<RecommandProvider>()->getRecommand(); }, "GET",
         "/app_tv_v1/home/Home", zh, "auth=t%2Fk&" + zh},
        {"updateApp", [] { return the<RecommandProvider>()->updateApp(); }, "GET",
         "/app_tv_v1/home/App_update", zh, "auth=t%2Fk&" + zh},
        {"updateMacWindowsApp", [] { return the<RecommandProvider>()->updateMacWindowsApp(); },
         "GET", "/app_tv_v1/home/App_winmac_update", zh, "auth=t%2Fk&" + zh},
        {"getInfo", [] { return the<UserProvider>()->getInfo(); }, "GET", "/app_tv_v1/user/info",
         zh, "auth=t%2Fk&" + zh},
        {"getUserHelp", [] { return the<UserProvider>()->getUserHelp(); }, "GET",
         "/app_tv_v1/Help/App_help", zh, "auth=t%2Fk&" + zh},
        {"userLogout", [] { return the<UserProvider>()->userLogout(); }, "GET",
         "/app_tv_v1/login/app_out_login", zh, "auth=t%2Fk&" + zh},
        {"getParamsForLogin", [] { return the<UserProvider>()->getParamsForLogin(0); }, "GET",
         "/app_tv_v1/wechat_scan_login/param_for_code", "refresh=0&" + zh,
         "refresh=0&auth=t%2Fk&" + zh},
        {"postLoginForScan", [] { return the<UserProvider>()->postLoginForScan("c1"); }, "GET",
         "/app_tv_v1/wechat_scan_login/login", "code=c1&" + zh, "code=c1&auth=t%2Fk&" + zh},
        {"postLoginWebForScan", [] { return the<UserProvider>()->postLoginWebForScan("c2"); },
         "GET", "/app_tv_v1/WechatWebLogin/login", "code=c2&" + zh, "code=c2&auth=t%2Fk&" + zh},
        {"getCode", [] { return the<UserProvider>()->getCode("13800000000"); }, "POST",
         "/app_tv_v1/sms/get_code", "", "", R"({"phone":"13800000000"})"},
        {"postLogin", [] { return the<UserProvider>()->postLogin("13800000000", "2468"); }, "POST",
         "/app_tv_v1/login/app_sms_login", "", "", R"({"phone":"13800000000","code":"2468"})"},
        {"getVipInfo", [] { return the<VipProvider>()->getVipInfo(); }, "GET",
         "/app_tv_v1/Vip/index", zh, "auth=t%2Fk&" + zh},
        {"getQRCode",
         [] { return the<VipProvider>()->getQRCode(3, "9.9"); },
         "POST",
         "/app_tv_v1/TvVip/add",
         "auth&lang=ug",
         "auth=t%2Fk&lang=ug",
         "",
         {{"id", "3"}}},
        {"getOrderQuery",
         [] { return the<VipProvider>()->getOrderQuery("N 1"); },
         "POST",
         "/app_tv_v1/tv_vip/order_query",
         "auth",
         "auth=t%2Fk",
         "",
         {{"type", "1"}, {"out_trade_no", "N 1"}}},
        {"videViewUpdate",
         [] {
             // This operation yields a QString instead of an HttpReply, so a small coroutine wraps
             // it to fit the Call type. The inner lambda captures nothing, which matters because
             // the closure is gone once the call returns while the coroutine may still be
             // suspended.
             return []() -> QCoro::Task<HttpReply> {
                 const QString result = co_await the<PlayerProvider>()->videViewUpdate("12");
                 HttpReply out;
                 // Carries the text along only to fill the reply; the table test looks at the
                 // request, not at this value.
                 out.statusText = result;
                 co_return out;
             }();
         },
         "GET", "/app_tv_v1/Video/video_views_update", "id=12&" + zh, "id=12&auth=t%2Fk&" + zh},
    };
}

}  // namespace

// Drives the table against one service shared by the whole run. Settings, registry and request log
// are reset around each test, so a row sees only its own request.
class EndpointProvidersTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service service;

  private slots:
    void initTestCase() { service.start(); }
    // Qt Test runs this before each data row. The settings are cleared first, because that step
    // also removes "lang" and would undo the language set after it. Clearing the log lets the test
    // demand exactly one request.
    void init() {
        fixture::freshSettings(dir);
        fixture::setSetting("lang", "zh");
        kit::Registry::instance().reset();
        service->clearRequests();
    }
    // Drops the providers a test registered, so that none stays alive after it.
    void cleanup() { kit::Registry::instance().reset(); }

    // Passes the row's position rather than the Operation itself, which would need registering
    // with Qt's meta-type system to be a column. Index 0 gives the rows "getVideoDetail logged
    // out" and "getVideoDetail logged in".
    void sendsEveryOperationAsWritten_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("loggedIn");
        const auto ops = operations();
        for (int i = 0; i < int(ops.size()); ++i) {
            QTest::addRow("%s logged out", ops[i].name) << i << false;
            QTest::addRow("%s logged in", ops[i].name) << i << true;
        }
    }
    void sendsEveryOperationAsWritten() {
        QFETCH(int, index);
        QFETCH(bool, loggedIn);
        const Operation op = operations()[index];
        // The token must be stored before the call is made. Its slash shows that the value is
        // percent-encoded in the query: "t/k" is expected as "t%2Fk".
        if (loggedIn) fixture::setSetting("auth", "t/k");

        // Blocks on a nested event loop until the task ends, so the request is in the log by the
        // next line. An exception from the call would be rethrown here and fail the test.
        run(op.call());

        const auto log = service->requests();
        // Rules out a repeated or additional request, and guards front() below, which must not be
        // called on an empty log: a failed QCOMPARE returns from the test.
        QCOMPARE(log.size(), size_t(1));
        const auto& sent = log.front();
        QCOMPARE(sent.method, op.method);
        // The table leaves out the "/api.php" prefix that comes with the service's origin or the
        // client's paths.
        QCOMPARE(sent.path, "/api.php" + op.path);
        // Compares the undecoded text, so a change in parameter order or escaping fails too: "week
        // ly" has to arrive as "week+ly".
        QCOMPARE(sent.rawQuery, loggedIn ? op.loggedIn : op.loggedOut);
        QCOMPARE(sent.header("Authorization").value_or(""),
                 kit::config::apiAuthorization().toStdString());
        if (!op.body.empty()) {
            QCOMPARE(sent.body, op.body);
            QCOMPARE(sent.header("content-type").value_or(""),
                     std::string("application/json; charset=utf-8"));
        }
        // Form fields are compared as a map, so their order is not checked. Only the start of the
        // content type is, because a multipart type goes on with a boundary parameter.
        if (!op.form.empty()) {
            QCOMPARE(sent.form, op.form);
            QVERIFY(sent.header("content-type").value_or("").starts_with("multipart/form-data"));
        }
    }

    // The play-count report completes whatever happens to its request.
    void viewUpdateReportsSuccessWithoutService() {
        // Points the provider at loopback port 1 in place of the test service, so the report
        // cannot reach it; the call must still give "success" rather than throw.
        fixture::useOrigin("http://127.0.0.1:1");
        QCOMPARE(run(the<PlayerProvider>()->videViewUpdate("12")), QString("success"));
        // The origin lives in a process-wide environment variable that init() does not set again,
        // so later tests rely on it being put back here.
        fixture::useOrigin(fixture::q(service->origin()));
    }

    // One provider instance per type: a second registration keeps the first.
    void registrationKeepsTheFirstInstance() {
        // Holding the pointer keeps the first instance alive, so equal addresses below really mean
        // the same object and not a new one at a reused address.
        auto first = the<CollectProvider>();
        QCOMPARE(kit::Registry::instance().putNew<CollectProvider>().get(), first.get());
        QCOMPARE(kit::find<CollectProvider>().get(), first.get());
    }
};

QTEST_MAIN(EndpointProvidersTest)
#include "test_endpoint_providers.moc"
