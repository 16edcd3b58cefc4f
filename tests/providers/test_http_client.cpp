// The HTTP client and the base provider: query building and encoding, what MyGet adds, how a
// reply is read, the time limits, TLS, redirects, address rules and what may be logged.

#include "http_peer.h"
#include "provider_fixture.h"
#include "stream_peer.h"

#include "kit/config.h"
#include "kit/guard.h"
#include "kit/registry.h"
#include "providers/base_provider.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

Q_DECLARE_METATYPE(StreamPeer::Kind)

using fixture::run;
using kit::HttpReply;
using kit::QueryMap;

namespace {

// How many times the replies in flight have had body bytes to take. Qt holds its progress
// signal back for a while, so the test counts readyRead instead, and the peer writes one byte at
// a time, which no network splits: one more reading is then that byte taken. The peer's writes
// reach the client through the event loop, so a test waits for them here before it moves the
// clock.
class Arrivals : public QObject {
  public:
    int total() {
        for (QNetworkReply* reply : kit::networkManager().findChildren<QNetworkReply*>()) {
            if (watched_.contains(reply)) continue;
            watched_ << reply;
            connect(reply, &QNetworkReply::readyRead, this, [this] { ++readings_; });
        }
        return readings_;
    }

  private:
    QList<QPointer<QNetworkReply>> watched_;
    int readings_ = 0;
};

// A head that promises `length` bytes of JSON, and what follows it.
QByteArray headFor(qint64 length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
}

// An owner whose end is a registry's release, as a page's controller's is.
struct PageOwner {
    int route = 0;
    std::shared_ptr<kit::Controller> controller;
    PageOwner() {
        kit::Registry::OwnerScope scope(&route);
        controller = kit::Registry::instance().put(std::make_shared<kit::Controller>());
    }
    void close() {
        kit::Registry::instance().markOwnerForRelease(&route);
        kit::Registry::instance().releaseOwner(&route);
    }
};

}  // namespace

class HttpClientTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service service;

    std::shared_ptr<BaseProvider> provider() {
        return kit::Registry::instance().putNew<BaseProvider>();
    }
    service::ContentService::Request lastRequest() {
        const auto log = service->requests();
        return log.empty() ? service::ContentService::Request{} : log.back();
    }

  private slots:
    void initTestCase() { service.start(); }
    void init() {
        fixture::useOrigin(fixture::q(service->origin()));
        fixture::freshSettings(dir);
        kit::Registry::instance().reset();
        service->clearOverrides();
        service->clearRequests();
    }
    void cleanup() {
        kit::Time::setManual(false);
        kit::Registry::instance().reset();
    }

    void encodesQueriesAsForms_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("unreserved kept") << "AZaz09*-._" << QByteArray("AZaz09*-._");
        QTest::newRow("blank is plus") << "a b" << QByteArray("a+b");
        QTest::newRow("tilde escaped") << "~" << QByteArray("%7E");
        QTest::newRow("reserved escaped") << "/+&=?#%" << QByteArray("%2F%2B%26%3D%3F%23%25");
        QTest::newRow("utf-8 upper-case hex")
            << QString::fromUtf8("中é") << QByteArray("%E4%B8%AD%C3%A9");
        QTest::newRow("uyghur") << QString::fromUtf8("ئا") << QByteArray("%D8%A6%D8%A7");
    }
    void encodesQueriesAsForms() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(kit::formEncode(value), encoded);
    }

    void keepsMapOrderAndBareKeys() {
        QueryMap map{{"page", "1"}, {"auth", std::nullopt}, {"empty", ""}, {"lang", "ug"}};
        QCOMPARE(kit::encodeQuery(map), QByteArray("page=1&auth&empty&lang=ug"));
        map.set("auth", "t");  // an existing key keeps its place
        map.set("new", qint64(7));
        QCOMPARE(kit::encodeQuery(map), QByteArray("page=1&auth=t&empty&lang=ug&new=7"));
    }

    // What reaches the service from MyGet, exactly as sent.
    void myGetAddsTokenAndLanguage_data() {
        QTest::addColumn<QVariant>("token");  // invalid: never stored
        QTest::addColumn<QString>("lang");    // empty: never stored
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withAuthEntry");
        QTest::addColumn<bool>("shouldAuth");
        QTest::addColumn<QByteArray>("query");
        const QString info = "/app_tv_v1/user/info";
        QTest::newRow("token and ug") << QVariant("tok/1 a") << "ug" << info << false << true
                                      << QByteArray("auth=tok%2F1+a&lang=ug");
        QTest::newRow("never logged in")
            << QVariant() << "" << info << false << true << QByteArray("lang=ug");
        QTest::newRow("logged out")
            << QVariant("") << "ug" << info << false << true << QByteArray("lang=ug");
        QTest::newRow("copied empty token")
            << QVariant("") << "ug" << info << true << true << QByteArray("auth&lang=ug");
        QTest::newRow("copied token keeps place")
            << QVariant("t") << "zh" << info << true << true << QByteArray("auth=t&lang=zh");
        QTest::newRow("shouldAuth false")
            << QVariant("t") << "ug" << info << false << false << QByteArray("lang=ug");
        QTest::newRow("path query ignored") << QVariant() << "ug" << info + "?lang=zh&auth" << false
                                            << true << QByteArray("lang=ug");
    }
    void myGetAddsTokenAndLanguage() {
        QFETCH(QVariant, token);
        QFETCH(QString, lang);
        QFETCH(QString, path);
        QFETCH(bool, withAuthEntry);
        QFETCH(bool, shouldAuth);
        QFETCH(QByteArray, query);
        if (token.isValid()) fixture::setSetting("auth", token);
        if (!lang.isEmpty()) fixture::setSetting("lang", lang);
        std::optional<QueryMap> map;
        if (withAuthEntry) map = QueryMap{{"auth", BaseProvider::storedToken()}};
        const HttpReply reply = run(provider()->MyGet(path, map, shouldAuth));
        QVERIFY(reply.status);
        const auto sent = lastRequest();
        QCOMPARE(fixture::q(sent.path), QString("/api.php/app_tv_v1/user/info"));
        QCOMPARE(QByteArray::fromStdString(sent.rawQuery), query);
        QCOMPARE(fixture::q(sent.header("Authorization").value_or("")),
                 kit::config::apiAuthorization());
        QCOMPARE(fixture::q(sent.header("content-type").value_or("")),
                 QString("application/json; charset=utf-8"));
    }

    void readsRepliesByTheRule_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");  // -1: none
        QTest::addColumn<QString>("bodyKind");
        QTest::newRow("code 1") << QByteArray(R"({"code":1,"msg":"","data":{}})")
                                << QByteArray("application/json; charset=utf-8") << 200 << 1
                                << "map";
        QTest::newRow("text one is no code")
            << QByteArray(R"({"code":"1","msg":"","data":{}})") << QByteArray("application/json")
            << 200 << -1 << "map";
        QTest::newRow("not json type")
            << QByteArray(R"({"code":1})") << QByteArray("text/html") << 200 << -1 << "text";
        QTest::newRow("broken json")
            << QByteArray("{\"code\":") << QByteArray("application/json") << 200 << -1 << "text";
        QTest::newRow("empty body")
            << QByteArray() << QByteArray("application/json") << 200 << -1 << "none";
        QTest::newRow("401 is a reply")
            << QByteArray(R"({"code":2})") << QByteArray("application/json") << 401 << 2 << "map";
    }
    void readsRepliesByTheRule() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, bodyKind);
        service->setReply("/app_tv_v1/user/info", body.toStdString(), status, -1,
                          contentType.toStdString());
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QCOMPARE(reply.status.value_or(0), status);
        QCOMPARE(reply.isOk(), status / 100 == 2);
        QCOMPARE(reply.code().value_or(-1), qint64(code));
        QCOMPARE(reply.bodyText.value_or("<none>"), QString::fromUtf8(body));
        const QString kind = reply.map()                                   ? "map"
                             : std::holds_alternative<QString>(reply.body) ? "text"
                                                                           : "none";
        QCOMPARE(kind, bodyKind);
        QCOMPARE(reply.failure, kit::Failure::None);
    }

    // A peer that takes the request and never answers: 30 s for the head, then a reply without
    // status whose text names the path but not the query with the token.
    void replyHeadTimesOut() {
        HttpPeer peer;
        peer.respond = [](const PeerRequest&) { return QByteArray(); };
        fixture::useOrigin(peer.origin());
        fixture::setSetting("auth", "secret-token");
        kit::Time::setManual(true);
        auto p = provider();
        QCoro::Task<HttpReply> task = p->MyGet("/app_tv_v1/user/info");
        QTRY_COMPARE(peer.received.size(), 1);
        kit::Time::advance(29'000);
        QVERIFY(!task.isReady());
        kit::Time::advance(2'000);
        QTRY_VERIFY(task.isReady());
        const HttpReply reply = run(std::move(task));
        QVERIFY(!reply.status);
        QVERIFY(!reply.bodyText);
        QVERIFY(!reply.isOk());
        QCOMPARE(reply.failure, kit::Failure::TimedOut);
        QCOMPARE(reply.statusText, QString("GET /api.php/app_tv_v1/user/info: timed out"));
    }

    // A body may take as long as it keeps coming: a byte every 29 s restarts the limit, so a
    // transfer of minutes completes. One that brings nothing for 30 s ends as a time-out.
    void aStalledBodyEndsThirtySecondsAfterItsLastByte() {
        HttpPeer peer;
        peer.respond = [](const PeerRequest&) { return QByteArray(); };
        fixture::useOrigin(peer.origin());
        kit::Time::setManual(true);
        auto p = provider();
        Arrivals arrivals;
        const QByteArray body = R"({"code":1,"msg":"slow"})";
        QCoro::Task<HttpReply> slow = p->MyGet("/app_tv_v1/user/info");
        QTRY_COMPARE(peer.held.size(), 1);
        arrivals.total();
        peer.held[0]->write(headFor(body.size()) + body.left(1));
        QTRY_COMPARE(arrivals.total(), 1);
        for (int at = 1; at < body.size(); ++at) {
            kit::Time::advance(29'000);
            QVERIFY(!slow.isReady());
            peer.held[0]->write(body.mid(at, 1));
            QTRY_COMPARE(arrivals.total(), at + 1);
        }
        QTRY_VERIFY(slow.isReady());
        const HttpReply done = run(std::move(slow));
        QVERIFY(done.isOk());
        QCOMPARE(done.bodyText.value_or(QString()), QString::fromUtf8(body));

        QCoro::Task<HttpReply> stalled = p->MyGet("/app_tv_v1/user/info");
        QTRY_COMPARE(peer.held.size(), 2);
        const int before = arrivals.total();
        peer.held[1]->write(headFor(body.size()) + body.left(1));
        QTRY_COMPARE(arrivals.total(), before + 1);
        kit::Time::advance(29'999);
        QVERIFY(!stalled.isReady());
        kit::Time::advance(1);
        QTRY_VERIFY(stalled.isReady());
        const HttpReply failed = run(std::move(stalled));
        QVERIFY(!failed.status && !failed.bodyText);
        QCOMPARE(failed.failure, kit::Failure::TimedOut);
        QCOMPARE(failed.statusText, QString("GET /api.php/app_tv_v1/user/info: timed out"));
        // The connection is given back, not left to the peer.
        QTRY_VERIFY(!peer.held[1]);
    }

    // Replies that send their head and then stall, more of them than Qt opens connections to
    // one host: each wave ends at its 30 s and gives its connections back, so the next wave and
    // then an ordinary request still reach the service. A client without a time-out of its own
    // (the home feeds') is held to the same limit.
    void stalledRepliesNeverCutTheServiceOff_data() {
        QTest::addColumn<bool>("ownTimeout");
        QTest::newRow("base provider") << true;
        QTest::newRow("client without a time-out") << false;
    }
    void stalledRepliesNeverCutTheServiceOff() {
        QFETCH(bool, ownTimeout);
        constexpr int kPerHost = 6;
        HttpPeer peer;
        peer.respond = [](const PeerRequest& r) {
            return r.target.contains("video_read_detail") ? QByteArray()
                                                          : HttpPeer::json(R"({"code":1})");
        };
        fixture::useOrigin(peer.origin());
        kit::Time::setManual(true);
        kit::HttpClient client;
        client.setBaseUrl(peer.origin() + "/api.php");
        if (ownTimeout) client.setTimeout(BaseProvider::kTimeoutMs);
        Arrivals arrivals;
        for (int wave = 0; wave < 2; ++wave) {
            std::vector<QCoro::Task<HttpReply>> detail;
            for (int i = 0; i < kPerHost; ++i)
                detail.push_back(
                    client.get("/app_tv_v1/Video/video_read_detail", QueryMap{{"id", "7"}}));
            QTRY_COMPARE(peer.held.size(), kPerHost * (wave + 1));
            const int before = arrivals.total();
            for (int i = 0; i < kPerHost; ++i)
                peer.held[kPerHost * wave + i]->write(headFor(100) + "{");
            QTRY_COMPARE(arrivals.total(), before + kPerHost);
            kit::Time::advance(kit::HttpClient::kStallMs);
            for (auto& task : detail) {
                QTRY_VERIFY(task.isReady());
                QCOMPARE(run(std::move(task)).failure, kit::Failure::TimedOut);
            }
        }
        QCoro::Task<HttpReply> info = client.get("/app_tv_v1/user/info");
        QTRY_VERIFY(info.isReady());
        QVERIFY(run(std::move(info)).isOk());
    }

    // A request belongs to its owner: when the owner is destroyed, or closed as a page's
    // controller is, the request leaves the wire at once (no clock moves), and its call ends as
    // aborted. The guard's form does the same and hands on nothing. The connections are free
    // again at once; a request that a closed owner would begin never goes out.
    void anOwnersEndTakesItsRequestsOffTheWire_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("owner destroyed") << "destroyed";
        QTest::newRow("controller closed") << "closed";
        QTest::newRow("guarded call, controller closed") << "guarded";
    }
    void anOwnersEndTakesItsRequestsOffTheWire() {
        QFETCH(QString, end);
        constexpr int kPerHost = 6;
        HttpPeer peer;
        peer.respond = [](const PeerRequest& r) {
            return r.target.contains("video_read_detail") ? QByteArray()
                                                          : HttpPeer::json(R"({"code":1})");
        };
        fixture::useOrigin(peer.origin());
        kit::Time::setManual(true);
        auto p = provider();
        auto plain = std::make_unique<QObject>();
        PageOwner page;
        QObject* owner = end == "destroyed" ? plain.get() : page.controller.get();
        const QueryMap detail{{"id", "7"}};
        std::vector<QCoro::Task<HttpReply>> calls;
        std::vector<QCoro::Task<std::optional<HttpReply>>> guardedCalls;
        for (int i = 0; i < kPerHost; ++i) {
            if (end == "guarded")
                guardedCalls.push_back(kit::guarded(page.controller.get(), [&] {
                    return p->MyGet("/app_tv_v1/Video/video_read_detail", detail);
                }));
            else
                calls.push_back(kit::ownedBy(
                    owner, [&] { return p->MyGet("/app_tv_v1/Video/video_read_detail", detail); }));
        }
        QTRY_COMPARE(peer.held.size(), kPerHost);
        if (end == "destroyed")
            plain.reset();
        else
            page.close();
        for (int i = 0; i < kPerHost; ++i) QTRY_VERIFY(!peer.held[i]);
        for (auto& call : calls) {
            QTRY_VERIFY(call.isReady());
            QCOMPARE(run(std::move(call)).failure, kit::Failure::Aborted);
        }
        for (auto& call : guardedCalls) {
            QTRY_VERIFY(call.isReady());
            QVERIFY(!run(std::move(call)));
        }
        if (end != "destroyed") {
            const HttpReply late = run(kit::ownedBy(page.controller.get(), [&] {
                return p->MyGet("/app_tv_v1/Video/video_read_detail", detail);
            }));
            QCOMPARE(late.failure, kit::Failure::Aborted);
        }
        QCOMPARE(peer.received.size(), qsizetype(kPerHost));
        QVERIFY(run(p->MyGet("/app_tv_v1/user/info")).isOk());
    }

    // The shared manager goes with the application at exit, and its unanswered replies with it:
    // the request must end then, not stay suspended for good with everything its callers hold.
    void requestEndsWhenItsManagerGoes() {
        HttpPeer peer;
        peer.respond = [](const PeerRequest&) { return QByteArray(); };
        fixture::useOrigin(peer.origin());
        auto p = provider();
        QCoro::Task<HttpReply> task = p->MyGet("/app_tv_v1/user/info");
        QTRY_COMPARE(peer.received.size(), 1);
        QVERIFY(!task.isReady());
        delete &kit::networkManager();
        QVERIFY(task.isReady());
        const HttpReply reply = run(std::move(task));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::Network);
    }

    void refusedConnectionIsAReply() {
        quint16 port;
        {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            port = closed.serverPort();
        }
        fixture::useOrigin(QString("http://127.0.0.1:%1").arg(port));
        fixture::setSetting("auth", "secret-token");
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::Refused);
        QVERIFY(!reply.statusText.contains("secret"));
        QVERIFY(reply.statusText.contains("/api.php/app_tv_v1/user/info"));
    }

    void addressRules_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.org/api.php" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8765/api.php" << true;
        QTest::newRow("loopback v6") << "http://[::1]:8765/api.php" << true;
        QTest::newRow("localhost") << "http://localhost/api.php" << true;
        QTest::newRow("plain http elsewhere") << "http://10.0.0.1/api.php" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/api.php" << false;
    }
    void addressRules() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(kit::isAllowedAddress(QUrl(url)), allowed);
    }

    void plainHttpElsewhereIsNeverContacted() {
        fixture::useOrigin("http://10.255.255.1");
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::Insecure);
    }

    void verifiesTls() {
        const TestCertificate cert = TestCertificate::make();
        QVERIFY(!cert.certificate.isNull() && !cert.key.isNull());
        HttpPeer secure(cert);
        HttpPeer plain;
        fixture::useOrigin(secure.origin());

        // A certificate nobody vouches for ends the request before anything is sent.
        HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::Tls);
        QCOMPARE(secure.received.size(), 0);

        // Trusted, the same peer answers; a redirect from it down to http is still refused.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        trusting.addCaCertificate(cert.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });
        kit::networkManager().clearConnectionCache();

        reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QCOMPARE(reply.status.value_or(0), 200);

        secure.respond = [&](const PeerRequest&) {
            return HttpPeer::redirect(302, plain.origin() + "/api.php/app_tv_v1/user/info");
        };
        reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::Insecure);
        QCOMPARE(plain.received.size(), 0);
    }

    void followsRedirectsByHand() {
        HttpPeer first;
        HttpPeer other;
        fixture::useOrigin(first.origin());
        const QByteArray fixed = kit::config::apiAuthorization().toUtf8();

        // Same origin: the header stays.
        first.respond = [&](const PeerRequest& r) {
            if (r.target.startsWith("/api.php/app_tv_v1/user/info"))
                return HttpPeer::redirect(302, "/api.php/elsewhere?x=1");
            return HttpPeer::json(R"({"code":1})");
        };
        HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QCOMPARE(reply.status.value_or(0), 200);
        QCOMPARE(first.received.size(), 2);
        QCOMPARE(first.received[1].target, QByteArray("/api.php/elsewhere?x=1"));
        QCOMPARE(first.received[1].header("Authorization"), fixed);

        // Another origin: the header is gone.
        first.received.clear();
        first.respond = [&](const PeerRequest&) {
            return HttpPeer::redirect(307, other.origin() + "/landing");
        };
        reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QCOMPARE(reply.status.value_or(0), 200);
        QCOMPARE(first.received[0].header("Authorization"), fixed);
        QCOMPARE(other.received.size(), 1);
        QVERIFY(!other.received[0].hasHeader("Authorization"));

        // At most 5 redirects are followed.
        first.received.clear();
        first.respond = [&](const PeerRequest&) { return HttpPeer::redirect(302, "/again"); };
        reply = run(provider()->MyGet("/app_tv_v1/user/info"));
        QVERIFY(!reply.status);
        QCOMPARE(reply.failure, kit::Failure::TooManyRedirects);
        QCOMPARE(first.received.size(), 1 + kit::HttpClient::kMaxRedirects);
    }

    void postsJsonAndForms() {
        auto p = provider();
        kit::json::Json body = {{"phone", "13800000000"}};
        run(p->post("/app_tv_v1/sms/get_code", body));
        auto sent = lastRequest();
        QCOMPARE(sent.method, std::string("POST"));
        QCOMPARE(sent.rawQuery, std::string());
        QCOMPARE(sent.body, std::string(R"({"phone":"13800000000"})"));
        QCOMPARE(sent.header("content-type").value_or(""),
                 std::string("application/json; charset=utf-8"));
        QCOMPARE(sent.header("content-length").value_or(""), std::to_string(sent.body.size()));

        kit::FormData form;
        form.fields = {{"type", "1"}, {"out_trade_no", QString::fromUtf8("n o/中")}};
        run(p->post("/app_tv_v1/tv_vip/order_query", form, QueryMap{{"auth", std::nullopt}}));
        sent = lastRequest();
        QCOMPARE(sent.rawQuery, std::string("auth"));
        QVERIFY(
            sent.header("content-type").value_or("").starts_with("multipart/form-data; boundary="));
        QCOMPARE(sent.form.at("type"), std::string("1"));
        QCOMPARE(sent.form.at("out_trade_no"), std::string("n o/中"));
    }

    void oversizedBodyFailsAsADroppedConnection_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("at the cap") << kit::HttpClient::kMaxReplyBytes << true;
        QTest::newRow("past the cap") << kit::HttpClient::kMaxReplyBytes + 1 << false;
        QTest::newRow("far past the cap") << 4 * kit::HttpClient::kMaxReplyBytes << false;
    }
    void oversizedBodyFailsAsADroppedConnection() {
        QFETCH(qint64, size);
        QFETCH(bool, delivered);
        std::string body = "{\"code\":1,\"msg\":\"";
        body += std::string(size_t(size) - body.size() - 2, 'x') + "\"}";
        service->setReply("/app_tv_v1/user/info", body);
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info", std::nullopt));
        QCOMPARE(reply.isOk(), delivered);
        if (delivered) {
            QCOMPARE(qint64(reply.bodyText->size()), size);
        } else {
            QVERIFY(!reply.status);
            QVERIFY(!reply.bodyText);
            QCOMPARE(reply.failure, kit::Failure::Closed);
        }
    }

    // Whatever the framing, the body is bounded as it arrives: past the cap the call ends with
    // the cap's failure while the peer could still send far more, and little past the cap was
    // taken. What the peer counts as sent also holds what the kernel buffers on the way. A
    // compressed body that breaks off fails too, instead of handing on the part that came.
    void bodiesWithoutATrueLengthStopAtTheCap_data() {
        QTest::addColumn<StreamPeer::Kind>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("failure");  // Failure::None: delivered whole
        const qint64 cap = kit::HttpClient::kMaxReplyBytes;
        const qint64 far = 16 * cap;
        const int whole = int(kit::Failure::None), closed = int(kit::Failure::Closed);
        using K = StreamPeer::Kind;
        QTest::newRow("chunked, under the cap") << K::Chunked << cap - 3 << whole;
        QTest::newRow("chunked, past the cap") << K::Chunked << far << closed;
        QTest::newRow("until close, under the cap") << K::UntilClose << qint64(1'000'003) << whole;
        QTest::newRow("until close, past the cap") << K::UntilClose << far << closed;
        QTest::newRow("lying length, past the cap") << K::LyingLength << far << closed;
        QTest::newRow("gzip, under the cap") << K::Gzip << cap << whole;
        QTest::newRow("gzip, inflating past the cap") << K::Gzip << far << closed;
        QTest::newRow("gzip bomb") << K::GzipBomb << far << closed;
        QTest::newRow("gzip breaking off") << K::BadGzip << cap / 2 << int(kit::Failure::Network);
    }
    void bodiesWithoutATrueLengthStopAtTheCap() {
        QFETCH(StreamPeer::Kind, kind);
        QFETCH(qint64, size);
        QFETCH(int, failure);
        StreamPeer peer(kind, quint64(size));
        kit::HttpClient client;
        client.setBaseUrl(peer.origin());
        const HttpReply reply = run(client.get("/stream"));
        QCOMPARE(int(reply.failure), failure);
        if (reply.failure == kit::Failure::None) {
            QCOMPARE(reply.status.value_or(0), 200);
            QVERIFY(reply.bodyText);
            QCOMPARE(qint64(reply.bodyText->size()), size);
            QVERIFY(reply.bodyText->toStdString() == StreamPeer::text(quint64(size)));
            return;
        }
        QVERIFY(!reply.status);
        QVERIFY(!reply.bodyText);
        QVERIFY(!peer.completed());
        // A bomb's few compressed bytes stand for any amount of text: only the end counts there.
        if (kind != StreamPeer::Kind::GzipBomb) {
            QVERIFY2(peer.produced() < quint64(kit::HttpClient::kMaxReplyBytes + 24 * 1024 * 1024),
                     qPrintable(QString::number(peer.produced())));
        }
    }

    void logsNoSecrets() {
        const QByteArray login =
            R"({"code":1,"msg":"ok","data":{"auth":"tok123","uid":"7","list":[{"sign":"s1"}]}})";
        const QByteArray masked = kit::config::redactedBody(login);
        QVERIFY(!masked.contains("tok123"));
        QVERIFY(!masked.contains("s1"));
        QVERIFY(masked.contains(R"("uid":"7")"));
        QVERIFY(!kit::config::redactedBody(R"(auth=tok123&lang=ug)").contains("tok123"));
        QVERIFY(!kit::config::redactedBody(R"({"auth":"tok123",)").contains("tok123"));
        QCOMPARE(kit::config::redactedUrl(QUrl("http://u:p@127.0.0.1:1/api.php/a?auth=tok#f")),
                 QString("http://127.0.0.1:1/api.php/a"));
    }

    void logMasksTheStoredTokenWhereverARepliesEchoesIt() {
        // The reply repeats the request's address in an ordinary text, the token with it.
        const QString token = QStringLiteral("tok/en+7 x");
        fixture::setSetting("auth", token);
        service->setReply("/app_tv_v1/user/info",
                          R"({"code":1,"msg":"bad request /api.php/app_tv_v1/user/info?auth=)" +
                              kit::formEncode(token).toStdString() +
                              R"(&lang=ug","data":{"echo":")" + token.toStdString() + R"("}})");
        static QStringList lines;
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("velmor.http.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info", std::nullopt));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(reply.isOk());
        const QString log = lines.join('\n');
        QVERIFY2(log.contains("->"), qPrintable(log));
        QVERIFY2(!log.contains("tok"), qPrintable(log));
        // Logged out, the value is no longer masked: it is no secret any more.
        fixture::setSetting("auth", "");
        QVERIFY(kit::config::redactedBody("x tok/en+7 x").contains("tok"));
    }

    // Every secret the program holds or sends, echoed by a reply as it is, percent-encoded and
    // inside a JSON text, stays out of the log: the connection settings, the stored signature
    // and a login's code while the login runs.
    void logMasksEverySecretAReplyEchoes_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("registered");  // how the test makes it known: "", setting, scope
        QTest::newRow("Authorization value") << kit::config::apiAuthorization() << "";
        QTest::newRow("signature salt") << kit::config::signSalt() << "";
        QTest::newRow("stored signature") << "sig\"n/7 marker"
                                          << "setting";
        QTest::newRow("login code") << "97531"
                                    << "scope";
    }
    void logMasksEverySecretAReplyEchoes() {
        QFETCH(QString, secret);
        QFETCH(QString, registered);
        if (registered == QLatin1String("setting")) fixture::setSetting("sign", secret);
        std::optional<kit::config::ScopedLogSecret> scope;
        if (registered == QLatin1String("scope")) scope.emplace(QStringLiteral("code"), secret);
        const std::string target = "/x?v=" + QUrl::toPercentEncoding(secret).toStdString() +
                                   "&w=" + kit::formEncode(secret).toStdString();
        const kit::json::Json body = {
            {"code", 1}, {"msg", "echo " + secret.toStdString()}, {"data", {{"target", target}}}};
        service->setReply("/app_tv_v1/user/info", body.dump());
        static QStringList lines;
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("velmor.http.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
        const HttpReply reply = run(provider()->MyGet("/app_tv_v1/user/info", std::nullopt));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(reply.isOk());
        const QString log = lines.join('\n');
        QVERIFY2(log.contains(QStringLiteral("\"msg\":\"echo ***\"")), qPrintable(log));
        QVERIFY2(!log.contains(secret), qPrintable(log));
        QVERIFY(!log.contains(QString::fromUtf8(QUrl::toPercentEncoding(secret))));
        QVERIFY(!log.contains(QString::fromUtf8(kit::formEncode(secret))));
        // A login's code is a secret only while the login runs.
        if (scope) {
            scope.reset();
            QVERIFY(kit::config::redactedBody("x 97531 x").contains("97531"));
        }
    }

    void logCutsAMaskedBody() {
        // The developer log shows the head of a large reply, masked as far as it shows it.
        kit::json::Json list = kit::json::Json::array();
        for (int i = 0; i < 2000; ++i)
            list.push_back(
                {{"id", i}, {"auth", "tok"}, {"t", kit::config::signSalt().toStdString()}});
        kit::HttpReply reply;
        reply.body = kit::json::Json{{"code", 1}, {"data", list}};
        const QByteArray head = kit::config::redactedBody(reply, 2048);
        QCOMPARE(head.size(), 2048);
        QVERIFY(
            head.startsWith("{\"code\":1,\"data\":[{\"id\":0,\"auth\":\"***\",\"t\":\"***\"},"));
        QVERIFY(!head.contains("tok"));
        // Whole, it reads as the masked body does from its bytes.
        const QByteArray bytes =
            QByteArray::fromStdString(std::get<kit::json::Json>(reply.body).dump());
        QCOMPARE(kit::config::redactedBody(reply), kit::config::redactedBody(bytes));
        QVERIFY(kit::config::redactedBody(bytes).startsWith(head));
    }
};

QTEST_MAIN(HttpClientTest)
#include "test_http_client.moc"
