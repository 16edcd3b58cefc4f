// The fault table of the browsing pages: category, hot list, search, star list and page, album
// list and page, each favourite included.

#include "fault_table.h"

#include "screens/all_category/all_category_screen.h"
#include "screens/hot/hot_screen.h"
#include "screens/search/search_screen.h"
#include "screens/stars/star_list_screen.h"
#include "screens/stars/star_show_screen.h"
#include "screens/video_album/video_album_list.h"
#include "screens/video_album/video_album_show.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/nav_utils.h"

using faults::Branch;
using faults::Fault;
using faults::Row;

namespace {

// Shared by the category, album list and album page rows; the query each one appends tells them
// apart.
const std::string kMovieList = "/app_tv_v1/Video/video_movie_list";
// Shared by both favourite rows, which differ in the page opened and in the id they ask the
// service about.
const std::string kCollect = "/app_tv_v1/video/video_collection_add";

using faults::page;

// Keeps a missing page apart from an empty one: no page gives "-", a page without entries gives
// "0". The count is evaluated before the call, so callers must guard the null page themselves with
// `p ? ... : 0`.
QString sizeOr(bool there, size_t n) {
    return there ? QString::number(n) : QStringLiteral("-");
}

// The favourite of the star and album pages: a failed request ends in the error dialog, a
// missing login in the login-required dialog, an unreadable reply in nothing.
Branch favouriteBranch(Fault f) {
    switch (f) {
        case Fault::Code2:
            return Branch::Login;
        case Fault::Malformed:
            return Branch::Nothing;
        // Covers every other fault, including any value added to Fault later.
        default:
            return Branch::Error;
    }
}

// The type of the widget decides, so the error and login dialogs do not count as a favourite being
// accepted.
bool successShown() {
    return faults::App::dialogOf(
        [](QWidget* w) { return dynamic_cast<SuccessNoticeView*>(w) != nullptr; });
}

}  // namespace

// The rows come in two kinds. For most pages opening the page is the request, so the preparation
// is empty and the sending navigates. For the search and the two favourites the page is opened and
// loaded first, and a key press then sends the request under test. Pages are looked up anew in
// each lambda, since none is open while the table is built.
class FaultsBrowseTest : public faults::TableTest {
    Q_OBJECT

    void frames() {
        app->frame();
        app->frame();
    }

