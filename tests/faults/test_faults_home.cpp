// The fault table of the home page: the tab list and a tab's feed (the home-feed client, which
// has no time-out; each ask for the tab list has a limit of its own), the start-up update and
// guide checks, the user name of the top bar and the native player's two calls on the home
// page's channels.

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

class FaultsHomeTest : public faults::TableTest {
    Q_OBJECT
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
        faults::App* a = app.get();
        // A new home page in its place, as a language switch makes one: the old one closes.
        for (Row& r : rows)
            r.close = [a] {
                a->navigator().clearAndPush(QStringLiteral("/"));
                a->frame();
            };
    }

    void buildTable() {
        faults::App* a = app.get();
        // The home page at the stack's root, built anew: its start-up sends the row's request.
        const auto rebuild = [a, this](std::string path) {
            return [a, this, path] {
                answeredAtSend[path] = a->replies(path);
                a->navigator().clearAndPush(QStringLiteral("/"));
                a->frame();
                a->frame();
            };
        };
        // The home page's own start-up (tab list, feed, user name, the two checks 3 s in) done
        // and answered, so the requests that follow are the row's.
        const auto quiet = [a] {
            support::waitFor([] { return feedType() == QLatin1String("recommend"); });
            a->advance(CommonHomeScreenController::kUpdateDelayMs + 1);
            a->quiet();
        };

        Row tabList{QStringLiteral("home: getTopCategory (opening the home page)"),
                    "/app_tv_v1/home/Home_cat_type",
                    quiet,
                    rebuild("/app_tv_v1/home/Home_cat_type"),
                    feedBranch,
                    [] { return QStringLiteral("0"); },  // the loading indicator stays
                    QStringLiteral("0"),
                    [] { return tabs() != QLatin1String("0") && tabs() != QLatin1String("-"); }};
        tabList.state = tabs;
        // Unlike the feeds, an ask for the tab list gives a late reply up after 30 s, says so
        // and asks again.
        tabList.expect = [](Fault f) { return f == Fault::Late ? Branch::Print : feedBranch(f); };
        rows.push_back(tabList);

        Row feed{
            QStringLiteral(
                "home: getOpera feed (choosing the tv tab: bigTitleSelected, as its focus does)"),
            "/app_tv_v1/home/Tv_home",
            quiet,
            [a] {
                // Via the first tab: a tab chosen again is only asked for once it was left.
                for (const char* tab : {"recommend", "tv"}) {
                    homeController()->bigTitleSelected(QString::fromLatin1(tab));
                    a->settle();
                }
            },
            feedBranch,
            feedType,
            std::nullopt,
            [] { return feedType() == QLatin1String("tv"); }};
        feed.noTimeout = true;
        // The feed cache keeps every 200 reply, an unreadable one or `code` 2 as well, for 300 s:
        // only then does the next choice of the tab ask again.
        // The page that replaced a closed one starts its own tab list and first feed, which would
        // choose the first tab again over the retry's: they must be done first.
        feed.beforeRetry = [a, quiet] {
            a->advance(300'001);
            quiet();
        };
        feed.open = [a, quiet] {
            a->advance(300'001);
            quiet();
        };
        rows.push_back(feed);

        const std::string update = "/app_tv_v1/home/App_winmac_update";
        rows.push_back(
            Row{QStringLiteral("home: updateMacWindowsApp (the start-up update check, 3 s in)"),
                update, quiet,
                [a, rebuild, update] {
                    rebuild(update)();
                    a->advance(CommonHomeScreenController::kUpdateDelayMs);
                },
                [](Fault) { return Branch::Nothing; }, [] { return QString(); }, std::nullopt,
                answeredQuietly(update)});

        const std::string guide = "/app_tv_v1/Home/App_player_ceshi";
        Row guideRow{
            QStringLiteral("home: getPlayerGuideVideoUrl (the start-up guide check, 3 s in)"),
            guide,
            quiet,
            [a, rebuild, guide] {
                rebuild(guide)();
                a->advance(CommonHomeScreenController::kGuideDelayMs);
            },
            feedBranch,
            [] { return QString(); },
            std::nullopt,
            answeredQuietly(guide)};
        guideRow.noTimeout = true;
        rows.push_back(guideRow);

        const std::string info = "/app_tv_v1/user/info";
        rows.push_back(
            Row{QStringLiteral(
                    "home top bar: getInfo by GetUserName (opening the home page, logged in)"),
                info,
                [a, quiet] {
                    quiet();
                    a->login();
                    fixture::setSetting("isLogin", true);
                    services::SettingsStore::instance().remove(QStringLiteral("nickName"));
                },
                rebuild(info), [](Fault) { return Branch::Print; },
                // The user button says "مىنىڭ"; the nickname stays unstored.
                [] { return fixture::setting("nickName").value_or(QStringLiteral("none")); },
                std::nullopt, [] { return fixture::setting("nickName").has_value(); }});

        const std::string sign = "/app_tv_v1/video/player_sign_status";
        Row signRow{QStringLiteral("home channel: getVideoSign (the native player's getSign)"),
                    sign,
                    [quiet] {
                        quiet();
                        services::SettingsStore::instance().remove(QStringLiteral("sign"));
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
            quiet,
            [a, this, views] {
                answeredAtSend[views] = a->replies(views);
                engine::simulateIncomingCall(CommonHomeScreenController::kJumpChannel,
                                             QStringLiteral("sendPlayCount"),
                                             QStringLiteral("1001"), {});
                a->settle();
            },
            [](Fault) { return Branch::Print; },
            [] { return QString(); },
            std::nullopt,
            answeredQuietly(views)};
        // The report goes on when the page that asked has gone.
        playCount.keptAlive = [a, this, views] {
            return a->replies(views) > answeredAtSend[views];
        };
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
};

QTEST_MAIN(FaultsHomeTest)
#include "test_faults_home.moc"
