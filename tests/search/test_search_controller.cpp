// The search controller against the local content service: the key rule as the service receives
// it, paging, and replies that cross each other.

#include "../providers/provider_fixture.h"

#include "providers/search_provider.h"
#include "screens/search/search_screen_controller.h"

#include "kit/registry.h"

#include <QApplication>
#include <QTest>

namespace {
// Checks how SearchScreenController keeps query, page number and result list in step while replies
// arrive late, fail or cross. A key passed to processKeyEvent edits the query, sets the page back
// to 1 and starts getData(); the first page replaces the list and further pages extend it. One
// controller serves all tests, so the list, `hasMore` and `loading` carry over from test to test,
// and a test that depends on results loads them first. Each test also waits for its requests to
// end, because a late reply would reach into the next one.
const char* kPath = "/app_tv_v1/Video/video_search";
}

class SearchControllerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;
    std::shared_ptr<SearchScreenController> c;

    // The `search` texts the service received, in order.
    QStringList searches() const {
        QStringList out;
        for (const auto& r : svc->requests(kPath))
            out << fixture::q(r.queryValue("search").value_or("<none>"));
        return out;
    }
    QString lastPage() const {
        // back() needs at least one recorded request; the callers wait for one first.
        return fixture::q(svc->requests(kPath).back().queryValue("page").value_or(""));
    }
    QStringList titles() const {
        QStringList out;
        // An item without a title stays in the list as an empty string, so it still counts and
        // fails the checks on the text.
        for (const auto& item : c->results->data.list) out << item.title.value_or(QString());
        return out;
    }

  private slots:
    void initTestCase() {
        fixture::freshSettings(dir);
        svc.start();
        kit::Registry::instance().reset();
        // The provider is registered before the controller, whose onInit starts a load right away.
        kit::put(std::make_shared<SearchProvider>());
        c = kit::put(std::make_shared<SearchScreenController>());
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);  // onInit loads the empty query
    }
    void init() {
        svc->clearOverrides();
        svc->clearRequests();
        // Setting the query directly sends no request, so the list of received searches stays
        // empty until the test acts.
        c->query.set(QString());
        c->page = 1;
    }

    void keys_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        // The hamza U+0626 and the vowel are two characters, although one key types both. That is
        // why the delete rows need two presses to remove what one key added.
        const QString a = QStringLiteral("\u0626\u0627");  // ئا
        const QString k = QStringLiteral("\u0643");        // ك
        const QString space = QStringLiteral("بوشلۇق");
        QTest::newRow("a hamza vowel at the start keeps its hamza") << "" << a << a;
        // The query ends in a letter, so the key's leading U+0626 is dropped: U+0643 followed by
        // the key U+0626 U+0627 gives U+0643 U+0627.
        QTest::newRow("inside a word it is the bare vowel") << k << a << k + "\u0627";
        QTest::newRow("after a blank it keeps its hamza") << k + " " << a << k + " " + a;
        QTest::newRow("every hamza vowel inside a word")
            << k << QStringLiteral("\u0626\u06C8") << k + "\u06C8";
        QTest::newRow("delete takes the vowel first") << a << "delete" << QStringLiteral("\u0626");
        QTest::newRow("then the hamza") << QStringLiteral("\u0626") << "delete"
                                        << "";
        QTest::newRow("delete on an empty query reloads") << ""
                                                          << "delete"
                                                          << "";
        QTest::newRow("the space key at the start") << "" << space << " ";
        QTest::newRow("the space key after a blank") << " " << space << "  ";
        QTest::newRow("an empty key inside a word is a blank") << k << "" << k + " ";
        QTest::newRow("an empty key at the start adds nothing") << ""
                                                                << ""
                                                                << "";
        QTest::newRow("an empty key after a blank adds nothing") << k + " "
                                                                 << "" << k + " ";
        QTest::newRow("123 changes nothing and reloads") << k << "123" << k;
        QTest::newRow("other letters and digits are appended") << k << "5" << k + "5";
    }
    void keys() {
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(QString, after);
        c->query.set(before);
        // Starting from page 3 makes the return to page 1 visible.
        c->page = 3;
        c->processKeyEvent(key);
        QCOMPARE(c->query(), after);
        QCOMPARE(c->page, qint64(1));
        // The whole list is compared, so each key must send exactly one request, even where the
        // query does not change.
        QTRY_COMPARE(searches(), QStringList{after});
        QCOMPARE(lastPage(), QString("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);
    }

    // Full pages keep paging, a short one ends it; a failed further page is asked for again.
    void paging() {
        QCoro::waitFor(c->getData());
        QCOMPARE(c->results->data.list.size(), size_t(16));
        QVERIFY(c->hasMore);

        // The failure applies once and only to page 2; the loop below gets the same page without
        // clearing the override.
        svc->setFailStatus(std::string(kPath) + "?page=2", 500, 1);
        c->page = 2;
        QCoro::waitFor(c->getData());
        // The failed load takes the page back from 2 to 1, so that the next step asks for page 2
        // again and leaves no gap in the list.
        QCOMPARE(c->page, qint64(1));
        QCOMPARE(c->results->data.list.size(), size_t(16));
        QVERIFY(c->hasMore);
        QVERIFY(!c->loading);

        for (int p = 2; p <= 3; ++p) {
            c->page = p;
            QCoro::waitFor(c->getData());
        }
        // 16 + 16 + 8 = 40: the third page is shorter than 16, which ends the paging. The four
        // requests are page 1, the failed page 2, page 2 again and page 3.
        QCOMPARE(c->results->data.list.size(), size_t(40));
        QVERIFY(!c->hasMore);
        QCOMPARE(svc->requests(kPath).size(), size_t(4));
        QCOMPARE(lastPage(), QString("3"));
    }

    // The reply for "ك" comes after the one for "كو": the results stay those of "كو".
    void slowReplyOfAnOlderQuery() {
        const QString k = QStringLiteral("\u0643");
        const std::string older = std::string(kPath) + "?search=" + k.toStdString();
        // The hold must be in place before getData() runs, since the task sends its request at
        // once.
        svc->holdReplies(older);
        // The key "ك", as processKeyEvent applies it, with its request kept to await its end.
        c->query.set(k);
        QCoro::Task<> slow = c->getData();
        c->processKeyEvent(QStringLiteral("\u0626\u0648"));  // ئو: the bare vowel
        // `loading` ends with the newer request although the older reply is still held back.
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);
        svc->releaseReplies(older);
        QCoro::waitFor(std::move(slow));
        QStringList sent = searches();
        // The two requests may reach the service in either order, so they are sorted before the
        // comparison.
        sent.sort();
        QCOMPARE(sent, (QStringList{k, k + "\u0648"}));
        QVERIFY(!titles().isEmpty());
        for (const QString& t : titles()) QVERIFY2(t.contains(k + "\u0648"), qPrintable(t));
        QVERIFY(!c->loading);
    }

    // A further page of the old query that arrives after a key is dropped, and it does not
    // clear `loading` of the newer request either.
    void furtherPageOfTheOldQuery() {
        QCoro::waitFor(c->getData());
        svc->holdReplies(std::string(kPath) + "?page=2");
        // As the load-more listener starts it.
        c->loading = true;
        c->page = 2;
        QCoro::Task<> stale = c->getData();
        const QString k = QStringLiteral("\u0643");
        c->processKeyEvent(k);
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);
        // The old page is let through only after the new results are in, when appending it would
        // do visible harm: more than 16 titles, or titles without the typed letter.
        svc->releaseReplies(std::string(kPath) + "?page=2");
        QCoro::waitFor(std::move(stale));
        QCOMPARE(c->page, qint64(1));
        QVERIFY(!titles().isEmpty());
        QVERIFY(titles().size() <= 16);
        for (const QString& t : titles()) QVERIFY2(t.contains(k), qPrintable(t));
        QVERIFY(!c->loading);
    }

    // A failure or a reply that is no search entity leaves the list and hasMore alone.
    void failuresKeepTheList() {
        QCoro::waitFor(c->getData());
        const QStringList shown = titles();
        svc->setCode2(kPath, 1);
        c->processKeyEvent(QStringLiteral("ب"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);
        QCOMPARE(titles(), shown);
        // Status 200 and code 1 make this look like a success; only the type of `list`, a string
        // in place of an array, gives it away.
        svc->setReply(kPath, R"({"code":1,"msg":"","data":{"list":"not a list"}})", 200, 1);
        c->processKeyEvent(QStringLiteral("ب"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading, 10000);
        QCOMPARE(titles(), shown);
        QVERIFY(c->hasMore);
        QVERIFY(!c->loading);
    }

    void keyboardOperations() {
        c->updateKeyboardType("number");
        QCOMPARE(c->keyboardType(), QString("number"));
        const Ug9KeyGroup group{8, {"ئى", "ئې", "", ""}};
        // One call does two things: it stores the group and switches the keyboard type to
        // "ug_9_detail". The empty strings fill the unused places of the group.
        c->updateDetailKeyboard(group);
        QCOMPARE(c->keyboardType(), QString("ug_9_detail"));
        QCOMPARE(c->detailKeyboard, group);
        // The controller outlives this test, so the keyboard type is set to the full keyboard
        // before leaving.
        c->updateKeyboardType("ug_32");
    }
};

QTEST_MAIN(SearchControllerTest)
#include "test_search_controller.moc"
