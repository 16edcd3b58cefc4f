#pragma once
// The application's navigator in a window with the routes the dialogs use, each a placeholder page
// (the home page among them), bound to the focus manager, with settings and folders in a scratch
// directory, the translations and the fonts of the asset folder. One fixture serves a whole test
// class: reset() goes back to a fresh home page between cases. Time is manual: advance() runs the
// dialogs' timers.

#include "app_window.h"

#include "screens/placeholder_page.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>

namespace fixture {

struct DialogApp : support::AppWindow {
    QTemporaryDir scratch;

    explicit DialogApp(QSize size = QSize(1280, 720)) {
        support::useAppEnvironment(scratch);
        openWindow(routes(), size);
    }
    ~DialogApp() {
        release();
        root.reset();  // before the scratch folder goes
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

    // A fresh home page and nothing above it; logged out.
    void reset() {
        navigator().clearAndPush(QStringLiteral("/"));
        services::SettingsStore::instance().remove(QLatin1String(SettingsKeys::auth));
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        advance(10000);  // timers left by the previous case fire on the fresh home page
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }
};

}  // namespace fixture
