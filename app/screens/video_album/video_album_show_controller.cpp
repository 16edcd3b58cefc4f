#include "screens/video_album/video_album_show_controller.h"

#include "providers/album_provider.h"
#include "providers/collect_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/history_tool.h"

#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"

#include <QPointer>

VideoAlbumShowController::VideoAlbumShowController()
    : data(emptyReply()),
      albumProvider(kit::find<AlbumProvider>()),
      id(kit::Navigator::instance().parameter(QStringLiteral("id"))),
      scrollController(new ui::ScrollController(this)),
      collectProvider_(kit::find<CollectProvider>()) {}

VideoAlbumShowController::~VideoAlbumShowController() = default;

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

void VideoAlbumShowController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &VideoAlbumShowController::onScroll);
}

void VideoAlbumShowController::onReady() {
    if (!pager_.startFirst()) return;
    kit::spawn(getShowDate(), QStringLiteral("getShowDate"));
}

void VideoAlbumShowController::onScroll() {
    if (!PageLoader::nearEnd(*scrollController)) return;
    if (!pager_.startNext()) return;
    kit::spawn(getShowDate(), QStringLiteral("getShowDate"));
}

QCoro::Task<> VideoAlbumShowController::getShowDate() {
    const qint64 asked = page;
    QPointer<VideoAlbumShowController> self(this);
    auto provider = albumProvider;
    kit::HttpReply reply;
    try {
        reply = co_await provider->getAlbumDetail(id, asked);
    } catch (...) {
        if (self) pager_.failed(asked);
        throw;
    }
    if (!self || isClosed()) co_return;
    logReplyBody(reply);
    if (!reply.isOk() || !reply.hasCode(1) || !reply.map()) {
        pager_.failed(asked);
        co_return;
    }
    auto parsed = kit::json::tryParse<AlbumShowEntity>(*reply.map());
    if (!parsed) {
        pager_.failed(asked);
        co_return;
    }
    const std::size_t received = parsed->data.list1.size();
    if (asked <= 1) {
        data.set(std::move(*parsed));
    } else {
        data.update([&](AlbumShowEntity& held) {
            auto& list = held.data.list1;
            list.insert(list.end(), parsed->data.list1.begin(), parsed->data.list1.end());
        });
    }
    pager_.succeeded(asked, received);
    // Album 0 is no album: it is neither shown nor recorded.
    const AlbumShowInfo& info = data().data.info;
    if (info.id.value_or(0) > 0) {
        kit::spawn(
            saveVideo(kit::Time::now(), info.thumb, info.title, QStringLiteral("toplam"), *info.id),
            QStringLiteral("saveVideo"));
    }
}

QCoro::Task<> VideoAlbumShowController::collectVideo(QString albumId) {
    QPointer<VideoAlbumShowController> self(this);
    auto provider = collectProvider_;
    const QPointer<kit::Route> notice = ShowWaitingDialog();
    kit::HttpReply reply;
    try {
        reply = co_await provider->collectVideo(albumId);
    } catch (...) {
        reply = kit::HttpReply{};
    }
    CloseWaitingDialog(notice);
    if (!self || isClosed()) co_return;
    if (!reply.isOk()) {
        ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
        co_return;
    }
    if (reply.hasCode(2)) {
        ShowLoginDialog([self, albumId] {
            if (!self || self->isClosed()) return;
            kit::singleShot(kRetryAfterLoginMs, self.data(), [self, albumId] {
                if (!self || self->isClosed()) return;
                kit::spawn(self->collectVideo(albumId), QStringLiteral("collectVideo"));
            });
        });
        co_return;
    }
    if (reply.hasCode(1)) {
        const QString info =
            reply.map() ? kit::json::text(*reply.map(), "data.info").valueOr(QString()) : QString();
        ShowSuccessDialog(info == QLatin1String("add") ? QStringLiteral("ساقلاش ئۇتۇقلۇق بولدى")
                                                       : QStringLiteral("يۇيۇش ئۇتۇقلۇق بولدى"));
    }
}
