#include "screens/stars/star_list_screen_controller.h"

#include "providers/star_provider.h"

#include "kit/registry.h"
#include "kit/task.h"

#include <QPointer>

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

void StarListScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &StarListScreenController::onScroll);
}

void StarListScreenController::onReady() {
    if (!pager_.startFirst()) return;
    kit::spawn(getStarList(), QStringLiteral("getStarList"));
}

void StarListScreenController::onScroll() {
    if (!PageLoader::nearEnd(*scrollController)) return;
    if (!pager_.startNext()) return;
    kit::spawn(getStarList(), QStringLiteral("getStarList"));
}

QCoro::Task<> StarListScreenController::getStarList() {
    const qint64 asked = page;
    QPointer<StarListScreenController> self(this);
    auto provider = starProvider;
    kit::HttpReply reply;
    try {
        reply = co_await provider->getStarList(asked);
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
    auto parsed = kit::json::tryParse<StarListEntity>(*reply.map());
    if (!parsed) {
        pager_.failed(asked);
        co_return;
    }
    const std::size_t received = parsed->data.moreInfo.size();
    data.update([&](StarListEntity& held) {
        auto& list = held.data.moreInfo;
        list.insert(list.end(), parsed->data.moreInfo.begin(), parsed->data.moreInfo.end());
    });
    pager_.succeeded(asked, received);
}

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
