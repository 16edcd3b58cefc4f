/*
 * Drives the paged loading of one star's info and titles. onInit ties scrolling to the feed and
 * onReady asks for the first page; the feed's requests go through getShowInfo, and a loaded reply
 * leads to recordVisit, which marks the page loaded and starts the history write. The favourite
 * toggle runs apart from that path and can start itself again through the callback it hands over.
 */
#include "screens/stars/star_show_screen_controller.h"

#include "providers/collect_provider.h"
#include "providers/star_provider.h"
#include "tools/favourite_toggle.h"
#include "tools/history_tool.h"

#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"

#include <QDateTime>

#include <optional>

StarShowScreenController::StarShowScreenController(QString starId)
    : starProvider(kit::find<StarProvider>()),
      data(emptyReply()),
      id(std::move(starId)),
      scrollController(new ui::ScrollController(this)),
      collectProvider_(kit::find<CollectProvider>()) {}

StarShowScreenController::~StarShowScreenController() = default;

StarShowEntity StarShowScreenController::emptyReply() {
    StarShowEntity e;
    e.code = 200;
    e.msg = QString();
    e.data.info.id = 0;
    e.data.info.title = QString();
    e.data.info.describe = QString();
    e.data.info.cityName = QString();
    e.data.info.thumb = QString();
    e.data.info.totalItem = 0;
    return e;
}

StarShowScreenController::Feed::Settings StarShowScreenController::feedSettings() {
    Feed::Settings s;
    s.pageSize = kPageSize;
    s.request = [this] { return getShowInfo(id); };
    s.name = QStringLiteral("getShowInfo");
    s.firstPage = Feed::FirstPage::Replace;
    s.onLoaded = [this](qint64) { recordVisit(); };
    return s;
}

void StarShowScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void StarShowScreenController::onReady() {
    feed_.first();
}

QCoro::Task<> StarShowScreenController::getShowInfo(QString starId) {
    // The request holds its own copies of the provider and the star's id, so neither depends on
    // the controller's members while the reply is awaited.
    return feed_.load([provider = starProvider, starId](qint64 asked) {
        return provider->getStarShow(starId, asked);
    });
}

void StarShowScreenController::recordVisit() {
    loaded.set(true);
    // A reply without an id (or with 0) names no star, and nothing is recorded.
    const StarShowInfo& info = data().data.info;
    // The test also protects *info.id below: a missing id reads as 0 here, so the optional is
    // dereferenced only when it holds a value.
    if (info.id.value_or(0) > 0) {
        kit::spawn(
            saveVideo(kit::Time::now(), info.thumb, info.title, QStringLiteral("star"), *info.id),
            QStringLiteral("saveVideo"));
    }
}

QCoro::Task<> StarShowScreenController::collectStar() {
    return toggleFavourite(
        this,
        {collectProvider_, id, [this] { kit::spawn(collectStar(), QStringLiteral("collectStar")); },
         /*logBody=*/true});
}
