// The home controller against the local content service: the tab list, paging, crossing tab
// replies, the update check, the scroll-to-top event and the platform channels' handlers.

#include "client_idle.h"
#include "home_fixture.h"

#include "db/app_db.h"
#include "events/event_bus_utils.h"
#include "events/home_scroll_to_top_event.h"
#include "tools/history_tool.h"

#include "engine/method_channel.h"
#include "kit/config.h"
#include "kit/http_client.h"
#include "kit/translations.h"
#include "ui/scroll/scroll_view.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>
#include <cstdio>

using home_fixture::blank;

namespace {

const char* kHomePath = "/app_tv_v1/home/Home";

int pageRequests(fixture::Service& svc, const char* path, int page) {
    int n = 0;
    for (const auto& r : svc->requests(path))
        if (r.queryValue("page") == std::to_string(page)) ++n;
    return n;
}

// The replies the client has received, by path: a test waits for a reply it cannot see in the
// controller's state (a dropped one, a failure) instead of for a guess of how long it takes.
class Replies {
  public:
    Replies() {
        connection_ =
            QObject::connect(&kit::networkManager(), &QNetworkAccessManager::finished,
                             [this](QNetworkReply* reply) { paths_ << reply->url().path(); });
    }
    ~Replies() { QObject::disconnect(connection_); }
    int count(const QString& path) const {
        int n = 0;
        for (const QString& p : paths_) n += p.endsWith(path);
        return n;
    }

  private:
    QStringList paths_;
    QMetaObject::Connection connection_;
};

// Lets the work queued behind a reply run (its coroutine's later steps, posted events).
void drain() {
    for (int i = 0; i < 5; ++i) home_fixture::settle();
}

// A list the controller's scroll position attaches to: 40 rows of 100 px in a 1280 x 720 box.
struct AttachedList {
    std::unique_ptr<QWidget> box = std::make_unique<QWidget>();
    ui::ScrollView* view;
    explicit AttachedList(CommonHomeScreenController& c) {
        box->resize(1280, 720);
        view = new ui::ScrollView(ui::AxisDirection::Down, box.get());
        view->setGeometry(0, 0, 1280, 720);
        view->setItemBuilder([](int, double) { return 100.0; },
                             [](int) {
                                 auto* w = new QWidget;
                                 w->setFixedHeight(100);
                                 return w;
                             });
        view->setItemCount(40);
        view->setController(c.scrollController);
        box->show();
    }
    void toEnd() {
        view->jumpTo(0);
        view->jumpTo(view->maxOffset());
    }
};

}  // namespace

class HomeControllerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;
    home_fixture::Window window;
    std::shared_ptr<CommonHomeScreenController> c;

    std::shared_ptr<CommonHomeScreenController> startController() {
        CommonHomeScreenController::registerProviders();
        auto controller = kit::put(std::make_shared<CommonHomeScreenController>());
        // The first page is in and its flag is clear.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                controller->status().isSuccess() && !controller->firstLoading(), 5000);
        }();
        return controller;
    }

    std::shared_ptr<CommonHomeScreenController> controllerWithoutWaiting() {
        CommonHomeScreenController::registerProviders();
        return kit::put(std::make_shared<CommonHomeScreenController>());
    }

  private slots:
    void initTestCase() {
        svc.start();
        kit::Time::setScale(home_fixture::kScale);
        window.open({blank("/"), blank("/vip-center"), blank("/history")});
        window.nav.start("/");
    }
    void init() {
        fixture::freshSettings(dir);
        kit::Registry::instance().reset();
        svc->clearOverrides();
        svc->clearRequests();
        svc->setUpdateVersions("1.0.0", "1.0.0");
        window.nav.clearAndPush("/");
        home_fixture::settle();
    }
    void cleanup() {
        kit::Time::setManual(false);
        kit::Time::setScale(home_fixture::kScale);
        c.reset();
        kit::Registry::instance().reset();
        home_fixture::settle();
    }
    void cleanupTestCase() { window.close(); }

    void tabListSelectsTheFirstTabAndLoadsItsFirstPage() {
        c = startController();
        QCOMPARE(c->topTitle->data.navbar.size(), size_t(7));
        QCOMPARE(c->currentType(), QString("recommend"));
        QVERIFY(std::holds_alternative<HomeRecommandEntity>(*c->feed));
        QCOMPARE(c->rowCount(), 10);  // 60 entries in rows of six
        QVERIFY(c->hasMore);
        QCOMPARE(pageRequests(svc, kHomePath, 1), 1);
    }

    void pagingAppendsUntilAShortPage() {
        c = startController();
        // The replies come when they come; the second after each stands still until advanced.
        kit::Time::setManual(true);
        AttachedList list(*c);
        list.toEnd();
        // The page number moves before the request goes out.
        QCOMPARE(c->page, qint64(2));
        QVERIFY(c->loadingMore());
        QTRY_COMPARE_WITH_TIMEOUT(c->rowCount(), 20, 5000);
        // For a second after the reply the flag holds further requests back.
        kit::Time::advance(CommonHomeScreenController::kFlagClearMs - 1);
        drain();
        QVERIFY(c->loadingMore());
        list.toEnd();
        QCOMPARE(c->page, qint64(2));
        kit::Time::advance(1);
        drain();
        QVERIFY(!c->loadingMore());

        list.toEnd();
        QCOMPARE(c->page, qint64(3));
        QTRY_COMPARE_WITH_TIMEOUT(c->rowCount(), 22, 5000);  // 12 entries: two more rows
        QVERIFY(!c->hasMore);
        kit::Time::advance(CommonHomeScreenController::kFlagClearMs);
        drain();
        QVERIFY(!c->loadingMore());
        list.toEnd();
        QCOMPARE(c->page, qint64(3));
        QCOMPARE(pageRequests(svc, kHomePath, 4), 0);
        // Later pages add rows; the feed's own list stays the first page's.
        const auto& feed = std::get<HomeRecommandEntity>(*c->feed);
        QCOMPARE(feed.data.recommendForyou.size(), size_t(60));
        QCOMPARE(feed.data.loadMoreRecommandItems.back().size(), size_t(6));
        QCOMPARE(feed.data.loadMoreRecommandItems[20].size(), size_t(6));
    }

    void theTabBarFloatsPastAWidthScaled120() {
        c = startController();
        AttachedList list(*c);
        // 120 design units are 80 px in a 1280 px window.
        QCOMPARE(ui::Screen::windowSize().width(), 1280);
        list.view->jumpTo(81);
        QVERIFY(c->floatingTitle());
        list.view->jumpTo(80);
        QVERIFY(!c->floatingTitle());
    }

    void failedFurtherPageIsAskedForAgain() {
        c = startController();
        AttachedList list(*c);
        svc->setDrop(std::string(kHomePath) + "?page=2", -1);
        list.toEnd();
        QCOMPARE(c->page, qint64(2));
        QTRY_COMPARE_WITH_TIMEOUT(c->page, qint64(1), 10000);
        QCOMPARE(c->rowCount(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(!c->loadingMore(), 5000);
        svc->clearOverrides();
        list.toEnd();
        QCOMPARE(c->page, qint64(2));
        QTRY_COMPARE_WITH_TIMEOUT(c->rowCount(), 20, 5000);
    }

    void crossingTabRepliesKeepTheNewestTab() {
        c = startController();
        Replies replies;
        svc->holdReplies("/app_tv_v1/home/Tv_home");
        c->bigTitleSelected("tv");
        QVERIFY(c->firstLoading());
        c->bigTitleSelected("movie");
        QTRY_VERIFY_WITH_TIMEOUT(c->feed && std::holds_alternative<MovieHomeEntity>(*c->feed),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->firstLoading(), 5000);
        // The series reply arrives late and is dropped.
        QCOMPARE(replies.count("/Tv_home"), 0);
        svc->releaseReplies("/app_tv_v1/home/Tv_home");
        QTRY_COMPARE_WITH_TIMEOUT(replies.count("/Tv_home"), 1, 10000);
        drain();
        QVERIFY(std::holds_alternative<MovieHomeEntity>(*c->feed));
        QCOMPARE(c->currentType(), QString("movie"));
        QCOMPARE(c->rowCount(), int(loadMoreRowsOf(*c->feed).size()));
        QVERIFY(!c->firstLoading());
    }

    void aLateReplyCannotClearTheNewTabsFlag() {
        c = startController();
        // The kit's clock stands still but for advance(): the replies come when they come, the
        // flag clears fall due when the test says.
        kit::Time::setManual(true);
        c->bigTitleSelected("tv");
        // The series page arrives; its flag clear is due a second later.
        QTRY_VERIFY_WITH_TIMEOUT(c->feed && std::holds_alternative<OperaHomeEntity>(*c->feed),
                                 5000);
        kit::Time::advance(500);
        c->bigTitleSelected("movie");
        QVERIFY(c->firstLoading());
        QTRY_VERIFY_WITH_TIMEOUT(c->feed && std::holds_alternative<MovieHomeEntity>(*c->feed),
                                 5000);
        // Past the series page's clear, before the films' own.
        kit::Time::advance(600);
        QVERIFY(c->firstLoading());
        kit::Time::advance(500);
        QVERIFY(!c->firstLoading());
    }

    void currentTabAndTheAllTab() {
        c = startController();
        svc->clearRequests();
        c->bigTitleSelected("recommend");
        QVERIFY(!c->firstLoading());
        kit::Time::setManual(true);
        c->bigTitleSelected("all");
        QCOMPARE(c->currentType(), QString("all"));
        QVERIFY(c->floatingTitle());
        // Every delayed step of a selection falls due within the second.
        kit::Time::advance(1000);
        drain();
        QVERIFY(!c->firstLoading() && !c->loadingMore());
        QVERIFY(c->floatingTitle());
        QVERIFY(svc->requests().empty());
    }

    void aFailedTabListRequestsNoFeed() {
        Replies replies;
        svc->setDrop("/app_tv_v1/home/Home_cat_type", -1);
        CommonHomeScreenController::registerProviders();
        c = kit::put(std::make_shared<CommonHomeScreenController>());
        // The client gives up on the dropped connection.
        QTRY_VERIFY_WITH_TIMEOUT(replies.count("/Home_cat_type") > 0, 10000);
        drain();
        QVERIFY(c->status().isLoading());
        QVERIFY(!c->feed);
        QCOMPARE(int(svc->requests(kHomePath).size()), 0);
    }

    // A start before the service is up: the connection is refused, and the tab list is asked for
    // again 1, 2, 4, 8, 16 and then 30 s after each failure, until the service answers; the first
    // feed then comes by itself.
    void theTabListIsAskedForAgainUntilTheServiceAnswers() {
        const int port = svc->port();
        svc->stop();
        bool running = false;
        const auto restart = qScopeGuard([&] {
            if (!running) svc->start("127.0.0.1", port);
        });
        kit::Time::setManual(true);
        home_fixture::TabListAsks asks;
        c = controllerWithoutWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(asks.answered(), 1, 10000);
        drain();
        QVERIFY(c->serviceUnreachable());
        int asked = 1;
        for (qint64 wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
            kit::Time::advance(wait - 1);
            drain();
            QCOMPARE(asks.count(), asked);
            kit::Time::advance(1);
            ++asked;
            QTRY_COMPARE_WITH_TIMEOUT(asks.answered(), asked, 10000);
            drain();
            QVERIFY(c->serviceUnreachable());
            QVERIFY(c->status().isLoading());
        }
        QCOMPARE(svc->start("127.0.0.1", port), port);
        running = true;
        kit::Time::advance(30000);
        QTRY_VERIFY_WITH_TIMEOUT(c->status().isSuccess(), 10000);
        QVERIFY(!c->serviceUnreachable());
        QCOMPARE(c->currentType(), QString("recommend"));
        QCOMPARE(pageRequests(svc, kHomePath, 1), 1);
        // Nothing is asked for again once the list is in.
        kit::Time::advance(60000);
        drain();
        QCOMPARE(asks.count(), asked + 1);
    }

    // The service takes the connection and never answers: after 30 s the ask is given up, its
    // request taken off the wire, and made again.
    void aTabListThatNeverComesIsAskedForAgain() {
        kit::Time::setManual(true);
        home_fixture::TabListAsks asks;
        svc->holdReplies("/app_tv_v1/home/Home_cat_type");
        c = controllerWithoutWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(int(svc->requests("/app_tv_v1/home/Home_cat_type").size()), 1,
                                  10000);
        kit::Time::advance(CommonHomeScreenController::kTabListTimeoutMs - 1);
        drain();
        QVERIFY(!c->serviceUnreachable());
        kit::Time::advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(c->serviceUnreachable(), 10000);
        QCOMPARE(asks.count(), 1);
        svc->releaseReplies("/app_tv_v1/home/Home_cat_type");
        kit::Time::advance(CommonHomeScreenController::kTabListRetryFirstMs);
        QTRY_VERIFY_WITH_TIMEOUT(c->status().isSuccess(), 10000);
        QVERIFY(!c->serviceUnreachable());
    }

    // A list that the service sent and that is empty or unreadable ends the asking, as before;
    // an error status is no list and is asked for again.
    void whatEndsTheAsking_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("again");
        QTest::newRow("empty list")
            << R"({"code":1,"msg":"","data":{"navbar":[]}})" << 200 << false;
        QTest::newRow("no JSON object") << "<html></html>" << 200 << false;
        QTest::newRow("no list") << R"({"code":1,"msg":"","data":{}})" << 200 << false;
        QTest::newRow("error status") << R"({"code":1})" << 503 << true;
    }
    void whatEndsTheAsking() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(bool, again);
        kit::Time::setManual(true);
        home_fixture::TabListAsks asks;
        svc->setReply("/app_tv_v1/home/Home_cat_type", body.toStdString(), status);
        c = controllerWithoutWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(asks.answered(), 1, 10000);
        drain();
        QCOMPARE(c->serviceUnreachable(), again);
        kit::Time::advance(CommonHomeScreenController::kTabListRetryFirstMs);
        drain();
        if (again) QTRY_COMPARE_WITH_TIMEOUT(asks.answered(), 2, 10000);
        kit::Time::advance(60000);
        drain();
        QVERIFY(c->status().isLoading());
        QCOMPARE(int(svc->requests(kHomePath).size()), 0);
        if (!again) QCOMPARE(asks.count(), 1);
    }

    // A controller that ends while it waits to ask again asks no more, and nothing of it is
    // touched when the wait would have ended.
    void anEndedControllerAsksNoMore() {
        kit::Time::setManual(true);
        home_fixture::TabListAsks asks;
        svc->setDrop("/app_tv_v1/home/Home_cat_type", -1);
        c = controllerWithoutWaiting();
        QTRY_VERIFY_WITH_TIMEOUT(c->serviceUnreachable(), 10000);
        const int asked = asks.count();
        kit::Registry::instance().reset();
        c.reset();
        kit::Time::advance(120000);
        drain();
        QCOMPARE(asks.count(), asked);
    }

    void theFirstTabIsLoadedTheFocusNodeIsTheRecommendOne() {
        svc->setReply("/app_tv_v1/home/Home_cat_type",
                      R"({"code":1,"msg":"","data":{"navbar":[{"title":"TV","type":"tv","cat":2},)"
                      R"({"title":"R","type":"recommend","cat":0}]}})");
        c = startController();
        QCOMPARE(c->currentType(), QString("tv"));
        QVERIFY(std::holds_alternative<OperaHomeEntity>(*c->feed));
        MyFocusNode* node = c->getTopButtonFocus("recommend", 3);
        QCOMPARE(node, c->getTopButtonFocus("recommend", 0));
        QCOMPARE(node->tag, std::optional<QString>("home-title-button"));
        QCOMPARE(node->index, QString("recommend"));
    }

    void updateCheck_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("due");
        QTest::newRow("newer") << "1.0.10" << true;
        QTest::newRow("same") << "1.0.0" << false;
        QTest::newRow("two parts") << "1.2" << false;
    }
    void updateCheck() {
        QFETCH(QString, remote);
        QFETCH(bool, due);
        svc->setUpdateVersions(remote.toStdString(), "1.0.0");
        // A reply to a request a test before sent is no answer to this controller's check.
        QTRY_VERIFY_WITH_TIMEOUT(fixture::clientIdle(), 10000);
        Replies replies;
        c = startController();
        if (due) {
            QTRY_VERIFY_WITH_TIMEOUT(c->updateDialogShown, 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(replies.count("/App_winmac_update") > 0, 10000);
            drain();
        }
        QCOMPARE(c->updateDialogShown, due);
        QCOMPARE(window.nav.current()->isDialog(), due);
    }

    // The update check prints its whole reply on every start. With every log category on, what
    // the reply echoes of the connection settings and the stored signature is masked in the
    // print and in the developer log alike, and the print is still there.
    void updateReplyIsPrintedWithItsSecretsMasked() {
        const QString sign = QStringLiteral("stored-sign-marker");
        fixture::setSetting("sign", sign);
        const QStringList secrets{kit::config::apiAuthorization(), kit::config::signSalt(), sign};
        const std::string entry = R"({"v_code":"1.0.0","version_code":"100","param":[]})";
        svc->setReply("/app_tv_v1/home/App_winmac_update",
                      R"({"code":1,"msg":"Authorization: )" + secrets[0].toStdString() + " salt " +
                          secrets[1].toStdString() + " sign " + secrets[2].toStdString() +
                          R"(","data":[)" + entry + "," + entry + "]}");
        static QStringList messages;
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { messages << line; });
        QTemporaryFile out;
        QVERIFY(out.open());
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(out.handle(), STDOUT_FILENO);

        c = startController();
        // Waits for this controller's print itself: a reply counted by path could be one that an
        // earlier test's controller asked for. Standard output is given back before any check can
        // end the test.
        auto printedSoFar = [&] {
            std::fflush(stdout);
            out.seek(0);
            return QString::fromUtf8(out.readAll());
        };
        bool answered = false;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                printedSoFar().contains(QStringLiteral("\"msg\":\"Authorization: ")), 10000);
            answered = true;
        }();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(answered);
        const QString printed = printedSoFar();
        const QString logged = messages.join(QLatin1Char('\n'));
        QVERIFY2(
            printed.contains(R"("msg":"Authorization: *** salt *** sign ***","data":[{"v_code")"),
            qPrintable(printed));
        QVERIFY2(logged.contains(R"("msg":"Authorization: *** salt *** sign ***")"),
                 qPrintable(logged));
        for (const QString& secret : secrets) {
            QVERIFY2(!printed.contains(secret), qPrintable(secret));
            QVERIFY2(!logged.contains(secret), qPrintable(secret));
        }
    }

    void scrollToTopEventAnimatesTheList() {
        c = startController();
        AttachedList list(*c);
        list.view->jumpTo(1500);
        EventBusUtils::_getInstance().bus.fire(HomeScrollToTopEvent{});
        QTRY_COMPARE_WITH_TIMEOUT(list.view->offset(), 0.0, 3000);
        c->onClose();
        list.view->jumpTo(1500);
        EventBusUtils::_getInstance().bus.fire(HomeScrollToTopEvent{});
        // The event is delivered on the next turns; nobody listens, so nothing starts.
        drain();
        QVERIFY(!list.view->isAnimating());
        QCOMPARE(list.view->offset(), 1500.0);
    }

    void unlistedMethodsAreNotImplemented() {
        c = startController();
        for (const QString& channel :
             {CommonHomeScreenController::kJumpChannel, CommonHomeScreenController::kSignChannel}) {
            const auto result = fixture::run(engine::simulateIncomingCall(channel, "noSuchMethod"));
            QVERIFY(result.isNotImplemented());
        }
        // The sign channel does not take the jump channel's methods.
        QVERIFY(fixture::run(engine::simulateIncomingCall(CommonHomeScreenController::kSignChannel,
                                                          "goToVipPage"))
                    .isNotImplemented());
    }

    void goToVipPageOpensTheVipRoute() {
        c = startController();
        const auto result = fixture::run(
            engine::simulateIncomingCall(CommonHomeScreenController::kJumpChannel, "goToVipPage"));
        QVERIFY(result.isSuccess());
        QCOMPARE(window.nav.current()->name(), QString("/vip-center"));
    }

    void guideLanguage() {
        c = startController();
        GlobalStorage storage;
        storage.setLang("zh");
        kit::Translations::instance().setLocale("zh", "CN");
        window.nav.push("/history");
        kit::Time::setManual(true);
        // An argument equal to the stored language changes nothing.
        auto same = fixture::run(c->_platformCallHandler({"playerGuideActivityFinished", "zh"}));
        QVERIFY(same.isSuccess());
        QCOMPARE(same.value.toString(), QString());
        kit::Time::advance(1000);
        drain();
        QCOMPARE(window.nav.stack().size(), qsizetype(2));

        auto bad = fixture::run(c->_platformCallHandler({"playerGuideActivityFinished", 1}));
        QVERIFY(bad.isError());

        auto one = fixture::run(c->_platformCallHandler({"playerGuideActivityFinished", "1"}));
        QVERIFY(one.isSuccess());
        // The language step runs 300 ms after the reply.
        kit::Time::advance(299);
        QCOMPARE(window.nav.stack().size(), qsizetype(2));
        kit::Time::advance(1);
        drain();
        QCOMPARE(window.nav.stack().size(), qsizetype(1));
        QCOMPARE(window.nav.current()->name(), QString("/"));
        QCOMPARE(kit::Translations::instance().locale(), QString("ug_CN"));
        // The stored value is the language code the next start reads.
        QCOMPARE(storage.lang(), QString("ug"));
    }

    void playerProgressIsRecorded() {
        c = startController();
        // Kept for the run: the history's writes are not awaited, and the database must outlive
        // them.
        static auto* db =
            new std::shared_ptr<AppDb>(std::make_shared<AppDb>(dir.filePath("history.sqlite")));
        kit::put(*db);
        QCoro::waitFor(saveVideo(QDateTime::currentDateTime(), QString("http://x/12.jpg"),
                                 QString("T"), "tv", 12));

        auto call = [&](QVariantMap args) {
            return fixture::run(c->_platformCallHandler({"onUpdateVideoPlayerProgress", args}));
        };
        // The writes are not awaited by their callers: the reads wait for the row to show them.
        auto recorded = [](std::optional<int64_t> index, std::optional<int64_t> duration) {
            auto row = fixture::run(getVideoInfo(12));
            return row && row->lastIndex == index && row->duration == duration;
        };
        QVERIFY(call({{"vid", 12}, {"index", 3}, {"duration", 840}}).isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(recorded(3, 840), 10000);
        QVERIFY(call({{"vid", 12}, {"index", 4}, {"duration", 0}}).isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(recorded(4, 840), 10000);
        // A missing or non-integer entry fails the call.
        QVERIFY(call({{"vid", 12}, {"index", 3}}).isError());
        QVERIFY(call({{"vid", "12"}, {"index", 3}, {"duration", 1}}).isError());
    }

    void playCountAndSignature() {
        c = startController();
        kit::put(std::make_shared<PlayerProvider>());
        for (const QString& channel :
             {CommonHomeScreenController::kJumpChannel, CommonHomeScreenController::kSignChannel}) {
            const int before = svc->viewCount(1001);
            auto count =
                fixture::run(engine::simulateIncomingCall(channel, "sendPlayCount", "1001"));
            QVERIFY(count.isSuccess());
            QCOMPARE(count.value.toString(), QString("success"));
            QCOMPARE(svc->viewCount(1001), before + 1);
            QVERIFY(
                fixture::run(engine::simulateIncomingCall(channel, "sendPlayCount", 12)).isError());
            auto sign = fixture::run(engine::simulateIncomingCall(channel, "getSign"));
            QVERIFY(sign.isSuccess());
            QVERIFY(sign.value.toString().size() >= 5);
        }
    }
};

QTEST_MAIN(HomeControllerTest)
#include "test_home_controller.moc"
