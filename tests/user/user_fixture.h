#pragma once
// The personal pages' common ground: the local content service as the origin, settings and
// folders in a scratch directory, the history database there, the application's navigator in a
// window bound to the focus manager, manual time and the test animation driver. One fixture
// serves a test class; open() starts a fresh stack with the page under test on top.

#include "../providers/provider_fixture.h"
#include "animation_driver.h"
#include "app_window.h"

#include "db/app_db.h"
#include "navigator_observer.h"
#include "screens/placeholder_page.h"

#include <memory>

namespace user_fixture {

inline kit::RouteDef blank(const char* name) {
    const QString page = QString::fromLatin1(name);
    return {page, [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); }, {}};
}

template <class Page>
kit::RouteDef page(const char* name) {
    return {QString::fromLatin1(name), [] { return static_cast<QWidget*>(new Page); }, {}};
}

struct App : support::AppWindow {
    QTemporaryDir scratch;
    fixture::Service svc;
    support::AnimationDriver& animations = support::animationDriver();

    void start(std::vector<kit::RouteDef> routes, QSize size = QSize(1280, 720)) {
        svc.start();
        support::useAppEnvironment(scratch);
        if (!kit::isRegistered<AppDb>())
            kit::put(std::make_shared<AppDb>(scratch.filePath(QStringLiteral("db.sqlite"))));
        if (!kit::isRegistered<MyNavigatorObserver>()) kit::put(navicateObserver());
        nav().addObserver(navicateObserver().get());
        openWindow(std::move(routes), size);
    }
    void stop() {
        release();
        nav().removeObserver(navicateObserver().get());
        window = nullptr;
        root.reset();
    }

    static kit::Navigator& nav() { return navigator(); }

    void login() {
        services::SettingsStore::instance().setValue(QStringLiteral("auth"),
                                                     fixture::q(svc->validToken()));
    }
    void logout() { services::SettingsStore::instance().remove(QStringLiteral("auth")); }

    // A fresh stack: the home placeholder, then name on top, its first frame drawn.
    template <class Page>
    Page* open(const QString& name, const QVariant& arguments = {}) {
        nav().clearAndPush(QStringLiteral("/"));
        settle();
        nav().push(name, {}, arguments);
        frame();
        // The page's route, also when a dialog already stands above it.
        for (kit::Route* r : nav().stack())
            if (auto* page = qobject_cast<Page*>(r->content())) return page;
        return nullptr;
    }
};

// Runs a task without result to its end (see fixture::run).
inline void run(QCoro::Task<> task) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    fixture::run(wrapped(std::move(task)));
}

using support::primary;
using support::primaryLabel;

}  // namespace user_fixture
