/*
 * Checks where GetUserName() takes the name and picture from: the stored settings, the content
 * service, or nowhere when the user isn't logged in. One local service and one registered provider
 * serve all the cases, while settings and the request log are prepared anew for each. A case
 * writes the settings, runs the call to its end, then compares the returned map with what was
 * stored or requested.
 */
#include "../providers/provider_fixture.h"

#include "providers/user_provider.h"
#include "tools/user_name.h"

#include <QApplication>
#include <QTest>

class UserNameTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;

  private slots:
    void initTestCase() {
        svc.start();
        kit::Registry::instance().reset();
        kit::put(std::make_shared<UserProvider>());
    }
    void init() {
        fixture::freshSettings(dir);
        // A nickname kept by an earlier case would otherwise answer the next one without a
        // request.
        for (const char* key : {"nickName", "avator"})
            services::SettingsStore::instance().remove(QString::fromLatin1(key));
        svc->clearRequests();
    }

    void firstRunGivesNothing() {
        QVERIFY(!fixture::run(GetUserName()));
        QVERIFY(svc->requests().empty());
    }

    void storedNicknameNeedsNoRequest() {
        fixture::setSetting("isLogin", true);
        fixture::setSetting("nickName", "Alim");
        const auto result = fixture::run(GetUserName());
        QVERIFY(result);
        QCOMPARE(result->value("nickName"), QString("Alim"));
        // A picture that isn't stored is left out of the map, not returned as an empty text.
        QVERIFY(!result->contains("avator"));
        QVERIFY(svc->requests().empty());
    }

    void emptyNicknameAsksTheServiceAndKeepsTheAnswer() {
        fixture::setSetting("isLogin", true);
        fixture::setSetting("nickName", "");
        fixture::setSetting("auth", fixture::q(svc->validToken()));
        const auto result = fixture::run(GetUserName());
        QVERIFY(result);
        QVERIFY(!result->value("nickName").isEmpty());
        QVERIFY(result->value("avator").startsWith("http"));
        // The answer is also written to the settings, where a later call can find the name without
        // asking.
        QCOMPARE(fixture::setting("nickName"), result->value("nickName"));
        QCOMPARE(fixture::setting("avator"), result->value("avator"));
    }

    void replyWithoutATextThumbRemovesTheAvatar_data() {
        QTest::addColumn<QString>("thumb");
        // Each fragment brings its own trailing comma, so the reply stays valid JSON: the last row
        // gives {"thumb":7,"nickname":"Alim"} and this one just {"nickname":"Alim"}.
        QTest::newRow("missing") << QString();
        QTest::newRow("null") << QString(R"("thumb":null,)");
        QTest::newRow("a number") << QString(R"("thumb":7,)");
    }
    void replyWithoutATextThumbRemovesTheAvatar() {
        QFETCH(QString, thumb);
        fixture::setSetting("isLogin", true);
        fixture::setSetting("nickName", "");
        // An older picture is stored first, so the test can tell removal from merely not writing.
        fixture::setSetting("avator", "http://x/older.png");
        svc->setReply("/app_tv_v1/user/info",
                      QString(R"({"code":1,"msg":"","data":{%1"nickname":"Alim"}})")
                          .arg(thumb)
                          .toStdString());
        const auto result = fixture::run(GetUserName());
        // The service outlives the case, so the canned reply is withdrawn before a failing check
        // can return early.
        svc->clearOverrides();
        QVERIFY(result);
        QCOMPARE(result->value("nickName"), QString("Alim"));
        QVERIFY(!result->contains("avator"));
        QVERIFY(!fixture::setting("avator"));
        QCOMPARE(fixture::setting("nickName"), QString("Alim"));
    }

    void serviceRefusalWritesNothing() {
        fixture::setSetting("isLogin", true);
        fixture::setSetting("auth", "not-a-token");
        // No nickname is stored, so the call has to ask the service, and the refused token leaves
        // both the result and the setting empty.
        QVERIFY(!fixture::run(GetUserName()));
        QVERIFY(!fixture::setting("nickName"));
    }

    void loggedOutRemovesTheName() {
        fixture::setSetting("isLogin", false);
        fixture::setSetting("nickName", "Alim");
        fixture::setSetting("avator", "http://x/a.png");
        // An explicit false deletes the stored name and picture as well as returning nothing, so
        // they can't reappear at the next login.
        QVERIFY(!fixture::run(GetUserName()));
        QVERIFY(!fixture::setting("nickName"));
        QVERIFY(!fixture::setting("avator"));
    }
};

QTEST_MAIN(UserNameTest)
#include "test_user_name.moc"
