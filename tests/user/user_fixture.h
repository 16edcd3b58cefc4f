#pragma once
// The personal pages' common ground: the local content service as the origin, settings and
// folders in a scratch directory, the history database there, the application's navigator in a
// window bound to the focus manager, manual time and the test animation driver. One fixture
// serves a test class; open() starts a fresh stack with the page under test on top.

#include "../providers/provider_fixture.h"
#include "animation_driver.h"

#include "db/app_db.h"
#include "lang/messages.h"
#include "main.h"
#include "navigator_observer.h"
#include "screens/placeholder_page.h"
#include "tools/global_storage.h"
#include "views/asset_file.h"
#include "views/icon_font.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "services/paths.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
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

struct App {
    QTemporaryDir scratch;
    fixture::Service svc;
    std::unique_ptr<QWidget> root;
    support::AnimationDriver& animations = animationDriver();

    static support::AnimationDriver& animationDriver() {
        static support::AnimationDriver driver;
        return driver;
    }

    void start(std::vector<kit::RouteDef> routes, QSize size = QSize(1280, 720)) {
        svc.start();
        services::paths::useTestRoot(scratch.path());
        services::SettingsStore::instance().init();
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        if (!kit::isRegistered<GlobalStorage>()) kit::put(std::make_shared<GlobalStorage>());
        if (!kit::isRegistered<AppDb>())
            kit::put(std::make_shared<AppDb>(scratch.filePath(QStringLiteral("db.sqlite"))));
        loadAppFonts(assets::assetsDir());
        IconFont::load();
        kit::Time::setManual(true);

        root = std::make_unique<QWidget>();
        root->resize(size);
        ui::Screen::track(root.get());
        nav().setHost(root.get());
        nav().setRoutes(std::move(routes));
        if (!kit::isRegistered<MyNavigatorObserver>()) kit::put(navicateObserver());
        nav().addObserver(navicateObserver().get());
        ui::FocusManager::instance().bind(root.get(), &nav());
        kit::FrameScheduler::instance().setRoot(root.get());
        root->show();
        nav().start(QStringLiteral("/"));
        kit::FrameScheduler::instance().renderFirstFrame();
        settle();
    }
    void stop() {
        ui::FocusManager::instance().unbind();
        nav().clearAndPush(QStringLiteral("/"));
        settle();
        nav().removeObserver(navicateObserver().get());
        root.reset();
    }

    static kit::Navigator& nav() { return kit::Navigator::instance(); }
    static QStringList names() {
        QStringList out;
        for (kit::Route* r : nav().stack())
            out << (r->isDialog() ? QStringLiteral("dialog:") + r->name() : r->bareName());
        return out;
    }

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

    static void advance(qint64 ms) {
        kit::Time::advance(ms);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void frame() {
        root->repaint();
        settle();
    }
    void key(Qt::Key k) {
        QTest::keyClick(root->windowHandle(), k);
        settle();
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

inline ui::FocusNode* primary() {
    return ui::FocusManager::instance().primaryFocus();
}
inline QString primaryLabel() {
    ui::FocusNode* p = primary();
    return p ? p->debugLabel() : QStringLiteral("<none>");
}

}  // namespace user_fixture
