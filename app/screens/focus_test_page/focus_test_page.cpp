/*
 * Builds a page that runs a navigator inside itself, with one route whose builder makes a vertical
 * list: two hand-placed buttons, a horizontal strip and a grid. Each button comes from buildButton
 * or buildListButton, which pair it with a focus node named after its text. One traversal policy
 * object is attached both to the home widget and to the page. The constructor registers the
 * navigator with the focus manager before starting it, and the destructor takes it out again while
 * it still exists.
 */
#include "screens/focus_test_page/focus_test_page.h"

#include "screens/mytest/test_page_button.h"
#include "tools/test_traversal_policy.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "ui/focus/focus_manager.h"
#include "ui/scroll/scroll_view.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kButtonSize = 100;
constexpr int kListButtonSize = 200;
constexpr int kFirstItemHeight = 100;
constexpr int kStripHeight = 200;
constexpr int kRowButtons = 5;
constexpr int kGridButtons = 50;
constexpr double kSpacing = 3;
using views::kTestCellAspect;
using views::kTestGridColumns;

// size is the side of the square surface and goes with the size the caller gives the button:
// buildButton uses 100 for both. A list button keeps a 200 surface in its style even where the
// grid gives its cell another size.
TestPageButtonStyle buttonStyle(int size) {
    TestPageButtonStyle s;
    s.box = Qt::green;
    s.surface = QColor::fromRgba(views::kTestSurface);
    s.focus = Qt::yellow;
    s.surfaceSize = QSizeF(size, size);
    return s;
}

// The gradient box the list stands in.
class Home : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Both ends have y = 0, so the colour changes only from left to right; reading width() at
        // each paint keeps the gradient as wide as the box.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0x01, 0x05, 0x17));
        g.setColorAt(1, Qt::black);
        p.fillRect(rect(), g);
    }
};

// A fixed-height item of the big list whose children are placed by hand.
class FixedItem : public QWidget {
  public:
    FixedItem(int height, QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(height); }
};

// Fills its strip with one child.
class StripItem : public FixedItem {
  public:
    // The strip becomes the child's Qt parent, so the child is deleted with it. child must not be
    // null: it is used here and again at each resize.
    StripItem(int height, QWidget* child) : FixedItem(height), child_(child) {
        child_->setParent(this);
    }

  protected:
    void resizeEvent(QResizeEvent*) override { child_->setGeometry(rect()); }

  private:
    QWidget* child_;
};

// Cells of kTestGridColumns columns with kSpacing between them, as tall as their rows.
class Grid : public QWidget {
  public:
    std::vector<QWidget*> cells;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounds up, so a partly filled last row counts: with 8 columns, 50 cells would give (50 +
        // 7) / 8 = 7 rows.
        const int rows = (int(cells.size()) + kTestGridColumns - 1) / kTestGridColumns;
        // Without this an empty grid would ask for a height of -3, the spacing of minus one row.
        if (rows == 0) return 0;
        return int(std::ceil(rows * cellHeight(width) + (rows - 1) * kSpacing));
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const double cw = cellWidth(width()), ch = cellHeight(width());
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const double x = (int(k) % kTestGridColumns) * (cw + kSpacing);
            const double y = (int(k) / kTestGridColumns) * (ch + kSpacing);
            // Edges are rounded, not sizes, so fractions do not add up across a row. With cw =
            // 100.4 the first cell spans 0 to 100 and the second 103 to 204: widths of 100 and
            // 101, but a gap of exactly 3.
            const int l = int(std::lround(x)), t = int(std::lround(y));
            cells[k]->setGeometry(l, t, int(std::lround(x + cw)) - l, int(std::lround(y + ch)) - t);
        }
    }

  private:
    static double cellWidth(int width) {
        return (width - (kTestGridColumns - 1) * kSpacing) / kTestGridColumns;
    }
    static double cellHeight(int width) { return cellWidth(width) / kTestCellAspect; }
};

}  // namespace

