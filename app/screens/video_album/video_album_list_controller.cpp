#include "screens/video_album/video_album_list_controller.h"

#include "providers/album_provider.h"

#include "kit/registry.h"
#include "kit/task.h"

#include <QPointer>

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

void VideoAlbumListController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &VideoAlbumListController::onScroll);
}

void VideoAlbumListController::onReady() {
    if (!pager_.startFirst()) return;
    kit::spawn(getAlbumList(), QStringLiteral("getAlbumList"));
}

void VideoAlbumListController::onScroll() {
    if (!PageLoader::nearEnd(*scrollController)) return;
    if (!pager_.startNext()) return;
    kit::spawn(getAlbumList(), QStringLiteral("getAlbumList"));
}

void VideoAlbumListController::setFocused(int index, bool focused) {
    if (index < 0 || size_t(index) >= data().data.list1.size()) return;
    data.update([&](AlbumListEntity& held) { held.data.list1[size_t(index)].focused = focused; });
}

QCoro::Task<> VideoAlbumListController::getAlbumList() {
    const qint64 asked = page;
    QPointer<VideoAlbumListController> self(this);
    auto provider = albumProvider;
    kit::HttpReply reply;
    try {
        reply = co_await provider->getAlbum(asked);
    } catch (...) {
        if (self) pager_.failed(asked);
        throw;
    }
    if (!self || isClosed()) co_return;
    if (!reply.isOk() || !reply.hasCode(1) || !reply.map()) {
        pager_.failed(asked);
        co_return;
    }
    auto parsed = kit::json::tryParse<AlbumListEntity>(*reply.map());
    if (!parsed) {
        pager_.failed(asked);
        co_return;
    }
    const std::size_t received = parsed->data.list1.size();
    data.update([&](AlbumListEntity& held) {
        auto& list = held.data.list1;
        list.insert(list.end(), parsed->data.list1.begin(), parsed->data.list1.end());
    });
    pager_.succeeded(asked, received);
}
