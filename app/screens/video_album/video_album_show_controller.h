#pragma once
// One album's page: the album's info and its titles, 18 to a page, and the favourite toggle.
// Registered by type by the page, so one album page exists at a time; it ends with its route.
// An info whose id is 0 (or absent) is no album: nothing is shown and nothing recorded.

#include "models/album_show_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class AlbumProvider;
class CollectProvider;

inline auto& albumShowItems(AlbumShowEntity& e) {
    return e.data.list1;
}

class VideoAlbumShowController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr std::size_t kPageSize = 18;

    // Reads the album's id from the route parameter `id`.
    VideoAlbumShowController();
    ~VideoAlbumShowController() override;

    void onInit() override;
    void onReady() override;

    kit::Rx<AlbumShowEntity> data;
    std::shared_ptr<AlbumProvider> albumProvider;
    QString id;
    kit::Rx<bool> favouriteFocused{false};
    ui::ScrollController* scrollController;
    qint64 page = 1;
    bool hasMore = false;
    bool loading = false;

    // The album is shown: the held info names an album.
    bool hasAlbum() const { return data().data.info.id.value_or(0) != 0; }

    QCoro::Task<> getShowDate();
    // Toggles the favourite of the album whose id (as text) is given.
    QCoro::Task<> collectVideo(QString albumId);

    static AlbumShowEntity emptyReply();

  private:
    // Every page refreshes the album's history row.
    void recordVisit();
    std::shared_ptr<CollectProvider> collectProvider_;
    using Feed = PagedFeed<AlbumShowEntity, albumShowItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, loading, feedSettings()};
};
