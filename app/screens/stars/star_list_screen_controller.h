#pragma once
// The star list's state: the stars received so far, page by page (12 to a page), and the focus
// node and focus flag of every card by its index. Registered by type by the page.

#include "models/star_list_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <map>
#include <memory>

class StarProvider;

inline auto& starListItems(StarListEntity& e) {
    return e.data.moreInfo;
}

class StarListScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr std::size_t kPageSize = 12;

    StarListScreenController();
    ~StarListScreenController() override;

    void onInit() override;
    void onReady() override;

    std::shared_ptr<StarProvider> starProvider;
    ui::ScrollController* scrollController;
    kit::Rx<StarListEntity> data;
    qint64 page = 1;
    bool hasMore = false;
    // A page request is on its way (the first included): one at a time.
    bool loading = false;
    std::map<int, ui::FocusNode*> focusNodes;
    kit::Rx<std::map<int, bool>> focusedByIndex;

    // Loads the page numbered `page` and appends it.
    QCoro::Task<> getStarList();
    ui::FocusNode* getTopTitleFocus(int index);

    static StarListEntity emptyReply();

  private:
    using Feed = PagedFeed<StarListEntity, starListItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, loading, feedSettings()};
};
