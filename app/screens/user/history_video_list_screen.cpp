#include "screens/user/history_video_list_screen.h"

#include "db/app_db.h"
#include "models/home_top_title_entity.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "tools/nav_utils.h"
#include "views/page_back_button.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "kit/console.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <exception>

namespace {

using kit::print;

constexpr double kTitleSize = views::kListTitleSize;
constexpr double kTitleTop = 30;
constexpr double kTabGap = 40;

}  // namespace

// ---- controller ----

HistoryVideoListController::HistoryVideoListController() : db(kit::find<AppDb>()) {}

void HistoryVideoListController::onReady() {
    kit::spawn(getData(), QStringLiteral("HistoryVideoListController.getData"));
}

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
        print(QStringLiteral("history: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    if (!rows) co_return;
    data.set(std::move(*rows));
    // No initial focus: the first arrow key finds the cards.
    firstLoad = false;
}

MyFocusNode* HistoryVideoListController::getGridFocusNode(int index) {
    auto it = gridFocusNodes.find(index);
    if (it != gridFocusNodes.end()) return it->second;
    auto* node = new MyFocusNode(std::nullopt, QString::number(index), this);
    node->setDebugLabel(QStringLiteral("history-card-%1").arg(index));
    gridFocusNodes[index] = node;
    return node;
}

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

std::vector<std::pair<QString, int>> HistoryVideoListController::tabsFor(
    const std::vector<Navbar>& navbar) {
    static const std::vector<std::pair<QString, int>> known = {
        {QStringLiteral("ناخشىلار MV"), 5}, {QStringLiteral("پروگرامما"), 10},
        {QStringLiteral("كارتونلار"), 3},   {QStringLiteral("كىنو"), 1},
        {QStringLiteral("قىسىملىق"), 2},
    };
    std::vector<std::pair<QString, int>> tabs = {{QStringLiteral("توپلام"), 8},
                                                 {QStringLiteral("چولپانلار"), 7}};
    for (const Navbar& entry : navbar) {
        if (!entry.title) continue;
        for (const auto& [title, code] : known)
            if (*entry.title == title) tabs.emplace_back(title, code);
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

HistoryVideoList::HistoryVideoList(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    controller_ = kit::Registry::instance().putNew<HistoryVideoListController>();
    getScreenMainView();
}

HistoryVideoList::~HistoryVideoList() = default;

double HistoryVideoList::cellAspectFor(int selectedType) {
    return selectedType == 8 || selectedType == 5 ? 1.0 : 0.5527522935779816;
}

void HistoryVideoList::getScreenMainView() {
    back_ = new PageBackButton(this);
    buildGridView();
    layoutChildren();
}

void HistoryVideoList::buildGridView() {
    tabRow_ = new QWidget(this);
    tabRow_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(ui::w(20)));
    // Left to right as listed: the row is centred, its order is the one the viewer reads.
    for (const auto& [label, code] :
         HistoryVideoListController::tabsFor(HistoryVideoListController::homeTabs())) {
        print(label + QLatin1Char(' ') + QString::number(code));
        KindTab* tab = buildButtonItem(label, code);
        row->addWidget(tab);
        tabs_.push_back(tab);
    }

    grid_ = new PosterGrid(this);
    // Filled with the colour the page paints under it, the list is opaque and scrolls by copying
    // its pixels.
    grid_->setAutoFillBackground(true);
    QPalette pal = grid_->palette();
    pal.setColor(QPalette::Window, QColor(views::kPageBackground));
    grid_->setPalette(pal);
    grid_->setGaps(26, 46);
    grid_->setCellAspect(cellAspectFor(controller_->selectedType()));
    grid_->setCellBuilder([this](int index, QWidget* parent) { return buildCard(index, parent); });
    kit::rebuildOn(
        this, [this] { syncGrid(); }, controller_->data, controller_->selectedType);
    syncGrid();
}

KindTab* HistoryVideoList::buildButtonItem(const QString& label, int code) {
    MyFocusNode* node = controller_->getTopTitleFocus(label);
    auto* tab = new KindTab(kit::tr(label), code, node, controller_->selectedType, tabRow_);
    std::weak_ptr<HistoryVideoListController> weak = controller_;
    auto select = [weak, code] {
        auto c = weak.lock();
        if (!c) return;
        c->selectedType.set(code);
        kit::spawn(c->getData(), QStringLiteral("HistoryVideoListController.getData"));
    };
    node->onActivate = select;
    connect(tab, &ui::FocusableWidget::focusChanged, tab, [select](bool has, bool restored) {
        // The focus given back when a page above closes is no choice of the viewer.
        if (has && !restored) select();
    });
    return tab;
}

QWidget* HistoryVideoList::buildCard(int index, QWidget* parent) {
    const auto& rows = controller_->data();
    if (index < 0 || index >= int(rows.size())) return nullptr;
    const Video& row = rows[size_t(index)];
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
    const qint64 vid = row.vid.value_or(0);
    const qint64 type = row.type.value_or(0);
    connect(card, &ui::FocusableWidget::focusChanged, card, [weak, index](bool has) {
        auto c = weak.lock();
        if (!c) return;
        if (has) {
            c->focusedIndex.set(index);
        } else if (c->focusedIndex() == index) {
            c->focusedIndex.set(-1);
        }
        c->focusedIndex.refresh();
    });
    node->onActivate = [weak, index, vid, type] {
        if (auto c = weak.lock()) c->focusedIndex.set(index);
        if (type == 7) {
            openStarShowPage(vid);
        } else if (type == 8) {
            openToplamShowPage(vid);
        } else {
            openMovieDetailPage(vid);
        }
    };
    return card;
}

void HistoryVideoList::syncGrid() {
    grid_->setCellAspect(cellAspectFor(controller_->selectedType()));
    grid_->setCount(int(controller_->data().size()));
    grid_->rebuild();
}

void HistoryVideoList::layoutChildren() {
    const QSize back = back_->sizeHint();
    back_->setGeometry(int(ui::w(20)), views::belowTitleStrip(ui::h(20)), back.width(),
                      back.height());
    const double titleBottom = ui::h(kTitleTop) + ui::w(kTitleSize) * 1.4;
    const QSize tabs = tabRow_->sizeHint();
    const int tabTop = int(titleBottom + ui::h(kTabGap));
    tabRow_->setGeometry((width() - tabs.width()) / 2, tabTop, tabs.width(), tabs.height());
    const int gridTop = tabTop + tabs.height() + int(ui::h(30));
    const int side = int(ui::w(60));
    grid_->setGeometry(side, gridTop, width() - 2 * side, height() - gridTop);
}

void HistoryVideoList::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void HistoryVideoList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(views::kPageBackground));
    const QRectF titleBox(0, ui::h(kTitleTop), width(), ui::w(kTitleSize) * 1.4);
    views::drawLine(p, titleBox, QStringLiteral("كۆرگەنلىرىم"), kTitleSize, Qt::AlignCenter);
}
