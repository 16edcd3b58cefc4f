#pragma once
// The application's navigator in a window with the routes the dialogs use, each a placeholder page
// (the home page among them), bound to the focus manager, with settings and folders in a scratch
// directory, the translations and the fonts of the asset folder. One fixture serves a whole test
// class: reset() goes back to a fresh home page between cases. Time is manual: advance() runs the
// dialogs' timers.

#include "lang/messages.h"
#include "main.h"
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
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace fixture {

struct DialogApp {
    QTemporaryDir scratch;
    std::unique_ptr<QWidget> root;

    explicit DialogApp(QSize size = QSize(1280, 720)) {
        services::paths::useTestRoot(scratch.path());
        services::SettingsStore::instance().init();
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        if (!kit::isRegistered<GlobalStorage>()) kit::put(std::make_shared<GlobalStorage>());
        loadAppFonts(assets::assetsDir());
        IconFont::load();
        kit::Time::setManual(true);

        root = std::make_unique<QWidget>();
        root->resize(size);
        ui::Screen::track(root.get());
        kit::Navigator& nav = navigator();
        nav.setHost(root.get());
        nav.setRoutes(routes());
        ui::FocusManager::instance().bind(root.get(), &nav);
        kit::FrameScheduler::instance().setRoot(root.get());
        root->show();
        nav.start(QStringLiteral("/"));
        kit::FrameScheduler::instance().renderFirstFrame();
        settle();
    }
    ~DialogApp() {
        ui::FocusManager::instance().unbind();
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }

    // Pages that only stand there: the dialogs are tested on their own.
    static std::vector<kit::RouteDef> routes() {
        std::vector<kit::RouteDef> out;
        for (const char* name :
             {"/", "/login", "/hot", "/collect", "/vip-center", "/user-center"}) {
            const QString page = QString::fromLatin1(name) == QLatin1String("/")
                                     ? QStringLiteral("CommonHomeScreen")
                                     : QString::fromLatin1(name);
            out.push_back({QString::fromLatin1(name),
                           [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); },
                           {}});
        }
        return out;
    }

    static kit::Navigator& navigator() { return kit::Navigator::instance(); }
    static kit::Route* top() { return navigator().current(); }
    static int depth() { return int(navigator().stack().size()); }
    static QStringList names() {
        QStringList out;
        for (kit::Route* r : navigator().stack())
            out << (r->isDialog() ? QStringLiteral("dialog:") + r->name() : r->bareName());
        return out;
    }

    // A fresh home page and nothing above it; logged out.
    void reset() {
        navigator().clearAndPush(QStringLiteral("/"));
        services::SettingsStore::instance().remove(QLatin1String(SettingsKeys::auth));
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        advance(10000);  // timers left by the previous case fire on the fresh home page
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }

    static void advance(qint64 ms) {
        kit::Time::advance(ms);
        settle();
    }
    // Lets posted work run: notifications, rebuilds, deferred deletes, frames.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Lets a frame be painted and the after-frame callbacks run.
    void frame() {
        root->repaint();
        settle();
    }

    // A click at a point of the window, as the platform delivers it.
    void click(QPoint at) {
        QWidget* target = root->childAt(at);
        if (!target) target = root.get();
        const QPoint local = target->mapFrom(root.get(), at);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        settle();
    }
    void clickWidget(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    void key(Qt::Key k) {
        QTest::keyClick(root->windowHandle(), k);
        settle();
    }
};

inline QString primaryLabel() {
    ui::FocusNode* p = ui::FocusManager::instance().primaryFocus();
    return p ? p->debugLabel() : QStringLiteral("<none>");
}

}  // namespace fixture
