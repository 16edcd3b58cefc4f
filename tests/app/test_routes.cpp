/*
 * Exercises the program's route table through the real navigator, checking which page each path
 * builds and which entries the observer lists after pushes and removals. Before each case the
 * registry is emptied, the navigator gets a host widget, the table and a new observer, and starts
 * at "/", so a case begins with one entry. The cases push paths with parameters, then read the
 * route's content, the observer or the registry. The navigator is one instance shared by the
 * cases, so cleanup has to detach what a case attached before freeing it.
 */
#include "db/app_db.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/collect_provider.h"
#include "providers/star_provider.h"
#include "routes.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "screens/placeholder_page.h"
#include "screens/stars/star_show_screen.h"
#include "screens/stars/star_show_screen_controller.h"
#include "screens/video_album/video_album_show_controller.h"

#include "kit/navigator.h"
#include "kit/registry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Lists the entries from the bottom up. A null entry reads "<gone>" and is not dereferenced. The
// name carries the query, as in "/video-detail?id=2&tag=2", so two entries of one path can be told
// apart.
QStringList names(const MyNavigatorObserver& o) {
    QStringList out;
    for (const auto& r : o.routes()) out << (r ? r->name() : "<gone>");
    return out;
}
// Gives both kinds of page as text: a placeholder by its className(), other pages by their
// meta-object's class. The route is dereferenced unchecked, so it must not be null.
QString pageOf(kit::Route* r) {
    auto* p = qobject_cast<PlaceholderPage*>(r->content());
    return p ? p->className() : r->content()->metaObject()->className();
}
}  // namespace

