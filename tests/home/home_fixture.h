#pragma once
// The home tests' common ground: the local content service as the origin, a settings file of
// their own, the application's navigator in a window, and fast time.

#include "../providers/provider_fixture.h"
#include "test_driver.h"

#include "providers/home_cache_provider.h"
#include "providers/home_section_providers.h"
#include "providers/player_provider.h"
#include "providers/recommand_provider.h"
#include "providers/user_provider.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "tools/global_storage.h"

#include "my_window_app.h"

#include "kit/navigator.h"
#include "kit/time.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/toast_overlay.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>
#include <memory>

namespace home_fixture {

// Time runs this many times faster: 1 s is 20 ms.
inline constexpr double kScale = 0.02;

// A blank page for the routes the home page opens.
inline kit::RouteDef blank(const char* name) {
    return kit::RouteDef{QString::fromLatin1(name), [] { return new QWidget; }, {}};
}

// The application's navigator in a shown window framed as the program frames it (the frame's
// size is the one the pages scale to), bound to the focus manager.
struct Window : support::Driver {
    std::unique_ptr<MyWindowApp> root;
    kit::Navigator& nav = kit::Navigator::instance();

    void open(std::vector<kit::RouteDef> routes, QSize size = QSize(1280, 720)) {
        auto* host = new QWidget;
        host->setFocusPolicy(Qt::NoFocus);
        // Inside the toast overlay, as the program's routes are.
        root = std::make_unique<MyWindowApp>(new ui::ToastOverlay(host));
        window = root.get();
        root->resize(size);
        nav.setHost(host);
        nav.setRoutes(std::move(routes));
        ui::FocusManager::instance().bind(root.get(), &nav);
        root->show();
        QCoreApplication::processEvents();
    }
    // A test that let the program go closed the window: open it again.
    void reopen() {
        root->show();
        QCoreApplication::processEvents();
    }
    // As the window manager resizes the window (maximised, restored, dragged).
    void resize(QSize size) {
        root->resize(size);
        QCoreApplication::processEvents();
    }
    void close() {
        // Leaves one blank route, so nothing of the tests' pages stays on the stack.
        ui::FocusManager::instance().unbind();
        window = nullptr;
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The asks for the tab list that the client made while it lives: those answered, and with them
// the one on its way. A check that no ask was made needs both: an ask not yet answered shows
// only among the manager's replies.
class TabListAsks {
  public:
    TabListAsks() {
        connection_ = QObject::connect(&kit::networkManager(), &QNetworkAccessManager::finished,
                                       [this](QNetworkReply* reply) {
                                           if (reply->url().path().endsWith(kPath)) ++answered_;
                                       });
    }
    ~TabListAsks() { QObject::disconnect(connection_); }
    TabListAsks(const TabListAsks&) = delete;
    TabListAsks& operator=(const TabListAsks&) = delete;
    int answered() const { return answered_; }
    int count() const {
        int n = answered_;
        for (QNetworkReply* r :
             kit::networkManager().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            n += !r->isFinished() && r->url().path().endsWith(kPath);
        return n;
    }

  private:
    static constexpr QLatin1String kPath{"/Home_cat_type"};
    int answered_ = 0;
    QMetaObject::Connection connection_;
};

// One turn: the home tests look at what one event has done before the rebuilds it posts.
inline void settle() {
    support::settle(1);
}

}  // namespace home_fixture
