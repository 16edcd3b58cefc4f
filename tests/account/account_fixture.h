#pragma once
// The account pages' common ground: the local content service as the origin, settings and
// folders in a scratch directory, the translations and fonts, the application's navigator in a
// window with the real login and user-centre pages (the pages they open are placeholders),
// manual time, and a fake browser engine that the tests drive.

#include "../providers/provider_fixture.h"
#include "app_window.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "providers/recommand_provider.h"
#include "providers/user_provider.h"
#include "screens/login/login_screen.h"
#include "screens/login/login_screen_controller.h"
#include "screens/placeholder_page.h"
#include "screens/user/user_center_screen.h"
#include "screens/user/user_center_screen_controller.h"
#include "tools/cache_util.h"
#include "tools/dialogs/dialogs.h"

#include "views/page_back_button.h"

#include "kit/config.h"
#include "kit/task.h"
#include "plugins/app_side/browser_controller.h"

#include <memory>

namespace account {

// A browser page that loads nothing: it records the addresses asked for and lets the test report
// navigations as the real engine would.
class FakePage : public browser::BrowserPage {
  public:
    explicit FakePage(QWidget* parent) : view_(new QWidget(parent)) { live() = this; }
    ~FakePage() override {
        if (live() == this) live() = nullptr;
        delete view_.data();
    }
    QWidget* widget() override { return view_; }
    void load(const QUrl& url, std::function<void(bool)> done) override {
        loads.push_back(url);
        if (holdLoads())
            held = std::move(done);
        else if (done)
            done(true);
    }
    void setNavigationListener(std::function<void(const QUrl&)> l) override {
        listener = std::move(l);
    }
    void navigate(const QUrl& url) {
        if (listener) listener(url);
    }

    static FakePage*& live() {
        static FakePage* page = nullptr;
        return page;
    }
    // While set, a load reports nothing until the test calls `held`.
    static bool& holdLoads() {
        static bool hold = false;
        return hold;
    }
    std::vector<QUrl> loads;
    std::function<void(bool)> held;
    std::function<void(const QUrl&)> listener;

  private:
    QPointer<QWidget> view_;
};

class FakeEngine : public browser::BrowserEngine {
  public:
    std::unique_ptr<browser::BrowserPage> createPage(QWidget* parent) override {
        return std::make_unique<FakePage>(parent);
    }
};

inline FakeEngine& fakeEngine() {
    static FakeEngine engine;
    return engine;
}

struct App : support::AppWindow {
    QTemporaryDir scratch;
    fixture::Service svc;
    std::vector<QString> events;
    QObject eventContext;
    bool browserAvailable = true;

    explicit App(QSize size = QSize(1280, 720)) {
        svc.start();
        QStandardPaths::setTestModeEnabled(true);
        support::useAppEnvironment(scratch);
        browser::setEngineLoaderForTesting([this]() -> browser::BrowserEngine* {
            return browserAvailable ? &fakeEngine() : nullptr;
        });
        openWindow(routes(), size, Qt::StrongFocus);
        EventBusUtils::_getInstance().bus.on<LoginEvent>(
            &eventContext, [this](const LoginEvent& e) { events.push_back(e.action); });
        settle();
    }
    ~App() {
        release();
        browser::setEngineLoaderForTesting({});
        root.reset();  // before the service and the scratch folder go
    }

    static std::vector<kit::RouteDef> routes() {
        std::vector<kit::RouteDef> out;
        for (const char* name : {"/", "/vip-center", "/history", "/collect", "/user-help"}) {
            const QString page = QString::fromLatin1(name);
            out.push_back(
                {page, [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); }, {}});
        }
        out.push_back(
            {QStringLiteral("/login"), [] { return static_cast<QWidget*>(new LoginScreen); }, {}});
        out.push_back({QStringLiteral("/user-center"),
                       [] { return static_cast<QWidget*>(new UserCenterScreen); },
                       {}});
        return out;
    }

    static ErrorNoticeView* errorOf(QWidget* c) {
        if (!c) return nullptr;
        if (auto* e = dynamic_cast<ErrorNoticeView*>(c)) return e;
        for (QWidget* w : c->findChildren<QWidget*>())
            if (auto* e = dynamic_cast<ErrorNoticeView*>(w)) return e;
        return nullptr;
    }
    // The stack as names: pages by their bare name, dialogs by the kind of notice.
    static QStringList names() {
        QStringList out;
        for (kit::Route* r : navigator().stack()) {
            if (!r->isDialog()) {
                out << r->bareName();
                continue;
            }
            QWidget* c = r->content();
            if (qobject_cast<SuccessNoticeView*>(c) || (c && c->findChild<SuccessNoticeView*>()))
                out << QStringLiteral("success");
            else if (qobject_cast<WaitingNoticeView*>(c) ||
                     (c && c->findChild<WaitingNoticeView*>()))
                out << QStringLiteral("waiting");
            else if (errorOf(c))
                out << QStringLiteral("error");
            else
                out << QStringLiteral("dialog");
        }
        return out;
    }
    // The text of the error or success notice on top, or empty.
    static QString noticeText() {
        kit::Route* r = top();
        if (!r || !r->isDialog() || !r->content()) return {};
        QWidget* c = r->content();
        if (ErrorNoticeView* e = errorOf(c)) return e->text();
        if (auto* s = qobject_cast<SuccessNoticeView*>(c) ? qobject_cast<SuccessNoticeView*>(c)
                                                          : c->findChild<SuccessNoticeView*>())
            return s->text();
        return {};
    }

    // Logged out, a fresh home page and nothing above it; the service as it started.
    void reset() {
        navigator().clearAndPush(QStringLiteral("/"));
        advance(10000);  // timers left by the previous case fire on the fresh home page
        navigator().clearAndPush(QStringLiteral("/"));
        auto& store = services::SettingsStore::instance();
        for (const char* key : {"auth", "uid", "uuid", "isLogin", "nickName"})
            store.remove(QString::fromLatin1(key));
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        svc->clearOverrides();
        svc->clearRequests();
        browserAvailable = true;
        LoginScreenController::androidBranches = false;
        UserCenterScreenController::androidBranches = false;
        settle();
        events.clear();
    }

    // Waits for the requests to one path to reach a count (the service answers on its own thread).
    bool waitRequests(const std::string& path, size_t count, int ms = 10000) {
        return support::waitRequests(svc, path, count, ms);
    }
    // Lets replies in flight arrive and be handled, without moving the clock.
    static bool until(const std::function<bool()>& done, int ms = 10000) {
        return support::waitUntil(done, ms);
    }

    static std::optional<QString> setting(const char* key) {
        return services::SettingsStore::instance().text(QString::fromLatin1(key));
    }
    static std::optional<bool> flag(const char* key) {
        return services::SettingsStore::instance().boolean(QString::fromLatin1(key));
    }
};

template <class T>
T* pageOf(kit::Route* route) {
    return route ? qobject_cast<T*>(route->content()) : nullptr;
}

using support::primaryLabel;

}  // namespace account
