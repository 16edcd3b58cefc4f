// The fault table of the home page: the tab list and a tab's feed (the home-feed client, which
// has no time-out), the start-up update and guide checks, the user name of the top bar and the
// native player's two calls on the home page's channels.

#include "fault_table.h"

#include "engine/method_channel.h"
#include "screens/tabbars_screen/common_home_screen.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "toolbars/home_app_bar.h"

using faults::Branch;
using faults::Fault;
using faults::Row;

namespace {

// The newest home page (the one the row pushed over the stack's first).
std::shared_ptr<CommonHomeScreenController> homeController() {
    auto* p = faults::page<CommonHomeScreen>();
    return p ? p->controller() : nullptr;
}
QString tabs() {
    auto c = homeController();
    return c ? QString::number(c->topTitle().data.navbar.size()) : QStringLiteral("-");
}
QString feedType() {
    auto c = homeController();
    return c && c->feed ? feedTypeOf(*c->feed) : QStringLiteral("none");
}

// The home-feed client answers a failure with an exception, which its caller prints.
Branch feedBranch(Fault f) {
    return f == Fault::Late ? Branch::Shown : Branch::Print;
}

}  // namespace

class FaultsHomeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<faults::App> app;
    std::vector<Row> rows;
    std::map<std::string, int> answeredAtSend;

    // The request's answer has come since send() and left no dialog.
    std::function<bool()> answeredQuietly(const std::string& path) {
        faults::App* a = app.get();
        return [a, this, path] {
            return a->replies(path) > answeredAtSend[path] && faults::App::dialogCount() == 0;
        };
    }

    void buildRows() {
        buildTable();
        for (Row& r : rows) r.doubleBack = true;
    }

    void buildTable() {
        faults::App* a = app.get();
        const auto pushHome = [a, this](std::string path) {
            return [a, this, path] {
                answeredAtSend[path] = a->replies(path);
                a->navigator().push(QStringLiteral("/common-home"));
                a->frame();
                a->frame();
            };
        };
        const auto openHome = [a] {
            a->navigator().push(QStringLiteral("/common-home"));
            a->frame();
            browse::waitFor([] { return feedType() == QLatin1String("recommend"); });
            a->advance(CommonHomeScreenController::kUpdateDelayMs + 1);
            a->quiet();
        };
        // The feed cache keeps a reply for 300 s: past that the next ask goes out.
        const auto staleCache = [a] { a->advance(300'001); };
        // The first home page's own start-up (tab list, feed, user name, the two checks 3 s in)
        // done and answered, so the requests that follow are the row's.
        const auto quietRoot = [a] {
            browse::waitFor([] { return feedType() == QLatin1String("recommend"); });
            a->advance(CommonHomeScreenController::kUpdateDelayMs + 1);
            a->quiet();
        };

        Row tabList{QStringLiteral("home: getTopCategory (opening the home page)"),
                    "/app_tv_v1/home/Home_cat_type",
                    quietRoot,
                    pushHome("/app_tv_v1/home/Home_cat_type"),
                    feedBranch,
                    tabs,
                    QStringLiteral("0"),  // the loading indicator stays
                    [] { return tabs() != QLatin1String("0") && tabs() != QLatin1String("-"); },
                    true};
        tabList.noTimeout = true;
        rows.push_back(tabList);

        Row feed{QStringLiteral("home: getOpera feed (arrow onto the tv tab)"),
                 "/app_tv_v1/home/Tv_home",
                 [quietRoot, openHome, staleCache] {
                     quietRoot();
                     openHome();
                     staleCache();
                 },
                 [a] {
                     homeController()->getTopButtonFocus(QStringLiteral("tv"), 0)->requestFocus();
                     a->settle();
                 },
                 feedBranch,
                 feedType,
                 std::nullopt,
                 [] { return feedType() == QLatin1String("tv"); }};
        feed.noTimeout = true;
        rows.push_back(feed);

        const std::string update = "/app_tv_v1/home/App_winmac_update";
        rows.push_back(
            Row{QStringLiteral("home: updateMacWindowsApp (the start-up update check, 3 s in)"),
                update, quietRoot,
                [a, pushHome, update] {
                    pushHome(update)();
                    a->advance(CommonHomeScreenController::kUpdateDelayMs);
                },
                [](Fault) { return Branch::Nothing; }, tabs, std::nullopt, answeredQuietly(update),
                true});

        const std::string guide = "/app_tv_v1/Home/App_player_ceshi";
        Row guideRow{
            QStringLiteral("home: getPlayerGuideVideoUrl (the start-up guide check, 3 s in)"),
            guide,
            [quietRoot, staleCache] {
                quietRoot();
                staleCache();
            },
            [a, pushHome, guide] {
                pushHome(guide)();
                a->advance(CommonHomeScreenController::kGuideDelayMs);
            },
            feedBranch,
            tabs,
            std::nullopt,
            answeredQuietly(guide),
            true};
        guideRow.noTimeout = true;
        rows.push_back(guideRow);

        const std::string info = "/app_tv_v1/user/info";
        rows.push_back(
            Row{QStringLiteral(
                    "home top bar: getInfo by GetUserName (opening the home page, logged in)"),
                info,
                [a, quietRoot] {
                    quietRoot();
                    a->login();
                    fixture::setSetting("isLogin", true);
                    services::SettingsStore::instance().remove(QStringLiteral("nickName"));
                },
                pushHome(info),
                [](Fault) { return Branch::Print; },  // and the user button says "مىنىڭ"
                [] {
                    auto* bar = faults::page<HomeAppBar>();
                    return bar ? bar->state()->getUserName() : QStringLiteral("-");
                },
                kit::tr(QStringLiteral("مىنىڭ")),
                [] { return fixture::setting("nickName").has_value(); }, true});

        const std::string sign = "/app_tv_v1/video/player_sign_status";
        Row signRow{QStringLiteral("home channel: getVideoSign (the native player's getSign)"),
                    sign,
                    [quietRoot, openHome] {
                        quietRoot();
                        services::SettingsStore::instance().remove(QStringLiteral("sign"));
                        openHome();
                    },
                    [a, this, sign] {
                        answeredAtSend[sign] = a->replies(sign);
                        engine::simulateIncomingCall(CommonHomeScreenController::kSignChannel,
                                                     QStringLiteral("getSign"), {}, {});
                        a->settle();
                    },
                    [](Fault) { return Branch::Error; },
                    [] { return fixture::setting("sign").value_or(QStringLiteral("none")); },
                    std::nullopt,
                    [] { return fixture::setting("sign").value_or(QString()).size() > 3; }};
        // The signature's notices quote the reply itself.
        signRow.errorText = QString();
        rows.push_back(signRow);

        const std::string views = "/app_tv_v1/Video/video_views_update";
        Row playCount{
            QStringLiteral("home channel: videViewUpdate (the native player's sendPlayCount)"),
            views,
            [quietRoot, openHome] {
                quietRoot();
                openHome();
            },
            [a, this, views] {
                answeredAtSend[views] = a->replies(views);
                engine::simulateIncomingCall(CommonHomeScreenController::kJumpChannel,
                                             QStringLiteral("sendPlayCount"),
                                             QStringLiteral("1001"), {});
                a->settle();
            },
            [](Fault) { return Branch::Print; },
            tabs,
            std::nullopt,
            answeredQuietly(views)};
        // The report goes on when the page that asked has gone.
        playCount.keptAlive = [a, views] { return a->replies(views) > 0; };
        rows.push_back(playCount);
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<faults::App>(QStringList{"/video-detail", "/vlc-player", "/login",
                                                        "/user-center", "/search", "/hot"});
        buildRows();
    }
    void cleanupTestCase() {
        rows.clear();
        app.reset();
    }

    void table_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("fault");
        for (int r = 0; r < int(rows.size()); ++r)
            for (Fault f : faults::kFaults)
                QTest::newRow(QStringLiteral("%1 / %2")
                                  .arg(rows[r].name, QString::fromLatin1(faults::nameOf(f)))
                                  .toUtf8())
                    << r << int(f);
    }
    void table() {
        QFETCH(int, row);
        QFETCH(int, fault);
        app->run(rows[row], Fault(fault));
    }
};

QTEST_MAIN(FaultsHomeTest)
#include "test_faults_home.moc"
