#pragma once
// The detail tests' common ground: the local content service, a history database and settings
// of their own, the current-player state, and the application's navigator in a window with
// stand-ins for the routes the detail page opens. "/login" stands in for the login page: it
// stores the service's token, fires the login event and goes back 1 s later, as the real one does.
// Time is manual: the page's timers (first focus, history lookup, the notices' backs, the login
// page's back) fire only when a test advances the clock, so a busy machine cannot reorder them
// with the replies.

#include "../home/home_fixture.h"

#include "db/app_db.h"
#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "navigator_observer.h"
#include "providers/collect_provider.h"
#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "screens/detail/movie_detail_screen.h"
#include "screens/detail/movie_detail_screen_controller.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/history_tool.h"
#include "views/login_button.h"

#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "service/catalogue_ids.h"

#include <QTemporaryDir>
#include <QTest>

namespace detail_fixture {

using home_fixture::blank;

inline QStringList stackNames() {
    QStringList out;
    for (kit::Route* r : kit::Navigator::instance().stack()) out << r->bareName();
    return out;
}

// The content of the newest route whose content is (or holds) a T, or nullptr.
template <class T>
T* topContent() {
    return support::newestContent<T>();
}

struct Env {
    QTemporaryDir dir;
    fixture::Service svc;
    home_fixture::Window window;
    std::shared_ptr<MyNavigatorObserver> observer;
    int loginPages = 0;
    static constexpr int kLoginBackMs = 1000;

    // pageBuilder builds "/video-detail".
    void start(std::function<QWidget*()> pageBuilder) {
        fixture::freshSettings(dir);
        svc.start();
        kit::Time::setManual(true);
        kit::Registry::instance().reset();
        kit::put(std::make_shared<AppDb>(dir.filePath(QStringLiteral("db.sqlite"))));
        kit::put(std::make_shared<CurrentPlayerController>());
        kit::put(std::make_shared<PlayerProvider>());
        std::vector<kit::RouteDef> routes = {
            blank("/"),
            {QStringLiteral("/video-detail"), pageBuilder, {}},
            blank("/vlc-player"),
            blank("/star-show"),
            blank("/vip-center"),
            {QStringLiteral("/login"),
             [this] {
                 ++loginPages;
                 auto* page = new QWidget;
                 fixture::setSetting("auth", fixture::q(svc->validToken()));
                 fixture::setSetting("isLogin", true);
                 EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("login")});
                 kit::singleShot(kLoginBackMs, page, [] { kit::Navigator::instance().back(); });
                 return page;
             },
             {}},
        };
        window.open(std::move(routes), QSize(1280, 720));
        observer = std::make_shared<MyNavigatorObserver>(&window.nav);
        window.nav.addObserver(observer.get());
        kit::put(observer);
        window.nav.start(QStringLiteral("/"));
    }
    void reset() {
        // The notices of the test before go back one route 3 s after they opened, whatever is
        // on top then: let those backs happen before this test builds its stack.
        advance(10000);
        svc->clearOverrides();
        // What the test before asked is answered before the log is cleared, so the log holds
        // this test's requests only.
        if (!support::waitIdle()) qWarning("a request of the test before is still out");
        svc->clearRequests();
        window.nav.clearAndPush(QStringLiteral("/"));
        home_fixture::settle();
        for (const char* key : {"auth", "isLogin", "isVip"})
            services::SettingsStore::instance().remove(QString::fromLatin1(key));
        kit::find<CurrentPlayerController>()->currentIndex.set(0);
    }
    void stop() {
        window.nav.removeObserver(observer.get());
        window.close();
    }
    // Moves the manual clock, then lets the work the timers queued run.
    static void advance(qint64 ms) { support::advance(ms, 1); }
    void logIn() { fixture::setSetting("auth", fixture::q(svc->validToken())); }

    // The body the service gives for a title's detail, with a change made to its JSON.
    std::string detailBody(qint64 id, std::function<void(kit::json::Json&)> change) {
        VideoProvider provider;
        provider.onInit();
        const kit::HttpReply reply = fixture::run(provider.getVideoDetail(QString::number(id)));
        kit::json::Json body = *reply.map();
        change(body);
        return body.dump();
    }
    std::string commentBody(qint64 id, qint64 page, std::function<void(kit::json::Json&)> change) {
        VideoProvider provider;
        provider.onInit();
        const kit::HttpReply reply =
            fixture::run(provider.getCommentList(QString::number(id), page));
        kit::json::Json body = *reply.map();
        change(body);
        return body.dump();
    }
    size_t commentRequests() const {
        return svc->requests("/app_tv_v1/Video/comment_detail").size();
    }
    size_t detailRequests() const {
        return svc->requests("/app_tv_v1/Video/video_read_detail").size();
    }
};

// The history row a title has when the native player reported episode lastIndex. Written
// through the database itself, whose writes can be awaited (saveVideo's cannot).
inline void writeHistory(qint64 vid, std::optional<qint64> lastIndex) {
    fixture::run([](qint64 vid, std::optional<qint64> lastIndex) -> QCoro::Task<bool> {
        auto db = kit::find<AppDb>();
        const int kind = historyKindCode(QStringLiteral("tv"));
        bool present = false;
        for (const Video& v : co_await db->videosByTypeAndId(vid)) present |= v.type == kind;
        VideosCompanion row;
        row.title = Value<QString>::of(QStringLiteral("t"));
        row.description = Value<QString>::of(QString(QLatin1String("")));
        row.vid = Value<int64_t>::of(vid);
        row.type = Value<int64_t>::of(kind);
        row.thumb = Value<QString>::of(QStringLiteral("http://x/1.jpg"));
        row.createdAt = Value<QDateTime>::of(kit::Time::now());
        if (!present) co_await db->saveVideo(row);
        if (lastIndex) co_await db->updateMovieViewProgress(vid, *lastIndex, 0);
        co_return true;
    }(vid, lastIndex));
}

}  // namespace detail_fixture
