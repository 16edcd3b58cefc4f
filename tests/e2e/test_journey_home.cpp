// Start, every home tab by the arrows, a card's detail page, the player and back home.

#include "journey.h"

#include <QTest>

class HomeJourney : public QObject {
    Q_OBJECT

  private slots:
    void tabsDetailPlayerAndBack() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const QString feeds = QStringLiteral("/app_tv_v1/home/");
        // The first tab sits rightmost: Left walks the bar, each tab asking for its feed.
        const std::vector<Step> steps{
            {"start",
             {},
             {Await::route("/"), Await::request(feeds + "Home"), Await::reply(feeds + "Home")},
             "home"},
            {"second tab",
             {"Left"},
             {Await::request(feeds + "Tv_home"), Await::reply(feeds + "Tv_home")}},
            {"third tab",
             {"Left"},
             {Await::request(feeds + "Movie_home"), Await::reply(feeds + "Movie_home")}},
            {"fourth tab",
             {"Left"},
             {Await::request(feeds + "karton_home"), Await::reply(feeds + "karton_home")}},
            {"fifth tab",
             {"Left"},
             {Await::request(feeds + "programma_home"), Await::reply(feeds + "programma_home")}},
            {"last tab",
             {"Left"},
             {Await::request(feeds + "Mv_home"), Await::reply(feeds + "Mv_home"),
              // The banners are fetched while the tab's placeholder holds; the rows are built
              // once their own cards' images (the music videos' wide pictures) are asked for.
              Await::request("/images/banner/1458.jpg"), Await::request("/images/wide/*")},
             "home-last-tab"},
            {"the tab's first card",
             {"Down", "Return"},
             {Await::route("/video-detail?id=1458"),
              Await::request("/app_tv_v1/Video/video_read_detail", {{"id", "1458"}}),
              // Asked for once the page has its title: the play button is ready.
              Await::request("/app_tv_v1/video/player_sign_status")},
             "detail"},
            {"play",
             {"Return"},
             {Await::route("/vlc-player")},
             {},
             false,
             {},
             0,
             [](Journey& j) { return j.pictureMoves(); }},
            {"back to the detail page", {"Escape"}, {Await::popped("/vlc-player")}},
            {"back home", {"Escape"}, {Await::popped("/video-detail")}, "home-again"},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
    }
};

QTEST_MAIN(HomeJourney)
#include "test_journey_home.moc"
