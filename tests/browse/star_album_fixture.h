#pragma once
// The star and album pages in a window with the program's own route table (the home page and
// the login and detail pages stand in as blank pages), against the local content service, with a
// history database, settings and folders of their own and manual time.

#include "../dialogs/dialog_fixture.h"
#include "../providers/provider_fixture.h"
#include "client_idle.h"

#include "db/app_db.h"
#include "navigator_observer.h"
#include "routes.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "views/login_button.h"

#include "ui/focus/focus_manager.h"
#include "ui/scroll/scroll_controller.h"

#include <QTest>
#include <memory>

namespace browse {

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
        // No settle after the wait: it could send the next request before the log is cleared.
        const bool settled = QTest::qWaitFor(fixture::clientIdle, fixture::ioWaitMs(8000));
        svc->clearRequests();
        return settled;
    }

    // Pushes a route and lets its first frame run (controllers start on their onReady).
    kit::Route* open(const QString& name, const kit::Params& params = {}) {
        kit::Route* route = navigator().push(name, params);
        frame();
        frame();
        return route;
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

    static ui::FocusNode* primary() { return ui::FocusManager::instance().primaryFocus(); }

    template <class T>
    static T* topContent() {
        kit::Route* r = top();
        if (!r || !r->content()) return nullptr;
        // Not every view is a Q_OBJECT: look for the type itself.
        if (auto* self = dynamic_cast<T*>(r->content())) return self;
        for (QWidget* w : r->content()->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(w)) return found;
        }
        return nullptr;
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

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    const bool ok = QTest::qWaitFor(done, fixture::ioWaitMs(ms));
    fixture::DialogApp::settle();
    return ok;
}

}  // namespace browse
