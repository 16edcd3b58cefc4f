#pragma once
// The category view's filters and result pages. Made once at start-up and kept for the run: the
// openers of the category view write its filters before they push the route.

#include "models/all_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <map>
#include <memory>
#include <optional>

class AllCategoryProvider;

inline auto& allCategoryItems(AllEntity& e) {
    return e.data.list1;
}

class AllCategoryScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr std::size_t kPageSize = 24;

    AllCategoryScreenController();
    ~AllCategoryScreenController() override;

    void onInit() override;

    ui::ScrollController* scrollController;
    ui::ScrollController* gridScrollController;
    qint64 page = 1;
    kit::Rx<AllEntity> data;
    kit::Rx<qint64> type{2};
    kit::Rx<QString> catId{QStringLiteral("0")};
    kit::Rx<QString> cityId{QStringLiteral("0")};
    kit::Rx<QString> year{QStringLiteral("0")};
    kit::Rx<QString> hasType{QStringLiteral("0")};
    kit::Rx<QString> order{QStringLiteral("0")};
    bool loading = false;
    kit::Rx<bool> showFilters{true};
    bool hasMore = false;

    void clearAll();
    void clearAllDate();
    void updateClickParamByItem(const AllFilterItem& item);
    QCoro::Task<> getDate();
    void addFirstRow(AllEntity& reply) const;
    AllFilterItem addOneItem(const QString& title, int value) const;
    ui::FocusNode* getResultFocusNode(qint64 index);

    static AllEntity emptyReply();
    // The value of a "type" entry: a decimal integer, or nothing.
    static std::optional<qint64> decimalInteger(const QString& text);

  private:
    std::shared_ptr<AllCategoryProvider> provider_;
    std::map<qint64, ui::FocusNode*> resultFocusNodes_;
    // Every load supersedes the ones before it: a reply to an older filter choice, or to a
    // visit that closed, is dropped, its failure too, and only the newest clears `loading`.
    using Feed = PagedFeed<AllEntity, allCategoryItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, loading, feedSettings()};
};

// The category page's companion: starts the first load 200 ms after the page opens and resets
// the controller when the page closes. Registered by the page, so it ends with the route.
class AllCurrentProvider : public kit::Controller {
    Q_OBJECT
  public:
    void onInit() override;
    void onClose() override;
};
