/*
 * Keeps the chosen type and period and loads their ranking through a paged feed that works on this
 * object's data, page and flags. A choice is stored first and then starts the feed at its first
 * page; getData() combines the stored values with the page number the feed asks for. The provider
 * must already be registered when the controller is constructed. Focus nodes are made on demand
 * and live as long as the controller.
 */
#include "screens/hot/hot_screen_controller.h"

#include "providers/hot_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/first_focus.h"

#include "kit/registry.h"
#include "kit/task.h"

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

// Runs while feed_ is being constructed as the last member, so it only captures this and reads no
// state.
HotScreenController::Feed::Settings HotScreenController::feedSettings() {
    Feed::Settings s;
    s.pageSize = std::size_t(kPageSize);
    s.request = [this] { return getData(); };
    s.name = QStringLiteral("getData");
    s.firstPage = Feed::FirstPage::Replace;
    s.inFlight = Feed::InFlight::Supersede;
    s.log = nullptr;
    s.onNoReply = [] { ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى")); };
    // A viewer who is not logged in sees the same notice as for a failed request.
    s.onOtherCode = [](const kit::HttpReply& reply) {
        if (reply.hasCode(2)) ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
        return false;
    };
    s.onLoaded = [this](qint64) {
        // Only the first successful load moves the focus to the grid; later ones leave it, or
        // choosing a selector would pull the focus away from it. The wait of a frame gives the
        // grid time to build card 0.
        if (!firstLoad) return;
        firstLoad = false;
        focusAfterNextFrame(this, [this] { return getGridFocusNode(0); });
    };
    return s;
}

void HotScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void HotScreenController::onReady() {
    feed_.first();
}

void HotScreenController::chooseType(qint64 value) {
    // Set before the request, because getData() reads the value when it is called.
    type.set(value);
    feed_.first();
}

void HotScreenController::chooseHot(const QString& value) {
    hot.set(value);
    feed_.first();
}

QCoro::Task<> HotScreenController::getData() {
    // Type and period are copied, so a choice made while the request runs does not alter it, and
    // the shared pointer keeps the provider alive meanwhile.
    return feed_.load([p = provider_, hot = hot.value(), type = type.value()](qint64 asked) {
        return p->getHotList(hot, type, asked);
    });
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
    // Reached only when the node is new, so each label has one connection however often it is
    // asked for.
    connect(node, &ui::FocusNode::focusChanged, this, [this, label](bool has) {
        buttonFocused.update([&](std::map<QString, bool>& m) { m[label] = has; });
    });
    return node;
}
