// The playback signature: the digest, the reuse window, what is stored and shown for each kind of
// reply, and the silent 30-minute refresh, on the kit's manual clock.

#include "provider_fixture.h"

#include "kit/config.h"
#include "kit/navigator.h"
#include "providers/player_provider.h"
#include "services/app_info.h"
#include "tools/dialogs/error_dialog.h"

#include <QLabel>
#include <QRegularExpression>

using fixture::run;
using fixture::setting;

namespace {
// Drives PlayerProvider::getVideoSign against a local service and checks what comes out of it: the
// returned string, the settings `sign` and `sign_writed_time`, and the notice on top of the
// navigator. A new signature takes two requests in a fixed order, the client's address from
// kIpPath and then the key from kSignPath, because the digest sent with the second covers the
// address. A stored signature that is long enough and young enough replaces both requests. The
// service, the host widget and the navigator live for the whole run, while settings, registry,
// overrides and recorded requests start afresh for each test.
const std::string kIpPath = "/app_tv_v1/Video/Vm_status";
const std::string kSignPath = "/app_tv_v1/video/player_sign_status";

// Gives the text of the notice on top of the navigator. An empty string means that there is no
// route, that the top route is a page, or that the dialog holds something other than an
// ErrorNoticeView, so a comparison with QString() checks that no notice with text is on top.
QString topNotice() {
    kit::Route* route = kit::Navigator::instance().current();
    if (!route || !route->isDialog()) return {};
    auto* view = dynamic_cast<ErrorNoticeView*>(route->content());
    return view ? view->text() : QString();
}
}  // namespace

class PlayerProviderTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service service;
    QWidget host;

    // Tests that call twice or look at refreshTimer() keep the returned pointer, so that all their
    // steps meet the same object.
    std::shared_ptr<PlayerProvider> provider() {
        return kit::Registry::instance().putNew<PlayerProvider>();
    }

  private slots:
    void initTestCase() {
        service.start();
        host.resize(1280, 720);
        kit::Navigator& nav = kit::Navigator::instance();
        nav.setHost(&host);
        nav.setRoutes({{"/", [] { return new QLabel("home"); }, {}}});
        nav.start("/");
    }
    // Qt Test runs this before each test and each data row, so the request counts below start at
    // zero and no stored `sign` can answer a call. With the manual clock a test moves time itself
    // through kit::Time::advance.
    void init() {
        fixture::freshSettings(dir);
        kit::Registry::instance().reset();
        service->clearOverrides();
        service->clearRequests();
        kit::Time::setManual(true);
    }
    void cleanup() {
        // Dialogs left open by a test are popped until the start route alone remains; otherwise
        // topNotice() would read an old notice in the next test. The loop relies on back()
        // shortening the stack each time.
        kit::Registry::instance().reset();
        while (kit::Navigator::instance().stack().size() > 1) kit::Navigator::instance().back();
        kit::Time::setManual(false);
    }

    void builtInDefaultsHaveTheServicesForm() {
        // The placeholders stand for real values of a fixed form: 8 digits, and a salt of 109
        // lower-case letters and digits; client and local service hold the same, and the
        // environment still overrides both.
        const QByteArray authEnv = qgetenv("VELMOR_API_AUTHORIZATION");
        const QByteArray saltEnv = qgetenv("VELMOR_SIGN_SALT");
        // Both variables must be unset here: with a value inherited from the calling shell, the
        // checks would look at that value and not at the built-in default.
        qunsetenv("VELMOR_API_AUTHORIZATION");
        qunsetenv("VELMOR_SIGN_SALT");
        const QString auth = kit::config::apiAuthorization();
        const QString salt = kit::config::signSalt();
        QVERIFY2(QRegularExpression("^[0-9]{8}$").match(auth).hasMatch(), qPrintable(auth));
        QVERIFY2(QRegularExpression("^[a-z0-9]{109}$").match(salt).hasMatch(), qPrintable(salt));
        QCOMPARE(auth, QString(service::kDefaultAuthorization));
        QCOMPARE(salt, QString(service::kDefaultSignSalt));
        QCOMPARE(QString::fromStdString(service::defaultConfig().signSalt), salt);
        // The same getters are called again in the same process, so this also checks that they and
        // defaultConfig() read the environment anew and keep no earlier value.
        qputenv("VELMOR_API_AUTHORIZATION", "12345678");
        qputenv("VELMOR_SIGN_SALT", "othersalt");
        QCOMPARE(kit::config::apiAuthorization(), QString("12345678"));
        QCOMPARE(kit::config::signSalt(), QString("othersalt"));
        QCOMPARE(service::defaultConfig().signSalt, std::string("othersalt"));
        // A null QByteArray means that the variable was not set, an empty one that it was set to
        // nothing. Testing isNull() and not isEmpty() puts back exactly the state found.
        auto restore = [](const char* name, const QByteArray& value) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        };
        restore("VELMOR_API_AUTHORIZATION", authEnv);
        restore("VELMOR_SIGN_SALT", saltEnv);
    }

    void digestCoversSaltAndValuesInOrder() {
        const QString input =
            PlayerProvider::digestInput("salt", "10.0.0.1", "1700000000", "8.0", "1.0.2");
        QCOMPARE(input, QString("salt10.0.0.117000000008.01.0.2"));
        QVERIFY(input.endsWith("8.01.0.2"));
        // The well-known MD5 test value for "abc" pins both the algorithm and the lower-case
        // hexadecimal form.
        QCOMPARE(PlayerProvider::generate_MD5("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
    }

    void storedTimeForm() {
        // 45 ms is chosen because it needs padding: it must be written as ".045", not ".45".
        const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9, 45), Qt::LocalTime);
        QCOMPARE(PlayerProvider::formatStoredTime(t), QString("2024-05-06 07:08:09.045"));
        QCOMPARE(PlayerProvider::parseStoredTime("2024-05-06 07:08:09.045"), t);
        // Digits beyond the milliseconds are dropped, so ".045123" reads as 45 ms.
        QCOMPARE(PlayerProvider::parseStoredTime("2024-05-06 07:08:09.045123"), t);
        // An empty text, a word, a "T" between date and time, month 13 and a missing fraction must
        // each give an invalid QDateTime.
        for (const char* bad : {"", "yesterday", "2024-05-06T07:08:09.045",
                                "2024-13-06 07:08:09.045", "2024-05-06 07:08:09"})
            QVERIFY2(!PlayerProvider::parseStoredTime(bad).isValid(), bad);
    }

    // The rows bracket two limits. Five characters are enough for a signature and four are not. An
    // age of 1798 s is still accepted and 1799.5 s is not, so the window closes shortly before the
    // half hour and a refresh tick at 1800 s finds it over.
    void reuseWindow_data() {
        QTest::addColumn<QVariant>("sign");  // invalid: absent
        QTest::addColumn<qint64>("agoMs");   // -1: no time stored; -2: unreadable time
        QTest::addColumn<bool>("reusable");
        QTest::newRow("fresh") << QVariant("abcde") << qint64(1'000) << true;
        QTest::newRow("1798 s old") << QVariant("abcde") << qint64(1'798'000) << true;
        QTest::newRow("1799.5 s old") << QVariant("abcde") << qint64(1'799'500) << false;
        QTest::newRow("expired") << QVariant("abcde") << qint64(1'801'000) << false;
        QTest::newRow("4 characters") << QVariant("abcd") << qint64(1'000) << false;
        QTest::newRow("no sign") << QVariant() << qint64(1'000) << false;
        QTest::newRow("no time") << QVariant("abcde") << qint64(-1) << false;
        QTest::newRow("unreadable time") << QVariant("abcde") << qint64(-2) << false;
    }
    void reuseWindow() {
        QFETCH(QVariant, sign);
        QFETCH(qint64, agoMs);
        QFETCH(bool, reusable);
        // One instant serves both to compute the stored time and to judge it, so the age is
        // exactly agoMs even for the rows close to the limit.
        const QDateTime now = kit::Time::now();
        std::optional<QString> time;
        if (agoMs >= 0) time = PlayerProvider::formatStoredTime(now.addMSecs(-agoMs));
        if (agoMs == -2) time = "not a time";
        const std::optional<QString> stored =
            sign.isValid() ? std::optional<QString>(sign.toString()) : std::nullopt;
        QCOMPARE(PlayerProvider::isReusable(stored, time, now), reusable);

        // And the same through the operation: a reusable one is answered without any request.
        if (stored) fixture::setSetting("sign", *stored);
        if (time) fixture::setSetting("sign_writed_time", *time);
        const QString got = run(provider()->getVideoSign(false));
        // The address request comes first when a signature is fetched, so its absence shows that
        // the stored one was used.
        QCOMPARE(service->requests(kIpPath).empty(), reusable);
        if (reusable) QCOMPARE(got, *stored);
    }

    void fetchesStoresAndReuses() {
        // A stored `auth` is present on purpose: the address request below must still carry the
        // configured API authorization and not "tok".
        fixture::setSetting("auth", "tok");
        auto p = provider();
        const QString sign = run(p->getVideoSign(false));

        const auto ip = service->requests(kIpPath);
        QCOMPARE(ip.size(), size_t(1));
        QCOMPARE(ip[0].method, std::string("POST"));
        QCOMPARE(ip[0].rawQuery, std::string());
        QCOMPARE(ip[0].body, std::string("{}"));
        QCOMPARE(ip[0].header("Authorization").value_or(""),
                 kit::config::apiAuthorization().toStdString());

        const auto signed_ = service->requests(kSignPath);
        QCOMPARE(signed_.size(), size_t(1));
        const auto& r = signed_[0];
        // Comparing whole vectors makes the order and the number of the query keys part of the
        // check, not just their presence.
        QCOMPARE(r.queryKeys(), (std::vector<std::string>{"appversion", "systemversion", "time",
                                                          "uid_ip", "md5appyz", "lang"}));
        QCOMPARE(fixture::q(*r.queryValue("appversion")), services::app_info::version());
        QCOMPARE(*r.queryValue("systemversion"), std::string("8.0"));
        QCOMPARE(*r.queryValue("uid_ip"), std::string("127.0.0.1"));
        const QString time = fixture::q(*r.queryValue("time"));
        // The time is sent in seconds, not milliseconds. An exact comparison works because the
        // manual clock has not been advanced since the call.
        QCOMPARE(time.toLongLong(), kit::Time::now().toMSecsSinceEpoch() / 1000);
        // The digest is rebuilt from the values the service received, so it must have been made
        // from the same address and time that went into the query.
        QCOMPARE(fixture::q(*r.queryValue("md5appyz")),
                 PlayerProvider::generate_MD5(kit::config::signSalt() + "127.0.0.1" + time + "8.0" +
                                              services::app_info::version()));

        // The service gives the same signature again for the same time, which lets the test work
        // out the expected one from the request.
        QCOMPARE(sign, fixture::q(service->issueSign(time.toStdString())));
        QCOMPARE(setting("sign"), std::optional<QString>(sign));
        const QDateTime written =
            PlayerProvider::parseStoredTime(setting("sign_writed_time").value_or(""));
        QVERIFY(written.isValid());
        QVERIFY(qAbs(written.msecsTo(kit::Time::now())) < 1000);
        QVERIFY(p->refreshTimer() && p->refreshTimer()->isActive());

        // No time has passed, so the second call is answered from the settings and the number of
        // address requests stays at one.
        QCOMPARE(run(p->getVideoSign(false)), sign);
        QCOMPARE(service->requests(kIpPath).size(), size_t(1));
    }

    void refreshesEveryThirtyMinutes() {
        auto p = provider();
        const QString first = run(p->getVideoSign(false));
        QVERIFY(!first.isEmpty());
        // One second short of the half hour nothing may be sent. The next advance brings the total
        // to 1'800'000 ms, where the timer fires.
        kit::Time::advance(1'799'000);
        QCOMPARE(service->requests(kSignPath).size(), size_t(1));
        kit::Time::advance(1'000);  // the tick finds the window over and asks again
        // Advancing the clock only starts the request; it reaches the service through the event
        // loop, hence the waiting comparison.
        QTRY_COMPARE(service->requests(kSignPath).size(), size_t(2));
        QTRY_VERIFY(PlayerProvider::parseStoredTime(setting("sign_writed_time").value_or(""))
                        .secsTo(kit::Time::now()) < 2);

        // A tick whose request fails stores nothing and leaves the timer running.
        const std::optional<QString> stored = setting("sign");
        service->setFailStatus(kSignPath, 500);
        kit::Time::advance(1'800'000);
        QTRY_COMPARE(service->requests(kSignPath).size(), size_t(3));
        QCOMPARE(setting("sign"), stored);
        QVERIFY(p->refreshTimer()->isActive());
        QCOMPARE(topNotice(), QString());  // the refresh never shows anything
    }

    void shortAddressEndsBeforeTheSignature() {
        // "1.2" is too short for an address. The call must stop there, since the digest of the
        // second request would cover a useless value.
        service->setReply(kIpPath, R"({"code":1,"msg":"","data":{"ipstatus":"1.2"}})");
        QCOMPARE(run(provider()->getVideoSign(true)), QString());
        QVERIFY(service->requests(kSignPath).empty());
        QCOMPARE(topNotice(), QString("ip ئىلىشتا خاتالىق كۆرۈلدى"));
    }

    void shortKeyIsStoredButNotTimed() {
        const std::string body = R"({"code":1,"msg":"","data":{"sign_status":"abc"}})";
        service->setReply(kSignPath, body);
        auto p = provider();
        QCOMPARE(run(p->getVideoSign(true)), QString("abc"));
        // Three characters are below the minimum of five: the key is returned and stored, but it
        // gets neither a time nor a refresh timer. The notice then quotes the whole reply body.
        QCOMPARE(setting("sign"), std::optional<QString>("abc"));
        QVERIFY(!setting("sign_writed_time"));
        QVERIFY(!p->refreshTimer());
        QCOMPARE(topNotice(),
                 QString(" مۇلازىمىتىردىن قايتقان key دا خاتالىق بار  ") + fixture::q(body));
        // Never reused: the next call asks again.
        run(p->getVideoSign(false));
        QCOMPARE(service->requests(kSignPath).size(), size_t(2));
    }

    void emptyKeyIsStoredWithItsTime() {
        service->setReply(kSignPath, R"({"code":1,"msg":"","data":{"sign_status":""}})");
        auto p = provider();
        QCOMPARE(run(p->getVideoSign(true)), QString());
        // An empty key does not take the path of a short one: it gets a time and a timer and shows
        // no notice. The empty return value looks like a failure, but here `sign` is present and
        // empty, while a failed request leaves it absent.
        QCOMPARE(setting("sign"), std::optional<QString>(""));
        QVERIFY(setting("sign_writed_time"));
        QVERIFY(p->refreshTimer() && p->refreshTimer()->isActive());
        QCOMPARE(topNotice(), QString());
    }

    void failedRequestShowsWhatFailed_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("no reply") << true;
        QTest::newRow("no sign_status") << false;
    }
    void failedRequestShowsWhatFailed() {
        QFETCH(bool, drop);
        const std::string body = R"({"code":2,"msg":"sign error","data":{}})";
        if (drop) {
            service->setDrop(kSignPath);
        } else {
            service->setReply(kSignPath, body);
        }
        QCOMPARE(run(provider()->getVideoSign(true)), QString());
        QVERIFY(!setting("sign"));
        // The notice depends on how far the request got. Without a reply it names the method, the
        // path and the parameters sent; with a reply that lacks `sign_status` it is the body as
        // received.
        const QString shown = topNotice();
        if (drop) {
            QVERIFY2(shown.startsWith("GET /api.php/app_tv_v1/video/player_sign_status: "),
                     qPrintable(shown));
            // The dropped request is still recorded by the service, so its digest can be read
            // back. The text ends with `md5appyz`, although `lang` follows it in the query.
            QVERIFY(shown.endsWith(
                "\"md5appyz\":\"" +
                fixture::q(*service->requests(kSignPath)[0].queryValue("md5appyz")) + "\"}"));
            QVERIFY(shown.contains("{\"appversion\":\""));
        } else {
            QCOMPARE(shown, fixture::q(body));
        }
    }

    // A provider that goes while its request is out is not touched when the reply comes.
    void outlivedProviderIsLeftAlone() {
        // A QCoro task runs at once up to its first suspension, so the fetch is already under way
        // when the registry is reset on the next line.
        QCoro::Task<QString> task = provider()->getVideoSign(false);
        kit::Registry::instance().reset();
        QCOMPARE(run(std::move(task)), QString());
        QVERIFY(!setting("sign"));
    }
};

QTEST_MAIN(PlayerProviderTest)
#include "test_player_provider.moc"
