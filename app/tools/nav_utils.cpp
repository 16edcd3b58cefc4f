/*
 * Opens the application's pages by pushing named routes, with ids passed as text arguments. A
 * content link is parsed here and sent on to the star, album or title opener. The category page
 * gets its filters through its controller before the push, while the player page is pushed only
 * after two awaited lookups. Beside these stand a search for the route that shows a widget and the
 * rule for resuming playback.
 */
#include "tools/nav_utils.h"

#include "db/video.h"
#include "navigator_observer.h"
#include "providers/player_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/current_player_controller.h"
#include "tools/history_tool.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "ui/focus/focus_manager.h"

namespace {

// The removal by name comes before the push; in the other order the new route would already carry
// that name when it runs.
void openTagged(const char* route, qint64 id) {
    kit::find<MyNavigatorObserver>()->removeByName(QString::fromLatin1(route));
    const QString text = QString::number(id);
    kit::Navigator::instance().push(QString::fromLatin1(route), {{"id", text}, {"tag", text}});
}

}  // namespace

std::pair<kit::Navigator*, kit::Route*> routeShowing(const QWidget* page) {
    // The bound navigator may be the application's own; it is then searched twice, which does not
    // change the answer.
    QList<kit::Navigator*> navigators{&kit::Navigator::instance()};
    if (kit::Navigator* bound = ui::FocusManager::instance().navigator()) navigators << bound;
    for (kit::Navigator* navigator : navigators)
        for (kit::Route* route : navigator->stack())
            if (route->content() == page) return {navigator, route};
    return {nullptr, nullptr};
}

void openMovieDetailPage(qint64 id) {
    openTagged("/video-detail", id);
}

void openStarShowPage(qint64 id) {
    openTagged("/star-show", id);
}

void openToplamShowPage(qint64 id) {
    kit::Navigator::instance().push(QStringLiteral("/album-show"), {{"id", QString::number(id)}});
}

void goToPageByActionType(const QString& actionType, const QString& idText) {
    bool ok = false;
    // ok turns false for empty text, for "12a" and for a number beyond 64 bits.
    const qint64 id = idText.toLongLong(&ok, 10);
    if (!ok) return;
    if (actionType == QLatin1String("startmp")) {
        openStarShowPage(id);
    } else if (actionType == QLatin1String("specialtmp")) {
        openToplamShowPage(id);
    } else {
        openMovieDetailPage(id);
    }
}

void goToAllCategory() {
    kit::Navigator::instance().push(QStringLiteral("all-category"));
}

void getToAll(int type, qint64 id) {
    // type and id are captured by value, because the timer fires after this call has returned.
    kit::singleShot(200, &kit::Navigator::instance(), [type, id] {
        auto controller = kit::find<AllCategoryScreenController>();
        controller->cityId.set(QString::number(id));
        controller->type.set(type);
        goToAllCategory();
    });
}

QCoro::Task<> goToPlayerPage() {
    auto provider = kit::find<PlayerProvider>();
    const QString sign = co_await provider->getVideoSign();
    auto current = kit::find<CurrentPlayerController>();
    // Read after the signature has arrived, so it is the title current at that moment; a missing
    // id becomes 0.
    const qint64 titleId = current->data.value()->data.view.id.value_or(0);
    const std::optional<Video> row = co_await getVideoInfo(titleId);
    // The in-app player reads everything from the current-player state and fetches the
    // signature itself; the resume decision serves the native player of other platforms only.
    Q_UNUSED(sign);
    Q_UNUSED(row);
    kit::Navigator::instance().push(QStringLiteral("/vlc-player"));
}

qint64 resumePosition(const std::optional<Video>& row, qint64 currentIndex,
                      const VideoDetailEntity& detail) {
    // A stored position of 30 starts over, while 31 may resume.
    if (!row || !row->duration || *row->duration <= 30) return 0;
    if (!row->lastIndex || *row->lastIndex != currentIndex) return 0;
    // The first episode with this index decides. With a stored position of 95 at index 3, asking
    // for index 3 gives 95 if that episode is of type 0, else 0; asking for index 4 gives 0 above.
    for (const ChildList& episode : detail.data.view.childList) {
        if (episode.index && *episode.index == currentIndex) {
            return episode.typeIs(0) ? *row->duration : 0;
        }
    }
    return 0;
}
