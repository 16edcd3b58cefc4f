#pragma once
// The search page's state: the query built from the on-screen keys, the keyboard the page shows
// and the results, loaded page by page and from page 1 again after every key. The page registers
// it by type, so it ends with the page's route; the on-screen keyboards find it by type.

#include "models/search_entity.h"
#include "tools/paged_feed.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/focus/focus_node.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class SearchProvider;

// One group of the nine-key keyboard as it hands it on: "number" its digit, "c" its four letter
// places (empty texts where a place has no letter). Empty until a group is chosen.
struct Ug9KeyGroup {
    int number = 0;
    QStringList c;
    bool operator==(const Ug9KeyGroup&) const = default;
};

inline auto& searchResultItems(SearchEntity& e) {
    return e.data.list;
}

class SearchScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr int kPageSize = 16;
    static constexpr int kScrollTopMs = 300;

    SearchScreenController();
    ~SearchScreenController() override;

    void onInit() override;

    std::shared_ptr<SearchProvider> provider;
    kit::Rx<bool> isT9{false};
    // "ug_32", "ug_9", "number" or "ug_9_detail".
    kit::Rx<QString> keyboardType{QStringLiteral("ug_32")};
    Ug9KeyGroup detailKeyboard;
    kit::Rx<QString> query;
    qint64 page = 1;
    // The hamza vowels and their bare forms, in this order; the empty key stands for a blank.
    const std::vector<std::pair<QString, QString>> hamzaMap;
    ui::FocusNode* t9ButtonFocus;
    ui::FocusNode* fullKeyboardButtonFocus;
    bool hasMore = false;
    ui::ScrollController* scrollController;
    bool loading = false;
    kit::Rx<SearchEntity> results;

    // The query after one key (pure): delete, the space key, the hamza rule, anything else
    // appended.
    QString applyKey(const QString& current, const QString& key) const;
    // Applies one key to the query and loads page 1 for it at once.
    void processKeyEvent(const QString& key);
    void updateKeyboardType(const QString& name);
    void updateDetailKeyboard(const Ug9KeyGroup& group);
    // Loads page `page` for the query.
    QCoro::Task<> getData();
    void initFocusNodes();

    static SearchEntity emptyResults();
    static const QString& spaceKey();

  private:
    // Every request supersedes the ones before it: a slow reply of an older query or of a
    // superseded page changes nothing, and leaves `loading` to the newest.
    using Feed = PagedFeed<SearchEntity, searchResultItems>;
    Feed::Settings feedSettings();
    Feed feed_{this, results, page, hasMore, loading, feedSettings()};
};
