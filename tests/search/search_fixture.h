#pragma once
// The search page in a shown window: the local content service as the origin, a settings file
// of the test's own, the translations and fonts of the asset folder, and the page's routes with
// blank pages for the star and detail pages it opens. Keys go to the window as the platform
// delivers them.

#include "../providers/provider_fixture.h"
#include "app_window.h"

#include "navigator_observer.h"
#include "screens/search/search_screen.h"
#include "views/search_keyboards.h"

#include <memory>

namespace search_fixture {

inline const char* kPath = "/app_tv_v1/Video/video_search";

struct SearchApp : support::AppWindow {
    QTemporaryDir dir;
    fixture::Service svc;
    std::shared_ptr<MyNavigatorObserver> observer;
    kit::Navigator& nav = kit::Navigator::instance();

    void open() {
        fixture::freshSettings(dir);
        svc.start();
        support::useAppLook();
        auto blank = [](const char* name) {
            return kit::RouteDef{QString::fromLatin1(name), [] { return new QWidget; }, {}};
        };
        observer = std::make_shared<MyNavigatorObserver>(&nav);
        nav.addObserver(observer.get());
        kit::put(observer);
        openWindow({blank("/"),
                    blank("/star-show"),
                    blank("/video-detail"),
                    {QStringLiteral("/search"),
                     [] { return static_cast<QWidget*>(new SearchScreen); },
                     {}}});
    }
    void close() {
        release();
        nav.removeObserver(observer.get());
        window = nullptr;
        root.reset();
        settle();
    }

    // A fresh search page, its first frame drawn and its first results shown.
    SearchScreen* openSearch() {
        nav.clearAndPush(QStringLiteral("/"));
        settle();
        svc->clearOverrides();
        svc->clearRequests();
        nav.push(QStringLiteral("/search"));
        frame();
        return page();
    }
    SearchScreen* page() const {
        kit::Route* top = nav.current();
        return top ? qobject_cast<SearchScreen*>(top->content()) : nullptr;
    }

    // Lets a frame be painted and the after-frame callbacks run.
    void frame() {
        settle();
        Driver::frame();
    }
    void key(Qt::Key k) {
        keyClick(k);
        frame();
    }
    void click(QWidget* w) {
        Driver::click(w);
        Driver::frame();
    }

    // The `search` texts the service received, in order.
    QStringList searches() const {
        QStringList out;
        for (const auto& r : svc->requests(kPath))
            out << fixture::q(r.queryValue("search").value_or("<none>"));
        return out;
    }
};

using support::primaryLabel;

}  // namespace search_fixture
