/*
 * Keeps the shared title holder non-null from construction on by filling it with a placeholder,
 * and finds the chosen episode by scanning the held title for the current index.
 */
#include "tools/current_player_controller.h"

CurrentPlayerController::CurrentPlayerController()
    : data(std::make_shared<VideoDetailEntity>(placeholderDetail())) {}

VideoDetailEntity CurrentPlayerController::placeholderDetail() {
    VideoDetailEntity e;
    e.code = 200;
    e.msg = QString();
    View& v = e.data.view;
    v.id = 0;
    v.userIsVip = 0;
    v.score = kit::json::Json(5);
    v.comment = 0;
    v.isVip = true;
    v.isCollection = QStringLiteral("0");
    v.title = v.catName = v.cityName = v.ageName = v.upTime = v.itemType = v.thumb = QString();
    v.info = v.infos = v.content = QString();
    v.ad01 = Ad01::defaultAdvert();
    return e;
}

std::optional<ChildList> CurrentPlayerController::getCurrentItem() const {
    for (const ChildList& episode : data.value()->data.view.childList) {
        // An episode without an index is passed over, and of two with the same index the earlier
        // one is returned.
        if (episode.index && *episode.index == currentIndex.value()) return episode;
    }
    return std::nullopt;
}
