/*
 * Shows the user's collected items as a paged poster grid with one tab per kind. Focusing a tab
 * leads to selectType, which asks feed_ for the first page; getData fetches it through the
 * provider, and a change of data or selectedType brings the page to syncGrid. Scrolling is
 * reported back to feed_ so that further pages can be loaded. The focus nodes belong to the
 * controller and are found by grid index or tab label, so they can outlast the cards and tabs
 * built around them.
 */
#include "screens/user/collect_video_list_screen.h"

#include "providers/collect_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/first_focus.h"
#include "tools/nav_utils.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/config.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"
#include "ui/scroll/scroll_view.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCollect, "velmor.app.collect", QtWarningMsg)

// ---- controller ----

CollectVideoListController::CollectVideoListController()
    : scrollController(new ui::ScrollController(this)), provider(kit::find<CollectProvider>()) {
    // Gives the grid a valid, empty list to read before the first reply, since syncGrid already
    // runs while the page is being constructed.
    CollectListEntity empty;
    empty.code = 200;
    empty.msg = QString();
    empty.data.filter = kit::json::Json::array();
    data.set(std::move(empty));
}

CollectVideoListController::~CollectVideoListController() = default;

CollectVideoListController::Feed::Settings CollectVideoListController::feedSettings() {
    Feed::Settings s;
    s.pageSize = std::size_t(pageSize);
    s.request = [this] { return getData(); };
    s.name = QStringLiteral("CollectVideoListController.getData");
    s.firstPage = Feed::FirstPage::Replace;
    s.inFlight = Feed::InFlight::Supersede;
    s.log = lcCollect;
    s.onNoReply = [] { ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى")); };
    s.onOtherCode = [this](const kit::HttpReply& reply) { return askForLogin(reply); };
    s.onLoaded = [this](qint64) {
        // Only the first load moves focus to card 0. Tabs load when they gain focus, so repeating
        // this would pull focus off the tab the user has just reached.
        if (firstLoad) {
            firstLoad = false;
            focusAfterNextFrame(this, [this] { return getGridFocusNode(0); });
        }
        // The list may already stand near its end (a short first page on a tall window).
        kit::singleShot(0, this, [this] { feed_.scrolled(*scrollController); });
    };
    return s;
}

void CollectVideoListController::onInit() {
    auto scrolled = [this] { feed_.scrolled(*scrollController); };
    connect(scrollController, &ui::ScrollController::offsetChanged, this, scrolled);
    // Covers changes that involve no scrolling, such as a resized window that brings the end of
    // the list closer.
    connect(scrollController, &ui::ScrollController::metricsChanged, this, scrolled);
}

void CollectVideoListController::onReady() {
    selectType(0);
}

void CollectVideoListController::selectType(int code) {
    // Has to come before the request, because getData reads selectedType when it is called.
    selectedType.set(code);
    feed_.first();
}

QCoro::Task<> CollectVideoListController::getData() {
    // Provider and kind are copied into the request, so a tab change while it is pending does not
    // alter what it asks for.
    return feed_.load([p = provider, type = selectedType()](qint64 asked) {
        return p->collectVideoList(type, asked);
    });
}

bool CollectVideoListController::askForLogin(const kit::HttpReply& reply) {
    if (!reply.hasCode(2)) return false;
    // After a login the same kind and page are asked for again; without one the page is left.
    ShowLoginDialog(feed_.retryWhileOpen(), [] { kit::Navigator::instance().back(); });
    return true;
}

// Nodes are made on first use and kept per index, not per item: a rebuilt card 3 gets the same
// node back, along with any focus on it. That is why buildCard sets onActivate afresh on each
// build.
MyFocusNode* CollectVideoListController::getGridFocusNode(int index) {
    auto it = gridFocusNodes.find(index);
    if (it != gridFocusNodes.end()) return it->second;
    auto* node = new MyFocusNode(std::nullopt, QString::number(index), this);
    node->setDebugLabel(QStringLiteral("collect-card-%1").arg(index));
    gridFocusNodes[index] = node;
    return node;
}

MyFocusNode* CollectVideoListController::getTopTitleFocus(const QString& label) {
    auto it = tabFocusNodes.find(label);
    if (it != tabFocusNodes.end()) return it->second;
    auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
    node->setDebugLabel(QStringLiteral("collect-tab-") + label);
    tabFocusNodes[label] = node;
    // Connected once per node, since later calls return early with the cached one.
    connect(node, &ui::FocusNode::focusChanged, this,
            [this, label](bool has) { tabHasFocus.update([&](auto& map) { map[label] = has; }); });
    return node;
}

// Each label is both the key of the tab's focus node and the text handed to kit::tr. Code 0, which
// onReady selects, stands last. Code 8 is also tested in buildCard, so the two must change
// together.
const std::vector<std::pair<QString, int>>& CollectVideoListController::tabs() {
    static const std::vector<std::pair<QString, int>> table = {
        {QStringLiteral("توپلام"), 8},    {QStringLiteral("چولپانلار"), 7},
        {QStringLiteral("mv ناخشا"), 5},  {QStringLiteral("پروگرامما"), 10},
        {QStringLiteral("كارتونلار"), 3}, {QStringLiteral("كىنولار"), 1},
        {QStringLiteral("قىسىملىق"), 2},  {QStringLiteral("بارلىق"), 0},
    };
    return table;
}

// ---- page ----

CollectVideoList::CollectVideoList(QWidget* parent)
    : PersonalListPage(QStringLiteral("ساقلىۋالغانلىرىم"), parent) {
    // The controller looks the provider up in its constructor, so the provider has to be
    // registered first.
    kit::Registry::instance().putNew<CollectProvider>();
    controller_ = kit::Registry::instance().putNew<CollectVideoListController>();
    getScreenMainView();
}

CollectVideoList::~CollectVideoList() = default;

void CollectVideoList::getScreenMainView() {
    buildGridView();
    layoutChildren();
}

void CollectVideoList::buildGridView() {
    buildFrame(CollectVideoListController::tabs(),
               [this](const QString& label, int code, QWidget* row) {
                   return buildButtonItem(label, code, row);
               });
    grid_->setGaps(26, 26);
    grid_->setCellAspect(kCellAspect);
    grid_->setController(controller_->scrollController);
    grid_->setCellBuilder([this](int index, QWidget* parent) { return buildCard(index, parent); });
    kit::rebuildOn(
        this, [this] { syncGrid(); }, controller_->data, controller_->selectedType);
    syncGrid();
}

KindTab* CollectVideoList::buildButtonItem(const QString& label, int code, QWidget* row) {
    MyFocusNode* node = controller_->getTopTitleFocus(label);
    auto* tab = new KindTab(kit::tr(label), code, node, controller_->selectedType, row);
    // Held weakly because the controller is the parent of the node and a callback tied to that
    // node should not keep it alive.
    std::weak_ptr<CollectVideoListController> weak = controller_;
    chooseOnFocus(tab, node, [weak, code] {
        if (auto c = weak.lock()) c->selectType(code);
    });
    return tab;
}

QWidget* CollectVideoList::buildCard(int index, QWidget* parent) {
    const auto& items = controller_->data().data.list1;
    if (index < 0 || index >= int(items.size())) return nullptr;
    const CollectListItem& item = items[size_t(index)];
    PosterGridCard::Look look;
    look.frameHeight = 366;
    look.fit = views::ImageFit::Fill;
    MyFocusNode* node = controller_->getGridFocusNode(index);
    auto* card =
        new PosterGridCard(index, node, controller_->focusedIndex, item.thumb.value_or(QString()),
                           item.title.value_or(QString()), look, parent);
    std::weak_ptr<CollectVideoListController> weak = controller_;
    // These values are copied now, because the callback can run after data has been replaced, when
    // item would refer to a list that is gone.
    const std::optional<qint64> vid = item.vid;
    const QString kind = item.itemType.value_or(QString());
    const bool albumTab = controller_->selectedType() == 8;
    followCardFocus(card, weak, index);
    node->onActivate = [weak, index, vid, kind, albumTab] {
        if (auto c = weak.lock()) c->focusedIndex.set(index);
        if (!vid) return;  // a favourite without an id opens nothing
        // The star kind wins over the tab: on tab 8 a star item still opens the star page, while
        // an item without a kind opens the toplam page there and the movie page on the other tabs.
        if (kind == QLatin1String("star")) {
            openStarShowPage(*vid);
        } else if (kind == QLatin1String("toplam") || albumTab) {
            openToplamShowPage(*vid);
        } else {
            openMovieDetailPage(*vid);
        }
    };
    return card;
}

// Decides between extending the grid and building it anew. Going from 20 to 40 items of the same
// kind on page 2 keeps the built rows. After a tab change shownType_ may already hold the new kind
// when its first page arrives, so a longer list alone would look like an append; the page > 1 test
// tells the two apart.
void CollectVideoList::syncGrid() {
    const auto& items = controller_->data().data.list1;
    const int count = int(items.size());
    const int type = controller_->selectedType();
    // An appended page keeps the built rows (and the focus on them); anything else builds anew.
    const bool appended =
        type == shownType_ && count > shownCount_ && shownCount_ > 0 && controller_->page > 1;
    shownCount_ = count;
    shownType_ = type;
    grid_->setCount(count);
    if (!appended) grid_->rebuild();
}
