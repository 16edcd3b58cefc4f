#include "screens/video_album/video_album_show_controller.h"

#include "providers/album_provider.h"
#include "providers/collect_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/history_tool.h"

#include "kit/guard.h"
#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"

#include <QPointer>

#include <optional>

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
    return feed_.load([provider = albumProvider, albumId = id](qint64 asked) {
        return provider->getAlbumDetail(albumId, asked);
    });
}

void VideoAlbumShowController::recordVisit() {
    // Album 0 is no album: it is neither shown nor recorded.
    const AlbumShowInfo& info = data().data.info;
    if (info.id.value_or(0) > 0) {
        kit::spawn(
            saveVideo(kit::Time::now(), info.thumb, info.title, QStringLiteral("toplam"), *info.id),
            QStringLiteral("saveVideo"));
    }
}

QCoro::Task<> VideoAlbumShowController::collectVideo(QString albumId) {
    auto provider = collectProvider_;
    const QPointer<kit::Route> notice = ShowWaitingDialog();
    std::optional<kit::HttpReply> answer;
    try {
        answer = co_await kit::guarded(this, provider->collectVideo(albumId));
    } catch (...) {
        answer = kit::HttpReply{};
    }
    CloseWaitingDialog(notice);
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    if (!reply.isOk()) {
        ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
        co_return;
    }
    if (reply.hasCode(2)) {
        QPointer<VideoAlbumShowController> self(this);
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
