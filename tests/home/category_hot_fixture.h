/*
 * Sets up and takes down what a browsing page needs, and lets a test see which requests the page
 * caused. App::start() comes first: it starts the service, builds the window, fills in missing
 * registrations and lands on the blank "/" page. A test then opens a route, acts on it, and reads
 * what reached the service through requests() and query(). App::stop() leaves the pages before it
 * destroys the window. ReplyCounter watches the client's side instead, so a test can wait for a
 * reply that changes nothing on the page.
 */
#pragma once
// The browsing pages' tests: the local content service as the origin, the category controller
// registered as start-up registers it, the application's navigator in a window with the real
// category and hot pages and blank pages for the routes they open, and manual time.

#include "../dialogs/dialog_fixture.h"
#include "../providers/provider_fixture.h"

#include "animation_driver.h"

#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "screens/all_category/all_category_screen.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "screens/hot/hot_screen.h"

#include "kit/http_client.h"

#include <memory>

namespace category_hot {

inline constexpr const char* kCategoryPath = "/app_tv_v1/Video/video_movie_list";
inline constexpr const char* kHotPath = "/app_tv_v1/home/list_top";

struct App : support::Driver {
    fixture::Service svc;
    std::unique_ptr<fixture::DialogApp> app;
    std::shared_ptr<MyNavigatorObserver> observer;
    support::AnimationDriver* driver = nullptr;

    void start() {
        svc.start();
        driver = &support::animationDriver();
        app = std::make_unique<fixture::DialogApp>();
        window = app->root.get();
        // An instance that is already registered stays in use, so its state carries over and a
        // test has to clear it.
        if (!kit::isRegistered<AllCategoryProvider>())
            kit::put(std::make_shared<AllCategoryProvider>());
        if (!kit::isRegistered<AllCategoryScreenController>())
            kit::put(std::make_shared<AllCategoryScreenController>());
        auto blank = [](const char* name) {
            const QString page = QString::fromLatin1(name);
            // The page name is captured by value because the builder runs later, when this
            // lambda's locals are gone.
            return kit::RouteDef{
                page, [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); }, {}};
        };
        // start() and stop() both go to "/", so that route has to stay in the list.
        std::vector<kit::RouteDef> routes = {
            blank("/"),
            blank("/video-detail"),
            blank("/star-show"),
            {QStringLiteral("/all-category"),
             [] { return static_cast<QWidget*>(new AllCategoryScreen); },
             {}},
            {QStringLiteral("/hot"), [] { return static_cast<QWidget*>(new HotScreen); }, {}},
        };
        navigator().setRoutes(std::move(routes));
        observer = std::make_shared<MyNavigatorObserver>(&navigator());
        // Added before the first push, so the observer is in place for it. The navigator is given
        // a bare pointer; the shared_ptr member keeps the object alive until stop() removes it.
        navigator().addObserver(observer.get());
        if (!kit::isRegistered<MyNavigatorObserver>()) kit::put(observer);
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }
    void stop() {
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
        navigator().removeObserver(observer.get());
        // window points into app, so it is cleared before app is destroyed.
        window = nullptr;
        app.reset();
    }

    std::vector<service::ContentService::Request> requests(const char* path) const {
        return svc->requests(path);
    }
    // A key the request lacks gives a marker text rather than an empty string, so a failed
    // comparison shows that the parameter was not sent.
    static QString query(const service::ContentService::Request& r, const char* key) {
        return QString::fromStdString(r.queryValue(key).value_or("<none>"));
    }
};

// Counts the replies a provider's client received (dropped ones included).
struct ReplyCounter {
    // The hook holds its own share of the count, so a reply that comes after the counter has gone
    // out of scope still has a valid number to raise.
    std::shared_ptr<int> count = std::make_shared<int>(0);
    void attach(kit::HttpClient& client) {
        client.addResponseHook([count = count](kit::HttpReply r) {
            ++*count;
            return r;
        });
    }
    int value() const { return *count; }
};

}  // namespace category_hot
