#pragma once
// The search page in a shown window: the local content service as the origin, a settings file
// of the test's own, the translations and fonts of the asset folder, and the page's routes with
// blank pages for the star and detail pages it opens. Keys go to the window as the platform
// delivers them.

#include "../providers/provider_fixture.h"

#include "lang/messages.h"
#include "main.h"
#include "navigator_observer.h"
#include "screens/search/search_screen.h"
#include "tools/global_storage.h"
#include "views/asset_file.h"
#include "views/icon_font.h"
#include "views/search_keyboards.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace search_fixture {

inline const char* kPath = "/app_tv_v1/Video/video_search";

struct SearchApp {
    QTemporaryDir dir;
    fixture::Service svc;
    std::unique_ptr<QWidget> root;
    std::shared_ptr<MyNavigatorObserver> observer;
    kit::Navigator& nav = kit::Navigator::instance();

    void open() {
        fixture::freshSettings(dir);
        svc.start();
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        if (!kit::isRegistered<GlobalStorage>()) kit::put(std::make_shared<GlobalStorage>());
        loadAppFonts(assets::assetsDir());
        IconFont::load();

        root = std::make_unique<QWidget>();
        root->resize(1280, 720);
        ui::Screen::track(root.get());
        nav.setHost(root.get());
        auto blank = [](const char* name) {
            return kit::RouteDef{QString::fromLatin1(name), [] { return new QWidget; }, {}};
        };
        nav.setRoutes({blank("/"),
                       blank("/star-show"),
                       blank("/video-detail"),
                       {QStringLiteral("/search"),
                        [] { return static_cast<QWidget*>(new SearchScreen); },
                        {}}});
        observer = std::make_shared<MyNavigatorObserver>(&nav);
        nav.addObserver(observer.get());
        kit::put(observer);
        ui::FocusManager::instance().bind(root.get(), &nav);
        kit::FrameScheduler::instance().setRoot(root.get());
        root->show();
        nav.start(QStringLiteral("/"));
        kit::FrameScheduler::instance().renderFirstFrame();
        settle();
    }
    void close() {
        ui::FocusManager::instance().unbind();
        nav.clearAndPush(QStringLiteral("/"));
        nav.removeObserver(observer.get());
        settle();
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

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Lets a frame be painted and the after-frame callbacks run.
    void frame() {
        settle();
        root->repaint();
        settle();
    }
    void key(Qt::Key k) {
        QTest::keyClick(root->windowHandle(), k);
        frame();
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        frame();
    }

    // The `search` texts the service received, in order.
    QStringList searches() const {
        QStringList out;
        for (const auto& r : svc->requests(kPath))
            out << fixture::q(r.queryValue("search").value_or("<none>"));
        return out;
    }
};

inline QString primaryLabel() {
    ui::FocusNode* p = ui::FocusManager::instance().primaryFocus();
    return p ? p->debugLabel() : QStringLiteral("<none>");
}

}  // namespace search_fixture