    void buildRows() {
        // Copied as a plain pointer into the lambdas, which must therefore not outlive `app`.
        faults::App* a = app.get();
        // Returns a lambda and navigates only when that is called, so `push("/hot")` in a row
        // opens nothing while the table is built. The name is kept as a bare pointer, so pass a
        // string literal or something else that outlives the rows.
        const auto push = [a](const char* name, kit::Params params = {}) {
            return [a, name, params] {
                a->navigator().push(QString::fromLatin1(name), params);
                a->frame();
                a->frame();
            };
        };
        // The preparation for rows whose request is sent by opening the page.
        const auto nothing = [] {};

        rows.push_back(Row{QStringLiteral("category: getAllList (open the category page)"),
                           kMovieList + "?limit=24", nothing,
                           [a] {
                               // Written out instead of using `push`, which draws frames but does
                               // not move the clock, so the delayed first load would not be
                               // reached.
                               a->navigator().push(QStringLiteral("/all-category"));
                               a->frame();
                               a->advance(
                                   200);  // the first load starts 200 ms after the page opened
                           },
                           [](Fault) { return Branch::Nothing; },
                           [] {
                               auto* p = page<AllCategoryScreen>();
                               return sizeOr(p, p ? p->controller->data().data.list1.size() : 0);
                           },
                           QStringLiteral("0"),
                           [] {
                               auto* p = page<AllCategoryScreen>();
                               // The page exists before its list has arrived, so finding it is not
                               // enough; entries must be there too.
                               return p && !p->controller->data().data.list1.empty();
                           },
                           true});

        // The one page load in this table that reports failure: all faults but Malformed bring up
        // the error dialog, while the other pages stay silent.
        rows.push_back(
            Row{QStringLiteral("hot: getHotList (open the hot list)"), "/app_tv_v1/home/list_top",
                nothing, push("/hot"),
                [](Fault f) { return f == Fault::Malformed ? Branch::Nothing : Branch::Error; },
                [] {
                    auto* p = page<HotScreen>();
                    return sizeOr(p, p ? p->controller()->data().data.moreInfo.size() : 0);
                },
                QStringLiteral("0"),
                [] {
                    auto* p = page<HotScreen>();
                    return p && !p->controller()->data().data.moreInfo.empty();
                },
                true});

        rows.push_back(
            Row{QStringLiteral("search: getSearch (Enter on the keyboard's first key)"),
                "/app_tv_v1/Video/video_search?search=ئا",
                [a, push] {
                    // The second pair of parentheses runs the lambda that `push` returned; without
                    // them the page would not open.
                    push("/search")();
                    // The page fills itself with results on opening. Waiting for them keeps that
                    // first load from mixing with the request that the key press sends.
                    support::waitFor([] {
                        auto* p = page<SearchScreen>();
                        return p && !p->controller()->results().data.list.empty();
                    });
                },
                [a] { a->key(Qt::Key_Return); }, [](Fault) { return Branch::Nothing; },
                [] {
                    auto* p = page<SearchScreen>();
                    return sizeOr(p, p ? p->controller()->results().data.list.size() : 0);
                },
                std::nullopt,
                [] {
                    // The typed query's answer clears `loading`.
                    auto* p = page<SearchScreen>();
                    // Before the key press the query is empty and the first results are in, so
                    // `loading` alone could pass too early. The non-empty query proves that the
                    // key was taken.
                    return p && !p->controller()->query().isEmpty() && !p->controller()->loading;
                }});

        rows.push_back(Row{QStringLiteral("star list: getStarList (open the star list)"),
                           "/app_tv_v1/home/star_list", nothing, push("/star-list"),
                           [](Fault) { return Branch::Nothing; },
                           [] {
                               auto* p = page<StarListScreen>();
                               return sizeOr(p,
                                             p ? p->controller()->data().data.moreInfo.size() : 0);
                           },
                           QStringLiteral("0"),
                           [] {
                               auto* p = page<StarListScreen>();
                               return p && !p->controller()->data().data.moreInfo.empty();
                           },
                           true});

        // Opens through the helper that Enter on a star uses. The id has to stay the same as the
        // one given to `isFavourite()` in the favourite row, or that row would watch another star.
        const auto openStar = [a] {
            openStarShowPage(5001);
            a->frame();
            a->frame();
        };
        rows.push_back(Row{
            QStringLiteral("star page: getStarShow (Enter on a star: openStarShowPage)"),
            "/app_tv_v1/home/star_show", nothing, openStar, [](Fault) { return Branch::Nothing; },
            [] {
                auto* p = page<StarShowScreen>();
                return sizeOr(p, p ? p->controller()->data().data.movie.size() : 0);
            },
            QStringLiteral("0"),
            [] {
                auto* p = page<StarShowScreen>();
                // Success rests on `loaded()` and not on the movie count, so a star without movies
                // would pass as well.
                return p && p->controller()->loaded();
            },
            true});

        rows.push_back(
            Row{QStringLiteral("star page: collectVideo (Enter on the favourite)"), kCollect,
                [a, openStar] {
                    // Logged in before the page opens, so that a login-required dialog can only
                    // come from the fault and not from a login that was missing all along.
                    a->login();
                    openStar();
                    // The favourite is pressed only once the star has loaded; the sending lambda
                    // also dereferences the page unchecked and relies on this wait.
                    support::waitFor([] {
                        auto* p = page<StarShowScreen>();
                        return p && p->controller()->loaded();
                    });
                },
                [a] {
                    // The key goes to whatever has the focus, so the focus is moved and left to
                    // settle before Enter is sent.
                    page<StarShowScreen>()->favouriteNode()->requestFocus();
                    a->settle();
                    a->key(Qt::Key_Return);
                },
                favouriteBranch, [a] { return QString::number(a->svc->isFavourite(5001)); },
                std::nullopt, successShown});

        rows.push_back(Row{QStringLiteral("album list: getAlbum (open the album list)"),
                           kMovieList + "?type=8", nothing, push("/album-list"),
                           [](Fault) { return Branch::Nothing; },
                           [] {
                               auto* p = page<VideoAlbumList>();
                               return sizeOr(p, p ? p->controller()->data().data.list1.size() : 0);
                           },
                           QStringLiteral("0"),
                           [] {
                               auto* p = page<VideoAlbumList>();
                               return p && !p->controller()->data().data.list1.empty();
                           },
                           true});

        // The id 8001 is asked about again in the album's favourite row, so change both together.
        const auto openAlbum = [a] {
            openToplamShowPage(8001);
            a->frame();
            a->frame();
        };
        rows.push_back(Row{
            QStringLiteral("album page: getAlbumDetail (Enter on an album: openToplamShowPage)"),
            kMovieList + "?type=80", nothing, openAlbum, [](Fault) { return Branch::Nothing; },
            [] {
                auto* p = page<VideoAlbumShow>();
                return sizeOr(p, p ? p->controller()->data().data.list1.size() : 0);
            },
            QStringLiteral("0"),
            [] {
                auto* p = page<VideoAlbumShow>();
                // `hasAlbum()` and not the length of `list1` decides, so an album with no entries
                // still counts as loaded.
                return p && p->controller()->hasAlbum();
            },
            true});

        rows.push_back(
            Row{QStringLiteral("album page: collectVideo (Enter on the favourite)"), kCollect,
                [a, openAlbum] {
                    a->login();
                    openAlbum();
                    // Same order as for the star: log in, open, wait for the album, and only then
                    // press, so the page's own load is over when the favourite request goes out.
                    support::waitFor([] {
                        auto* p = page<VideoAlbumShow>();
                        return p && p->controller()->hasAlbum();
                    });
                },
                [a] {
                    page<VideoAlbumShow>()->favouriteNode()->requestFocus();
                    a->settle();
                    a->key(Qt::Key_Return);
                },
                favouriteBranch, [a] { return QString::number(a->svc->isFavourite(8001)); },
                std::nullopt, successShown});
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<faults::App>(
            QStringList{"/", "/common-home", "/login", "/video-detail", "/vlc-player"});
        // Needs `app` in place, since `buildRows()` copies its pointer into the rows.
        buildRows();
    }
    void cleanupTestCase() {
        // Cleared before the App is destroyed, so no lambda is left holding a pointer to it.
        rows.clear();
        app.reset();
    }
};

QTEST_MAIN(FaultsBrowseTest)
#include "test_faults_browse.moc"
