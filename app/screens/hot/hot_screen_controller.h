#pragma once
// The hot list's state: the ranking of one kind of title over one period, page by page. Made by
// the page's build and released with its route.

#include "models/hot_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <memory>

class HotProvider;

inline auto& hotListItems(HotEntity& e) {
    return e.data.moreInfo;
}

class HotScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr int kPageSize = 24;

    HotScreenController();
    ~HotScreenController() override;

    void onInit() override;
    void onReady() override;

    kit::Rx<HotEntity> data;
    ui::ScrollController* scrollController;
    qint64 page = 1;
    kit::Rx<qint64> type{1};
    kit::Rx<QString> hot{QStringLiteral("month")};
    bool hasMore = false;
    kit::Rx<std::map<QString, int>> cardFocused;
    bool firstLoad = true;
    kit::Rx<std::map<QString, bool>> buttonFocused;

    QCoro::Task<> getData();
    ui::FocusNode* getGridFocusNode(int index);
    ui::FocusNode* getTopTitleFocus(const QString& label);

    // A selector's choice: page 1 of that ranking at once, also for the choice already made.
    void chooseType(qint64 value);
    void chooseHot(const QString& value);
    // A page request is sent and its reply not yet handled.
    bool loading() const { return inFlight_; }

    static HotEntity emptyReply();

  private:
    std::shared_ptr<HotProvider> provider_;
    std::map<QString, ui::FocusNode*> buttonFocusNodes_;
    std::map<int, ui::FocusNode*> gridFocusNodes_;
    bool inFlight_ = false;
    // Each request supersedes the ones before it: a reply (or failure) of an older one is
    // dropped, so crossing replies never show an older choice or an error it no longer owns.
    using Feed = PagedFeed<HotEntity, hotListItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, data, page, hasMore, inFlight_, feedSettings()};
};
