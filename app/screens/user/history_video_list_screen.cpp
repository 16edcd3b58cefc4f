/*
 * Fetches stored video rows of one kind from the local database and shows them as focusable cards.
 * A chosen tab sets the controller's selectedType and then starts getData, which replaces data
 * when its query succeeds; the page watches both values and rebuilds the grid through syncGrid.
 * Focus nodes belong to the controller and are reused by index or label, so a rebuilt card takes
 * over the node of the card before it. While the page is built, the controller has to exist before
 * the frame, and the frame before the grid is set up and laid out.
 */
#include "screens/user/history_video_list_screen.h"

#include "db/app_db.h"
#include "models/home_top_title_entity.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "tools/first_focus.h"
#include "tools/nav_utils.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/console.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

using kit::print;

}  // namespace

// ---- controller ----

HistoryVideoListController::HistoryVideoListController() : db(kit::find<AppDb>()) {}

void HistoryVideoListController::onReady() {
    kit::spawn(getData(), QStringLiteral("HistoryVideoListController.getData"));
}

// The kind is read once, before the query suspends, so a tab chosen meanwhile doesn't alter this
// load. It gets its own load with a later ticket instead.
QCoro::Task<> HistoryVideoListController::getData() {
    const int type = selectedType();
    // Loads run one after another; the last one issued is the one the tabs asked for last.
    const kit::Latest::Ticket load = loads_.next();
    std::optional<std::vector<Video>> rows;
    try {
        // Not a conditional expression: GCC 12 mishandles a co_await in each of its branches.
        if (type != 0) {
            rows = co_await kit::guarded(this, loads_, load, db->videosByType(type));
        } else {
            rows = co_await kit::guarded(this, loads_, load, db->allVideos());
        }
    } catch (const std::exception& e) {
        // A failed query returns before firstLoad is cleared, so the next load that succeeds still
        // moves the focus to the first card.
        print(QStringLiteral("history: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    // An empty optional means there is no result to apply and the old list stays. An empty vector
    // is a result and does clear the list.
    if (!rows) co_return;
    data.set(std::move(*rows));
    // The first applied load alone moves the focus. Later loads follow a tab choice, and moving it
    // then would pull the viewer off the tab row.
    if (firstLoad) {
        firstLoad = false;
        focusAfterNextFrame(this, [this] { return getGridFocusNode(0); });
    }
}

// Nodes are made on demand and stay in the map when the list shrinks. Index 0 therefore has the
// same node under every kind, and buildCard must give it a new onActivate each time.
MyFocusNode* HistoryVideoListController::getGridFocusNode(int index) {
    auto it = gridFocusNodes.find(index);
    if (it != gridFocusNodes.end()) return it->second;
    auto* node = new MyFocusNode(std::nullopt, QString::number(index), this);
    node->setDebugLabel(QStringLiteral("history-card-%1").arg(index));
    gridFocusNodes[index] = node;
    return node;
}

// The map is keyed by the untranslated label. The focus handler is connected just once, when the
// node is made, because later calls return early.
MyFocusNode* HistoryVideoListController::getTopTitleFocus(const QString& label) {
    auto it = tabFocusNodes.find(label);
    if (it != tabFocusNodes.end()) return it->second;
    auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
    node->setDebugLabel(QStringLiteral("history-tab-") + label);
    tabFocusNodes[label] = node;
    connect(node, &ui::FocusNode::focusChanged, this,
            [this, label](bool has) { tabHasFocus.update([&](auto& map) { map[label] = has; }); });
    return node;
}

// Two fixed tabs come first, then the home tabs that match a known kind in home order, then the
// one for all rows. Home types "tv" and "movie", in that order, give the codes 8, 7, 2, 1, 0. An
// entry that matches nothing adds no tab.
std::vector<std::pair<QString, int>> HistoryVideoListController::tabsFor(
    const std::vector<Navbar>& navbar) {
    struct Kind {
        const char16_t* title;
        const char* homeType;
        int code;
    };
    // A home tab is known by its caption or by the feed type it selects: the captions come in
    // the viewer's language (Chinese ones match no Uyghur title), the types do not. The label is
    // always the Uyghur key, so that the translation table names it.
    static constexpr Kind known[] = {
        {u"ناخشىلار MV", "Mv", 5}, {u"پروگرامما", "ZongYi", 10}, {u"كارتونلار", "cartoon", 3},
        {u"كىنو", "movie", 1},     {u"قىسىملىق", "tv", 2},
    };
    std::vector<std::pair<QString, int>> tabs = {{QStringLiteral("توپلام"), 8},
                                                 {QStringLiteral("چولپانلار"), 7}};
    for (const Navbar& entry : navbar) {
        // The caption is tried against all kinds before the type is looked at, so a matching
        // caption wins over a type that points elsewhere.
        const Kind* kind = std::ranges::find_if(known, [&entry](const Kind& k) {
            return entry.title && *entry.title == QStringView(k.title);
        });
        if (kind == std::end(known))
            kind = std::ranges::find_if(known, [&entry](const Kind& k) {
                return entry.type && *entry.type == QLatin1String(k.homeType);
            });
        if (kind != std::end(known)) tabs.emplace_back(QString::fromUtf16(kind->title), kind->code);
    }
    tabs.emplace_back(QStringLiteral("بارلىق"), 0);
    return tabs;
}

std::vector<Navbar> HistoryVideoListController::homeTabs() {
    // Only the home page registers its controller; without it there are no home tabs to read.
    if (!kit::isRegistered<CommonHomeScreenController>()) return {};
    return kit::find<CommonHomeScreenController>()->topTitle().data.navbar;
}

// ---- page ----

HistoryVideoList::HistoryVideoList(QWidget* parent)
    : PersonalListPage(QStringLiteral("كۆرگەنلىرىم"), parent) {
    controller_ = kit::Registry::instance().putNew<HistoryVideoListController>();
    getScreenMainView();
}

HistoryVideoList::~HistoryVideoList() = default;

// The returned 1.0 is also the mark by which buildCard recognises a square kind, so a new square
// kind must return exactly that value.
double HistoryVideoList::cellAspectFor(int selectedType) {
    return selectedType == 8 || selectedType == 5 ? 1.0 : 0.5527522935779816;
}

void HistoryVideoList::getScreenMainView() {
    buildGridView();
    layoutChildren();
}

void HistoryVideoList::buildGridView() {
    buildFrame(HistoryVideoListController::tabsFor(HistoryVideoListController::homeTabs()),
               [this](const QString& label, int code, QWidget* row) {
                   print(label + QLatin1Char(' ') + QString::number(code));
                   return buildButtonItem(label, code, row);
               });
    grid_->setGaps(26, 46);
    grid_->setCellAspect(cellAspectFor(controller_->selectedType()));
    grid_->setCellBuilder([this](int index, QWidget* parent) { return buildCard(index, parent); });
    // The kind changes before its rows arrive, so the old rows can be shown for a moment in the
    // new kind's cell shape.
    kit::rebuildOn(
        this, [this] { syncGrid(); }, controller_->data, controller_->selectedType);
    syncGrid();
}

KindTab* HistoryVideoList::buildButtonItem(const QString& label, int code, QWidget* row) {
    MyFocusNode* node = controller_->getTopTitleFocus(label);
    auto* tab = new KindTab(kit::tr(label), code, node, controller_->selectedType, row);
    // The node keeps this closure and the controller owns the node, so a shared pointer here would
    // keep the controller alive through itself.
    std::weak_ptr<HistoryVideoListController> weak = controller_;
    chooseOnFocus(tab, node, [weak, code] {
        auto c = weak.lock();
        if (!c) return;
        c->selectedType.set(code);
        kit::spawn(c->getData(), QStringLiteral("HistoryVideoListController.getData"));
    });
    return tab;
}

QWidget* HistoryVideoList::buildCard(int index, QWidget* parent) {
    const auto& rows = controller_->data();
    if (index < 0 || index >= int(rows.size())) return nullptr;
    const Video& row = rows[size_t(index)];
    // The shape follows the chosen tab and not the row: under kind 0 a row of type 8 gets the tall
    // frame of 380.
    const bool square = cellAspectFor(controller_->selectedType()) == 1.0;
    PosterGridCard::Look look;
    look.frameHeight = square ? 200 : 380;
    look.maxFrameWidth = 260;
    look.fit = views::ImageFit::Cover;
    MyFocusNode* node = controller_->getGridFocusNode(index);
    auto* card =
        new PosterGridCard(index, node, controller_->focusedIndex, row.thumb.value_or(QString()),
                           row.title.value_or(QString()), look, parent);
    std::weak_ptr<HistoryVideoListController> weak = controller_;
    // Copied out of the row, because data can be replaced while the node still holds the handler.
    // A missing type counts as 0 and opens the movie page.
    const std::optional<qint64> vid = row.vid;
    const qint64 type = row.type.value_or(0);
    followCardFocus(card, weak, index);
    node->onActivate = [weak, index, vid, type] {
        if (auto c = weak.lock()) c->focusedIndex.set(index);
        if (!vid) return;  // a row without an id opens nothing
        if (type == 7) {
            openStarShowPage(*vid);
        } else if (type == 8) {
            openToplamShowPage(*vid);
        } else {
            openMovieDetailPage(*vid);
        }
    };
    return card;
}

// The rebuild is asked for even if the count is unchanged, since two kinds can have equally many
// rows with different contents.
void HistoryVideoList::syncGrid() {
    grid_->setCellAspect(cellAspectFor(controller_->selectedType()));
    grid_->setCount(int(controller_->data().size()));
    grid_->rebuild();
}
