#pragma once
// The star and album pages in a window with the program's own route table (the home page and
// the login and detail pages stand in as blank pages), against the local content service, with a
// history database, settings and folders of their own and manual time.

#include "../dialogs/dialog_fixture.h"
#include "../providers/provider_fixture.h"

#include "db/app_db.h"
#include "navigator_observer.h"
#include "routes.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "views/login_button.h"

#include "ui/scroll/scroll_controller.h"

#include <memory>

namespace star_album {

struct BrowseApp : fixture::DialogApp {
    fixture::Service svc;
    std::shared_ptr<AppDb> db;

    BrowseApp() {
        svc.start();
        db = std::make_shared<AppDb>(scratch.filePath(QStringLiteral("db.sqlite")));
        kit::put(db);
        auto observer = navicateObserver();
        observer->setNavigator(&navigator());
        kit::put(observer);
        navigator().addObserver(observer.get());
        std::vector<kit::RouteDef> table = buildRoutes();
        for (auto& def : table) {
            if (def.name == QLatin1String("/") || def.name == QLatin1String("/common-home") ||
                def.name == QLatin1String("/login") || def.name == QLatin1String("/video-detail")) {
                const QString page = def.name;
                def.builder = [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); };
            }
        }
        navigator().setRoutes(std::move(table));
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }
    ~BrowseApp() { navigator().removeObserver(navicateObserver().get()); }

    // A fresh home page, nothing above it, logged out, no hooks and no requests logged: what the
    // pages before asked has all been answered before the log is cleared, so the log holds what
    // is asked from now on. False when a request was still out at the limit.
    bool fresh() {
        reset();
        svc->clearOverrides();
        const bool settled = support::waitIdle();
        svc->clearRequests();
        return settled;
    }

    void login() {
        services::SettingsStore::instance().setValue(QLatin1String(SettingsKeys::auth),
                                                     fixture::q(svc->validToken()));
    }

    // The values of one query key over the requests to a path, in arrival order.
    QStringList sent(const std::string& path, const std::string& key) const {
        QStringList out;
        for (const auto& r : svc->requests(path))
            out << fixture::q(r.queryValue(key).value_or("-"));
        return out;
    }

    template <class T>
    static T* topContent() {
        return support::contentOf<T>(top());
    }

    // The history rows of a kind.
    std::vector<Video> history(int kind) { return fixture::run(db->videosByType(kind)); }

    std::vector<Video> rowsOf(int kind, int64_t vid) {
        std::vector<Video> out;
        for (const Video& v : history(kind))
            if (v.vid == vid) out.push_back(v);
        return out;
    }

    // Scrolls a list to its end as a wheel would, one step at a time.
    static void scrollToEnd(ui::ScrollController* scroll) {
        scroll->jumpTo(scroll->maxScrollExtent());
        settle();
    }
};

}  // namespace star_album