class RoutesTest : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    kit::Navigator* nav = nullptr;
    // The navigator is handed only the raw pointer, so the observer must be removed there before
    // it is reset.
    std::unique_ptr<MyNavigatorObserver> observer;

  private slots:
    void init() {
        // Drops what the previous case registered, so an isRegistered() check can't pass on a
        // leftover.
        kit::Registry::instance().reset();
        // What start-up registers for the category page.
        kit::put(std::make_shared<AllCategoryProvider>());
        kit::put(std::make_shared<AllCategoryScreenController>());
        host = new QWidget;
        host->resize(960, 540);
        nav = &kit::Navigator::instance();
        nav->setHost(host);
        nav->setRoutes(buildRoutes());
        observer = std::make_unique<MyNavigatorObserver>(nav);
        // Added before start(), so that the first "/" is also the observer's first entry.
        nav->addObserver(observer.get());
        nav->start("/");
    }
    void cleanup() {
        // Leaves the pages of the case while their host and the observer are both still alive.
        nav->clearAndPush("/");
        nav->removeObserver(observer.get());
        observer.reset();
        delete host;
        // Objects released with deleteLater() wait for an event loop; sending their delete events
        // here frees them before the next case begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order decides which route a name's paths find (the last that matches), so the whole
    // table is pinned by name; the star page alone binds registrations of its own.
    void tableOrderAndHome() {
        QStringList order, bound;
        for (const kit::RouteDef& r : buildRoutes()) {
            order << r.name;
            if (r.binding) bound << r.name;
        }
        const QStringList table = {"/",
                                   "/MyTestFocus",
                                   "/vlc-player",
                                   "/common-home",
                                   "/video-detail",
                                   "/test2",
                                   "/test1",
                                   "/device-info",
                                   "/focus-test",
                                   "/history",
                                   "/search",
                                   "/vip-center",
                                   "/user-center",
                                   "/collect",
                                   "/login",
                                   "/album-list",
                                   "/album-show",
                                   "/star-list",
                                   "/all-category",
                                   "/user-help",
                                   "/user-help-detail",
                                   "/star-show",
                                   "/hot"};
        QCOMPARE(order, table);
        QCOMPARE(bound, QStringList{"/star-show"});
        QCOMPARE(pageOf(nav->current()), pageOf(nav->push("/common-home")));
        // A name without its leading slash still finds "/all-category".
        QCOMPARE(pageOf(nav->push("all-category")), QString("AllCategoryScreen"));
        // With that page already on top, the same push gives null and no second page.
        QVERIFY(!nav->push("all-category"));
    }

    void personalListsAndDeviceInformationBuildTheirPages() {
        const QStringList pages = {"/device-info", "/history", "/collect", "/vip-center",
                                   "/user-help"};
        // Matched to pages by index, for example "/vip-center" at 3 with "VipBuyScreen", so both
        // lists need the same length and order.
        const QStringList classes = {"DeviceInfoScreen", "HistoryVideoList", "CollectVideoList",
                                     "VipBuyScreen", "UserHelpScreen"};
        QTemporaryDir dir;
        // Registered before the first page is built, on a file in a temporary folder, so the
        // user's own database is not involved.
        kit::put(std::make_shared<AppDb>(dir.filePath("db.sqlite")));
        for (int i = 0; i < pages.size(); ++i) {
            nav->clearAndPush("/");
            QCOMPARE(pageOf(nav->push(pages[i])), classes[i]);
        }
    }

    void detailOverDetailKeepsTwo() {
        // Removes older detail pages before pushing, but the top one is spared. open(1) gives "/",
        // 1; open(2) finds 1 on top and keeps it, giving "/", 1, 2; open(3) removes 1 from under
        // 2, giving "/", 2, 3.
        auto open = [&](int id) {
            observer->removeByName("/video-detail");
            nav->push("/video-detail", {{"id", QString::number(id)}, {"tag", QString::number(id)}});
        };
        open(1);
        open(2);
        open(3);
        QCOMPARE(names(*observer),
                 (QStringList{"/", "/video-detail?id=2&tag=2", "/video-detail?id=3&tag=3"}));
    }

    void removeByNameNeverTakesTheTop() {
        nav->push("/video-detail", {{"id", "1"}, {"tag", "1"}});
        // The bare path matches an entry whose name has a query, yet the entry stays because it is
        // on top.
        observer->removeByName("/video-detail");
        QCOMPARE(names(*observer).size(), 2);
        observer->removeByName("/nothing");
        QCOMPARE(names(*observer).size(), 2);
    }

    void clearAndPushLeavesOneEntry() {
        nav->push("/hot");
        nav->push("/search");
        nav->clearAndPush("/");
        QCOMPARE(names(*observer), QStringList{"/"});
    }

    void starAndAlbumRoutesBuildTheirPages() {
        QCOMPARE(pageOf(nav->push("/star-list")), QString("StarListScreen"));
        QCOMPARE(pageOf(nav->push("/album-list")), QString("VideoAlbumList"));
        QCOMPARE(pageOf(nav->push("/album-show", {{"id", "8001"}})), QString("VideoAlbumShow"));
        // The route has no binding and init() didn't register this controller, so it was
        // registered while the page was built, with the id passed as text.
        QCOMPARE(kit::find<VideoAlbumShowController>()->id, QString("8001"));
    }

    void starShowBindingRegistersUnderTag() {
        kit::Route* route = nav->push("/star-show", {{"id", "42"}, {"tag", "42"}});
        // The controller is kept under the route's tag, while the two providers below are found
        // without one.
        QVERIFY(kit::isRegistered<StarShowScreenController>("42"));
        QVERIFY(kit::isRegistered<StarProvider>());
        QVERIFY(kit::isRegistered<CollectProvider>());
        auto* page = qobject_cast<StarShowScreen*>(route->content());
        QVERIFY(page);
        QCOMPARE(page->tag(), QString("42"));
        QCOMPARE(page->controller(), kit::find<StarShowScreenController>("42"));
        QCOMPARE(page->controller()->id, QString("42"));
        // Going back takes the tagged controller out of the registry before the call returns, with
        // no event loop needed. The route and page pointers above must not be used after this.
        nav->back();
        QVERIFY(!kit::isRegistered<StarShowScreenController>("42"));
    }
};

QTEST_MAIN(RoutesTest)
#include "test_routes.moc"
