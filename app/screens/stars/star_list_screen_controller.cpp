/*
 * Loads the star list page by page and keeps one focus node per card index. onReady asks the feed
 * for the first page and scrolling reports to the same feed, which fetches through getStarList.
 * Nodes are made on demand, and their focus changes are written to focusedByIndex, which the cards
 * listen to.
 */
#include "screens/stars/star_list_screen_controller.h"

#include "providers/star_provider.h"

#include "kit/registry.h"

StarListScreenController::StarListScreenController()
    : starProvider(kit::find<StarProvider>()),
      scrollController(new ui::ScrollController(this)),
      data(emptyReply()) {}

StarListScreenController::~StarListScreenController() = default;

StarListEntity StarListScreenController::emptyReply() {
    StarListEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

StarListScreenController::Feed::Settings StarListScreenController::feedSettings() {
    Feed::Settings s;
    s.pageSize = kPageSize;
    s.request = [this] { return getStarList(); };
    s.name = QStringLiteral("getStarList");
    return s;
}

void StarListScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void StarListScreenController::onReady() {
    feed_.first();
}

QCoro::Task<> StarListScreenController::getStarList() {
    return feed_.load(
        [provider = starProvider](qint64 asked) { return provider->getStarList(asked); });
}

// The node belongs to the controller, so it outlives the card using it. Repeated calls return the
// same node and connect nothing twice; losing the focus stores false and leaves the entry in
// place.
ui::FocusNode* StarListScreenController::getTopTitleFocus(int index) {
    auto it = focusNodes.find(index);
    if (it != focusNodes.end()) return it->second;
    auto* node = new ui::FocusNode(this);
    focusNodes.emplace(index, node);
    connect(node, &ui::FocusNode::focusChanged, this, [this, index, node] {
        focusedByIndex.update([&](std::map<int, bool>& map) { map[index] = node->hasFocus(); });
    });
    return node;
}
