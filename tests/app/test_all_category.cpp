/*
 * Drives an AllCategoryScreenController against a local fixture service and checks both sides: the
 * filters, page and lists the controller holds, and the requests the service recorded. A test sets
 * a filter or a page number, starts a load through getDate or updateClickParamByItem, waits for
 * it, then compares. Controller, provider and service are created once and shared, so the state is
 * cleared before each test. Some tests hook the provider's HTTP client to count replies or to make
 * them fail.
 */
#include "../providers/provider_fixture.h"

#include "providers/all_category_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "service/catalogue_ids.h"

#include "lang/messages.h"

#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

namespace {
AllFilterItem item(QString name, QString value) {
    AllFilterItem i;
    i.name = name;
    i.value = value;
    return i;
}
// Whether the task ends with an exception (QCoro::waitFor itself would wait for ever).
QCoro::Task<bool> throws(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::runtime_error&) {
        // Only std::runtime_error counts as the expected failure. An exception of another type
        // would leave this helper too, and the wait on it would not end.
        co_return true;
    }
    co_return false;
}
// Needs at least one filter row, the type row being row 0. With type 10 chosen the result is the
// one-entry list "10"; a second checked entry would make the list longer and fail the comparison.
QStringList checkedOfTypeRow(const AllEntity& e) {
    QStringList out;
    for (const auto& entry : e.data.filter.at(0)) {
        if (entry.check == QString("1")) out << *entry.value;
    }
    return out;
}
}  // namespace

class AllCategoryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after the directory and before the controller: members are destroyed in reverse
    // order, so the controller reference goes first and the directory last.
    fixture::Service svc;
    std::shared_ptr<AllCategoryScreenController> c;

  private slots:
    void initTestCase() {
        fixture::freshSettings(dir);
        svc.start();
        kit::Registry::instance().reset();
        // Later tests fetch this same provider from the registry to hook its HTTP client, so it
        // has to be the instance registered here.
        kit::put(std::make_shared<AllCategoryProvider>());
        c = kit::put(std::make_shared<AllCategoryScreenController>());
    }
    void init() {
        // Clearing the controller also drops the reply of a load still under way, so a preceding
        // test cannot fill this one's lists. Requests are cleared last, because tests compare
        // exact request counts.
        c->clearAllDate();
        svc->clearOverrides();
        svc->clearRequests();
    }

    void firstPageShowsTheTypeRowFirst_data() {
        QTest::addColumn<int>("type");
        for (int t : {2, 1, 3, 10, 5}) QTest::newRow(qPrintable(QString::number(t))) << t;
    }
    void firstPageShowsTheTypeRowFirst() {
        QFETCH(int, type);
        c->type.set(type);
        QCoro::waitFor(c->getDate());
        QCOMPARE(c->data.value().data.filter.at(0).size(), size_t(5));
        QCOMPARE(checkedOfTypeRow(c->data.value()), QStringList{QString::number(type)});
        // addFirstRow alone yields one row, so more than one shows that the service's own filter
        // rows are kept behind the type row.
        QVERIFY(c->data.value().data.filter.size() > 1);
    }

    void filtersGoIntoTheQuery() {
        c->updateClickParamByItem(item("city_id", "56"));
        // The first load must end before the next change, so that the two requests follow each
        // other instead of one superseding the other.
        QTRY_VERIFY(!c->loading);
        c->updateClickParamByItem(item("unknown", "9"));  // changes nothing, reloads page 1
        QTRY_COMPARE(svc->requests("/app_tv_v1/Video/video_movie_list").size(), size_t(2));
        // The second request still carries city_id 56, which shows that the unknown name did not
        // reset the earlier choice.
        const auto r = svc->requests("/app_tv_v1/Video/video_movie_list").back();
        QCOMPARE(QString::fromStdString(r.queryValue("city_id").value_or("")), QString("56"));
        QCOMPARE(QString::fromStdString(r.queryValue("page").value_or("")), QString("1"));
        QCOMPARE(QString::fromStdString(r.queryValue("limit").value_or("")), QString("24"));
        QCOMPARE(c->page, qint64(1));
    }

    // Each filter name writes its own field and query key, and only that one.
    void eachFilterNameWritesItsOwnFilter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("cat_id") << "cat_id"
                                << "11";
        QTest::newRow("city_id") << "city_id"
                                 << "12";
        QTest::newRow("year") << "year"
                              << "2013";
        QTest::newRow("has_type") << "has_type"
                                  << "14";
        QTest::newRow("order") << "order"
                               << "hot";
        QTest::newRow("type") << "type"
                              << "10";
    }
    void eachFilterNameWritesItsOwnFilter() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        c->updateClickParamByItem(item(name, value));
        // Read straight after the call, before a reply can arrive: the fields are written at once
        // and do not wait for the load.
        const std::map<QString, QString> fields{{"type", QString::number(c->type.value())},
                                                {"cat_id", c->catId.value()},
                                                {"city_id", c->cityId.value()},
                                                {"year", c->year.value()},
                                                {"has_type", c->hasType.value()},
                                                {"order", c->order.value()}};
        QTRY_COMPARE(svc->requests("/app_tv_v1/Video/video_movie_list").size(), size_t(1));
        const auto r = svc->requests("/app_tv_v1/Video/video_movie_list").front();
        for (const auto& [key, field] : fields) {
            const QString expected = key == name ? value : key == "type" ? "2" : "0";
            QCOMPARE(field, expected);
            QCOMPARE(QString::fromStdString(r.queryValue(key.toStdString()).value_or("<none>")),
                     expected);
        }
        QTRY_VERIFY(!c->loading);
    }

    // The type row: its order, values and labels in either language.
    void typeRowLabelsAndOrder_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("ug") << "ug"
                            << QStringList{"قىسىملىق", "كىنولار", "كارتونلار", "پروگرامما",
                                           "mv ناخشا"};
        QTest::newRow("zh") << "zh" << QStringList{"连续剧", "电影", "动漫", "节目", "mv 音乐"};
    }
    void typeRowLabelsAndOrder() {
        QFETCH(QString, lang);
        QFETCH(QStringList, labels);
        Messages::install();
        kit::Translations::instance().setLocale(lang, "CN");
        AllEntity reply;
        c->type.set(3);
        c->addFirstRow(reply);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the other language set for later tests.
        kit::Translations::instance().setLocale("ug", "CN");
        QCOMPARE(reply.data.filter.size(), size_t(1));
        QStringList titles, values, names, checks;
        for (const AllFilterItem& e : reply.data.filter.front()) {
            titles << e.title.value_or("<none>");
            values << e.value.value_or("<none>");
            names << e.name.value_or("<none>");
            checks << e.check.value_or("<none>");
        }
        QCOMPARE(titles, labels);
        QCOMPARE(values, (QStringList{"2", "1", "3", "10", "5"}));
        QCOMPARE(names, QStringList(5, "type"));
        QCOMPARE(checks, (QStringList{"0", "0", "1", "0", "0"}));
    }

    void pagingAppendsAndStepsBackOnFailure() {
        QCoro::waitFor(c->getDate());
        const size_t first = c->data.value().data.list1.size();
        // 24 is the limit sent with the query, so this is a full page and hasMore stays true.
        QCOMPARE(first, size_t(24));
        QVERIFY(c->hasMore);
        const auto rows = c->data.value().data.filter.size();
        // The caller advances the page before getDate; the controller only takes the step back
        // when the load fails.
        c->page = 2;
        QCoro::waitFor(c->getDate());
        QVERIFY(c->data.value().data.list1.size() > first);
        QCOMPARE(c->data.value().data.filter.size(), rows);  // a further page's rows are ignored
        // A failed further page steps back so the next scroll asks for it again.
        svc->setFailStatus("/app_tv_v1/Video/video_movie_list", 500);
        c->page = 3;
        const size_t before = c->data.value().data.list1.size();
        // An error status ends getDate normally, unlike the throwing hook in the next test, so it
        // can be awaited directly.
        QCoro::waitFor(c->getDate());
        QCOMPARE(c->page, qint64(2));
        QCOMPARE(c->data.value().data.list1.size(), before);
        QVERIFY(!c->loading);
    }

    void failedTaskDoesNotBlockPaging() {
        // A failure inside the request (here a hook that throws) must not leave `loading` set:
        // paging would never ask again.
        static bool failing = false;
        // Both flags are static: the hook can run after this function has returned, and it must be
        // added only once.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            kit::find<AllCategoryProvider>()->httpClient().addResponseHook([](kit::HttpReply r) {
                if (failing) throw std::runtime_error("reply handler failed");
                return r;
            });
        }
        QCoro::waitFor(c->getDate());
        const size_t first = c->data.value().data.list1.size();
        failing = true;
        c->page = 2;
        QVERIFY(QCoro::waitFor(throws(c->getDate())));
        QVERIFY(!c->loading);
        QCOMPARE(c->page, qint64(1));
        // Started without being awaited, as the scroll does, the failure is handled as well.
        c->page = 2;
        kit::spawn(c->getDate(), "getDate");
        QTRY_VERIFY(!c->loading);
        // Switched off only after the spawned load has ended, since the hook reads the flag when
        // the reply arrives.
        failing = false;
        QCOMPARE(c->page, qint64(1));
        c->page = 2;
        QCoro::waitFor(c->getDate());
        QVERIFY(c->data.value().data.list1.size() > first);
    }

    void typeThatIsNoIntegerChangesAndLoadsNothing_data() {
        QTest::addColumn<QString>("value");
        // Parsing must be strict: a lenient one, such as strtol, would skip the blank in " 3" and
        // accept the sign in "+5".
        for (const char* v : {"", "abc", "1.5", " 3", "0x5", "+5"}) QTest::newRow(v) << QString(v);
    }
    void typeThatIsNoIntegerChangesAndLoadsNothing() {
        QFETCH(QString, value);
        // Type 1 and page 3 differ from the defaults 2 and 1, so an unwanted reset would show.
        c->type.set(1);
        c->page = 3;
        c->updateClickParamByItem(item("type", value));
        QCOMPARE(c->type.value(), qint64(1));
        QCOMPARE(c->page, qint64(3));
        QCoreApplication::processEvents();
        QVERIFY(svc->requests("/app_tv_v1/Video/video_movie_list").empty());
        c->updateClickParamByItem(item("type", "10"));
        QCOMPARE(c->type.value(), qint64(10));
        QTRY_VERIFY(!c->loading);
    }

    void supersededRepliesAreDroppedAndLeaveLoadingToTheNewest() {
        // Shared with the hook, which can outlive this test and still needs a valid counter.
        auto replies = std::make_shared<int>(0);
        kit::find<AllCategoryProvider>()->httpClient().addResponseHook([replies](kit::HttpReply r) {
            ++*replies;
            return r;
        });
        // A slow choice, then a quick one: the slow reply arrives last and is dropped.
        svc->holdReplies("/app_tv_v1/Video/video_movie_list?cat_id=1");
        c->updateClickParamByItem(item("cat_id", "1"));
        c->updateClickParamByItem(item("cat_id", "2"));
        QVERIFY(c->loading);
        // Only the reply for cat_id 2 has come; the one for cat_id 1 is held. After the release
        // the count is 2, while catId and loading stay as the newer choice left them.
        QTRY_COMPARE(*replies, 1);
        QCOMPARE(c->catId.value(), QString("2"));
        svc->releaseReplies("/app_tv_v1/Video/video_movie_list?cat_id=1");
        QTRY_COMPARE(*replies, 2);
        QVERIFY(!c->loading);
        QCOMPARE(c->catId.value(), QString("2"));
        // The closed visit's request must not fill the next visit.
        c->updateClickParamByItem(item("cat_id", "1"));
        c->clearAllDate();
        QVERIFY(!c->loading);
        QTRY_COMPARE(*replies, 3);
        // The hook counts a reply before handing it on, so pending events are run to let it reach
        // the controller before the lists are checked.
        QCoreApplication::processEvents();
        QVERIFY(c->data.value().data.list1.empty());
        QVERIFY(c->data.value().data.filter.empty());
        QVERIFY(!c->loading);
    }

    void clearAllDateResetsFilters() {
        c->type.set(1);
        c->cityId.set("56");
        c->year.set("2020");
        c->showFilters.set(false);
        c->hasMore = true;  // a full page was the last one shown
        c->clearAllDate();
        // The next visit's empty list must not ask for a further page before its first load.
        QVERIFY(!c->hasMore);
        QCOMPARE(c->type.value(), 2);
        QCOMPARE(c->cityId.value(), QString("0"));
        QCOMPARE(c->year.value(), QString("0"));
        QVERIFY(c->showFilters.value());
        QVERIFY(c->data.value().data.list1.empty());
        // Asking twice for index 3 must give the same node, even with an empty result list.
        QCOMPARE(c->getResultFocusNode(3), c->getResultFocusNode(3));
    }
};

QTEST_MAIN(AllCategoryTest)
#include "test_all_category.moc"
