/*
 * Holds the album list's state and leaves the paging to feed_, which gets its page size and
 * request from feedSettings. onReady asks for the first page, and each scroll offset change is
 * passed on so that the feed can react to it.
 */
#include "screens/video_album/video_album_list_controller.h"

#include "providers/album_provider.h"

#include "kit/registry.h"

VideoAlbumListController::VideoAlbumListController()
    : scrollController(new ui::ScrollController(this)),
      albumProvider(kit::find<AlbumProvider>()),
      data(emptyReply()) {}

VideoAlbumListController::~VideoAlbumListController() = default;

AlbumListEntity VideoAlbumListController::emptyReply() {
    AlbumListEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

VideoAlbumListController::Feed::Settings VideoAlbumListController::feedSettings() {
    Feed::Settings s;
    s.pageSize = kPageSize;
    s.request = [this] { return getAlbumList(); };
    s.name = QStringLiteral("getAlbumList");
    // Unlike the star list, whose pattern it follows, the album list keeps no developer log.
    s.log = nullptr;
    return s;
}

void VideoAlbumListController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void VideoAlbumListController::onReady() {
    feed_.first();
}

// An index outside the list is ignored, because the page's nodes live on independently of the
// albums held here.
void VideoAlbumListController::setFocused(int index, bool focused) {
    if (index < 0 || size_t(index) >= data().data.list1.size()) return;
    data.update([&](AlbumListEntity& held) { held.data.list1[size_t(index)].focused = focused; });
}

QCoro::Task<> VideoAlbumListController::getAlbumList() {
    // The provider is captured by value, so the request does not reach through the controller for
    // it.
    return feed_.load(
        [provider = albumProvider](qint64 asked) { return provider->getAlbum(asked); });
}
