#pragma once
// One star's page: the star's info and its titles, 18 to a page, and the favourite toggle. One
// controller per star, registered by the route's binding under the route parameter `tag`; it
// ends with its route, and whatever it still awaits then finds it closed and touches nothing.

#include "models/star_show_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class StarProvider;
class CollectProvider;

inline auto& starShowItems(StarShowEntity& e) {
    return e.data.movie;
}

class StarShowScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr std::size_t kPageSize = 18;

    // The star's id comes from the route parameter `id` when the controller is made.
    explicit StarShowScreenController(QString id);
    ~StarShowScreenController() override;

    void onInit() override;
    void onReady() override;

    std::shared_ptr<StarProvider> starProvider;
    kit::Rx<StarShowEntity> data;
    kit::Rx<bool> loaded{false};
    QString id;
    kit::Rx<bool> favouriteFocused{false};
    ui::ScrollController* scrollController;
    qint64 page = 1;
    bool hasMore = false;
    bool loading = false;

    QCoro::Task<> getShowInfo(QString id);
    QCoro::Task<> collectStar();

    static StarShowEntity emptyReply();

  private:
    // The history keeps the star under the id the service gave; every page refreshes its row.
    void recordVisit();
    std::shared_ptr<CollectProvider> collectProvider_;
    using Feed = PagedFeed<StarShowEntity, starShowItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, loading, feedSettings()};
};
