#include "screens/hot/hot_screen_controller.h"

#include "providers/hot_provider.h"
#include "tools/dialogs/error_dialog.h"

#include "kit/registry.h"
#include "kit/task.h"
#include "ui/screen_scale.h"

#include <cmath>

HotScreenController::HotScreenController()
    : data(emptyReply()),
      scrollController(new ui::ScrollController(this)),
      provider_(kit::find<HotProvider>()) {}

HotScreenController::~HotScreenController() = default;

HotEntity HotScreenController::emptyReply() {
    HotEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

void HotScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &HotScreenController::onScroll);
}

void HotScreenController::onReady() {
    page = 1;
    kit::spawn(getData(), QStringLiteral("getData"));
}

void HotScreenController::onScroll() {
    if (scrollController->positionCount() != 1) return;
    const double distance =
        std::abs(scrollController->maxScrollExtent() - scrollController->offset());
    if (distance < ui::w(kLoadMoreDistance) && hasMore && !inFlight_) {
        page += 1;
        kit::spawn(getData(), QStringLiteral("getData"));
    }
}

void HotScreenController::chooseType(qint64 value) {
    page = 1;
    type.set(value);
    kit::spawn(getData(), QStringLiteral("getData"));
}

void HotScreenController::chooseHot(const QString& value) {
    page = 1;
    hot.set(value);
    kit::spawn(getData(), QStringLiteral("getData"));
}

void HotScreenController::failed(qint64 askedPage, bool showDialog) {
    // A failed further page steps back, so a later scroll asks for it again.
    if (askedPage > 1 && page == askedPage) page = askedPage - 1;
    if (showDialog) ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
}

QCoro::Task<> HotScreenController::getData() {
    inFlight_ = true;
    const qint64 askedPage = page;
    const kit::Latest::Ticket ticket = requests_.next();
    auto provider = provider_;
    kit::HttpReply reply;
    bool threw = false;
    try {
        // The page closed, or a newer choice asked since: this reply is no longer wanted.
        auto answer = co_await kit::guarded(this, requests_, ticket,
                                            provider->getHotList(hot.value(), type.value(), askedPage));
        if (!answer) co_return;
        reply = std::move(*answer);
    } catch (...) {
        threw = true;
    }
    inFlight_ = false;
    if (threw || !reply.isOk()) {
        failed(askedPage, true);
        co_return;
    }
    if (reply.hasCode(2)) {
        failed(askedPage, true);
        co_return;
    }
    if (!reply.hasCode(1) || !reply.map()) {
        failed(askedPage, false);
        co_return;
    }
    auto parsed = kit::json::tryParse<HotEntity>(*reply.map());
    if (!parsed) {
        failed(askedPage, false);
        co_return;
    }
    const size_t received = parsed->data.moreInfo.size();
    if (askedPage == 1) {
        data.set(std::move(*parsed));
    } else {
        data.update([&](HotEntity& held) {
            auto& list = held.data.moreInfo;
            list.insert(list.end(), parsed->data.moreInfo.begin(), parsed->data.moreInfo.end());
        });
    }
    data.refresh();
    hasMore = received >= size_t(kPageSize);
    // The desktop gives no card the focus by itself.
    if (firstLoad) firstLoad = false;
}

ui::FocusNode* HotScreenController::getGridFocusNode(int index) {
    auto it = gridFocusNodes_.find(index);
    if (it != gridFocusNodes_.end()) return it->second;
    auto* node = new ui::FocusNode(this);
    gridFocusNodes_.emplace(index, node);
    return node;
}

ui::FocusNode* HotScreenController::getTopTitleFocus(const QString& label) {
    auto it = buttonFocusNodes_.find(label);
    if (it != buttonFocusNodes_.end()) return it->second;
    auto* node = new ui::FocusNode(label, this);
    buttonFocusNodes_.emplace(label, node);
    connect(node, &ui::FocusNode::focusChanged, this, [this, label](bool has) {
        buttonFocused.update([&](std::map<QString, bool>& m) { m[label] = has; });
    });
    return node;
}
