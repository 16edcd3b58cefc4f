// The browsing pages from the home page's buttons: the category page with a filter, the hot
// list, the star list, an album, and the search keyboard typing its way to a star page.

#include "journey.h"

#include <QTest>

namespace {
// Below the window's title strip: where a page's focus look is awaited when it may be anywhere.
const QRect kPage(0, 40, 1280, 680);
}  // namespace

class BrowseJourney : public QObject {
    Q_OBJECT

  private slots:
    void categoryHotStarsAlbumsAndSearch() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const QString list = QStringLiteral("/app_tv_v1/Video/video_movie_list");
        const QString search = QStringLiteral("/app_tv_v1/Video/video_search");
        // The buttons row under the banners, first button rightmost: albums, stars, hot list,
        // categories.
        const std::vector<Step> steps{
            {"start",
             {},
             {Await::route("/"), Await::reply("/app_tv_v1/home/Home"),
              Await::request("/images/banner/1001.jpg")},
             "browse-home"},
            {"the category page",
             {"Down", "Down", "Left", "Left", "Left", "Return"},
             // The filter rows and the cards are built on the frame after the reply, the cards
             // asking for their posters: the keys below need them.
             {Await::route("all-category"), Await::request(list, {{"page", "1"}}),
              Await::reply(list), Await::request("/images/poster/*")}},
            // The page gives its first card the focus after the frame that shows it.
            {"the first card", {}, {}, "category-first"},
            // Up to the order row, and that row's last entry.
            {"a filter",
             {"Up", "Left", "Return"},
             {Await::request(list, {{"order", "3"}}), Await::reply(list)},
             "category"},
            {"home from the category page",
             {"Escape"},
             {Await::popped("all-category")},
             "browse-back"},
            {"the hot list",
             {"Right", "Return"},
             {Await::route("/hot"), Await::request("/app_tv_v1/home/list_top"),
              Await::reply("/app_tv_v1/home/list_top"), Await::request("/images/poster/*")}},
            // The page gives its first card the focus after the frame that shows it.
            {"a hot card", {}, {}, "hot"},
            {"home from the hot list", {"Escape"}, {Await::popped("/hot")}, "browse-back"},
            {"the star list",
             {"Right", "Return"},
             {Await::route("/star-list"), Await::reply("/app_tv_v1/home/star_list"),
              Await::request("/images/star/*")}},
            // The page gives its first card the focus after the frame that shows it; Down goes
            // on from there.
            {"the first star card", {}, {}, {}, true, kPage},
            {"a star card", {"Down"}, {}, "star-list"},
            {"home from the star list", {"Escape"}, {Await::popped("/star-list")}, "browse-back"},
            {"the album list",
             {"Right", "Return"},
             // The cards asking for their pictures: before them, Down finds only the back button.
             {Await::route("/album-list"), Await::reply(list), Await::request("/images/album/*")}},
            {"the first album", {}, {}, {}, true, kPage},
            {"an album",
             {"Down", "Return"},
             {Await::route("/album-show?id="), Await::reply(list),
              Await::request("/images/poster/*")}},
            {"the album's first title", {}, {}, {}, true, kPage},
            {"an album's title", {"Down"}, {}, "album"},
            {"home from the album",
             {"Escape", "Escape"},
             {Await::popped("/album-show"), Await::popped("/album-list")},
             "browse-back"},
            // Up to the first tab, then the top bar's button above it and its neighbour.
            {"the search page",
             {"Up", "Up", "Up", "Left", "Return"},
             {Await::route("/search"), Await::reply(search)},
             "search-empty",
             // The keyboard's first key takes the focus once the page has settled; the keys
             // below would be lost before.
             true,
             QRect(1190, 120, 62, 80)},
            // The full keyboard's first keys: its first letter, then the third.
            {"type two letters",
             {"Return", "Left", "Left", "Return"},
             {Await::request(search, {{"search", "ئا"}}),
              Await::request(search, {{"search", "ئاب"}}), Await::reply(search),
              Await::request("/images/star/5001.jpg")}},
            // The keyboard's mode button is gold of its own: the look must be on a result.
            {"the first result",
             {"Left", "Left", "Left", "Left"},
             {},
             "search",
             true,
             QRect(0, 80, 880, 640)},
            {"its star page",
             {"Return"},
             {Await::route("/star-show?id=5001"),
              Await::request("/app_tv_v1/home/star_show", {{"id", "5001"}}),
              Await::reply("/app_tv_v1/home/star_show"), Await::request("/images/poster/*")}},
            {"the star's first title", {}, {}, {}, true, kPage},
            {"a star's title", {"Down"}, {}, "star"},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
    }
};

QTEST_MAIN(BrowseJourney)
#include "test_journey_browse.moc"