FocusTestPage::FocusTestPage(QWidget* parent)
    : QWidget(parent), frame_(new QWidget(this)), navigator_(new kit::Navigator(this)) {
    // The frame's single locale is en_US: its layout runs left to right whatever the
    // application's language.
    frame_->setLayoutDirection(Qt::LeftToRight);
    frame_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    navigator_->setHost(frame_);
    navigator_->setRoutes({kit::RouteDef{QStringLiteral("/"), [this] { return buildHome(); }, {}}});
    ui::FocusManager::instance().addNavigator(navigator_);
    // Comes last, so that the host, the routes and the focus manager's entry are in place when the
    // home screen opens.
    navigator_->start(QStringLiteral("/"));
}

FocusTestPage::~FocusTestPage() {
    ui::FocusManager::instance().removeNavigator(navigator_);
}

void FocusTestPage::resizeEvent(QResizeEvent*) {
    // frame_ is in no layout, so its size has to follow the page's by hand.
    frame_->setGeometry(rect());
}

QWidget* FocusTestPage::buildHome() {
    auto* home = new Home;
    auto* layout = new QVBoxLayout(home);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(getScreenBigListView());
    auto policy = std::make_shared<TestTraversalPolicy>();
    ui::setTraversalGroup(home, policy);
    // Until the frame's own scope holds the focus, keys reach this page's route scope; they must
    // meet the same policy there.
    ui::setTraversalGroup(this, policy);
    return home;
}

ui::ScrollView* FocusTestPage::getScreenBigListView() {
    auto* list = new ui::ScrollView(ui::AxisDirection::Down);
    list->setAutoFillBackground(true);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Window, Qt::red);
    list->setPalette(pal);

    auto* first = new FixedItem(kFirstItemHeight);
    // At 100 wide the buttons cover 40 to 140 and 240 to 340; FixedItem has no layout that would
    // move them.
    for (auto [text, x] : {std::pair{"hello1", 40}, std::pair{"hello2", 240}}) {
        QWidget* b = buildButton(QString::fromLatin1(text), x);
        b->setParent(first);
    }
    list->addWidget(first);
    list->addWidget(
        new StripItem(kStripHeight, getScreenMainViewListViewHorizontal(QStringLiteral("1-"))));
    list->addWidget(getScreenMainViewGridView());
    return list;
}

ui::ScrollView* FocusTestPage::getScreenMainViewListViewHorizontal(const QString& prefix) {
    // Laid out in reverse: the first button stands at the right end.
    auto* row = new ui::ScrollView(ui::AxisDirection::Left);
    // With the prefix "1-" the labels run from "1-0" to "1-4", and the five buttons take 1000
    // pixels in all.
    for (int i = 0; i < kRowButtons; ++i) {
        QWidget* button = itemBuilder(i, prefix);
        button->setFixedWidth(kListButtonSize);
        row->addWidget(button);
    }
    return row;
}

ui::ScrollView* FocusTestPage::getScreenMainViewGridView() {
    auto* view = new ui::ScrollView(ui::AxisDirection::Down);
    view->setShrinkWrap(true);
    auto* grid = new Grid;
    for (int i = 0; i < kGridButtons; ++i) {
        QWidget* cell = itemBuilder(i);
        cell->setParent(grid);
        // Adding to cells starts no new layout, so the grid is filled before it goes into the
        // view.
        grid->cells.push_back(cell);
    }
    view->addWidget(grid);
    return view;
}

QWidget* FocusTestPage::buildButton(const QString& text, int x) {
    auto* node = new ui::FocusNode(text);
    auto* button = new TestPageButton(text, buttonStyle(kButtonSize), node);
    // The button needs the node in its constructor, so the node starts without a parent and is
    // handed over here, to be deleted with the button.
    node->setParent(button);
    button->setGeometry(x, 0, kButtonSize, kButtonSize);
    return button;
}

QWidget* FocusTestPage::buildListButton(const QString& text) {
    auto* node = new ui::FocusNode(text);
    auto* button = new TestPageButton(text, buttonStyle(kListButtonSize), node);
    node->setParent(button);
    button->resize(kListButtonSize, kListButtonSize);
    return button;
}

QWidget* FocusTestPage::itemBuilder(int index, const QString& prefix) {
    return buildListButton(prefix + QString::number(index));
}
