#pragma once
// The album list's state: the albums received so far, page by page (12 to a page). Each album
// carries its card's focus flag. Registered by type by the page.

#include "models/album_list_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <memory>

class AlbumProvider;

inline auto& albumListItems(AlbumListEntity& e) {
    return e.data.list1;
}

class VideoAlbumListController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr std::size_t kPageSize = 12;

    VideoAlbumListController();
    ~VideoAlbumListController() override;

    void onInit() override;
    void onReady() override;

    ui::ScrollController* scrollController;
    std::shared_ptr<AlbumProvider> albumProvider;
    kit::Rx<AlbumListEntity> data;
    qint64 page = 1;
    bool hasMore = false;
    // A page request is on its way (the first included): one at a time.
    bool loading = false;

    QCoro::Task<> getAlbumList();
    // The card of album `index` gained or lost the focus: its flag changes and the shown cards
    // repaint.
    void setFocused(int index, bool focused);

    static AlbumListEntity emptyReply();

  private:
    using Feed = PagedFeed<AlbumListEntity, albumListItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, loading, feedSettings()};
};
