/*
 * Feeds one album's page: it takes the album's id from the route and gives a paged feed the
 * request to run and the work to do after a load. The feed is built over the public data, page,
 * hasMore and loading members, so the page reads its state there. onReady() asks for the first
 * page, and each scroll offset change goes to the feed.
 */
#include "screens/video_album/video_album_show_controller.h"

#include "providers/album_provider.h"
#include "providers/collect_provider.h"
#include "tools/favourite_toggle.h"
#include "tools/history_tool.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"

#include <optional>

VideoAlbumShowController::VideoAlbumShowController()
    : data(emptyReply()),
      albumProvider(kit::find<AlbumProvider>()),
      id(kit::Navigator::instance().parameter(QStringLiteral("id"))),
      scrollController(new ui::ScrollController(this)),
      collectProvider_(kit::find<CollectProvider>()) {}

VideoAlbumShowController::~VideoAlbumShowController() = default;

// Code 200 with id 0: a well-formed reply that still keeps hasAlbum() false until an album is
// held.
AlbumShowEntity VideoAlbumShowController::emptyReply() {
    AlbumShowEntity e;
    e.code = 200;
    e.msg = QString();
    e.data.info.id = 0;
    e.data.info.title = QString();
    e.data.info.content = QString();
    e.data.info.thumb = QString();
    e.data.info.totalItem = 0;
    return e;
}

// Runs while feed_ is being initialised, so the handlers capture only this and read the members
// when called.
VideoAlbumShowController::Feed::Settings VideoAlbumShowController::feedSettings() {
    Feed::Settings s;
    s.pageSize = kPageSize;
    s.request = [this] { return getShowDate(); };
    s.name = QStringLiteral("getShowDate");
    s.firstPage = Feed::FirstPage::Replace;
    s.onLoaded = [this](qint64) { recordVisit(); };
    return s;
}

void VideoAlbumShowController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void VideoAlbumShowController::onReady() {
    feed_.first();
}

QCoro::Task<> VideoAlbumShowController::getShowDate() {
    // Provider and id are captured by value, so the request itself reads no controller member.
    return feed_.load([provider = albumProvider, albumId = id](qint64 asked) {
        return provider->getAlbumDetail(albumId, asked);
    });
}

void VideoAlbumShowController::recordVisit() {
    // Album 0 is no album: it is neither shown nor recorded.
    const AlbumShowInfo& info = data().data.info;
    // An absent id counts as 0, so *info.id below is read only when it holds a value.
    if (info.id.value_or(0) > 0) {
        kit::spawn(
            saveVideo(kit::Time::now(), info.thumb, info.title, QStringLiteral("toplam"), *info.id),
            QStringLiteral("saveVideo"));
    }
}

QCoro::Task<> VideoAlbumShowController::collectVideo(QString albumId) {
    return toggleFavourite(this, {collectProvider_, albumId, [this, albumId] {
                                      kit::spawn(collectVideo(albumId),
                                                 QStringLiteral("collectVideo"));
                                  }});
}
