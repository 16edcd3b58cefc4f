/*
 * Builds a scrolling list whose items each hold a painted title, a wide button and a nested grid,
 * all in one traversal group. buildItem() makes the widgets and wraps them in an Item, which
 * places them in its resizeEvent(). The focus nodes come from the controller through
 * getItemFocus(), keyed by item and cell, so an item can be built again on the same nodes. The
 * controller therefore has to outlive the list, which the destructor sees to.
 */
#include "screens/mytest/my_test_focus.h"

#include "screens/mytest/my_test_focus_controller.h"
#include "screens/mytest/test_page_button.h"
#include "tools/my_widget_order_traversal_policy.h"
#include "views/view_style.h"

#include "kit/registry.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Sizes of this page are width-scaled design units.
constexpr double kMargin = 30;
constexpr double kListItemHeight = 420;
constexpr double kCacheExtent = 2000;
constexpr double kWideButtonWidth = 1020;
constexpr double kGridBoxWidth = 1000;
constexpr double kGridBoxHeight = 200;
constexpr int kCells = 2;
constexpr double kRowSpacing = 25;
constexpr double kColumnSpacing = 35;
using views::kTestCellAspect;
using views::kTestGridColumns;
constexpr double kMinButtonHeight = 36;  // logical pixels

QFont pageFont(double designSize) {
    QFont f(QStringLiteral("VelMorUgFont"));
    // Qt does not accept a pixel size below 1, so a very small scale is held at 1.
    f.setPixelSize(std::max(1, int(std::lround(ui::sp(designSize)))));
    return f;
}

// A grid that is as tall as its rows and never scrolls itself; its cells fill their boxes.
class ItemGrid : public QWidget {
  public:
    explicit ItemGrid(QWidget* parent) : QWidget(parent) {}
    std::vector<QWidget*> cells;

    bool hasHeightForWidth() const override { return true; }
    // Rounds the row count up: with 3 columns, 4 cells would give (4 + 2) / 3 = 2 rows. There is
    // one gap fewer than there are rows, so an empty grid returns early or its gap term would be
    // negative.
    int heightForWidth(int width) const override {
        const int rows = (int(cells.size()) + kTestGridColumns - 1) / kTestGridColumns;
        if (rows == 0) return 0;
        const double cellH = cellWidth(width) / kTestCellAspect;
        return int(std::ceil(rows * cellH + (rows - 1) * ui::w(kRowSpacing)));
    }
    QSize sizeHint() const override {
        return QSize(int(ui::w(kGridBoxWidth)), heightForWidth(int(ui::w(kGridBoxWidth))));
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const double cw = cellWidth(width());
        const double ch = cw / kTestCellAspect;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const int row = int(k) / kTestGridColumns, col = int(k) % kTestGridColumns;
            const double x = col * (cw + ui::w(kColumnSpacing));
            const double y = row * (ch + ui::w(kRowSpacing));
            // Boundaries are rounded, not sizes, so neighbours share their edges.
            const int l = ui::Screen::edge(x), t = ui::Screen::edge(y);
            cells[k]->setGeometry(l, t, ui::Screen::edge(x + cw) - l, ui::Screen::edge(y + ch) - t);
        }
    }

  private:
    // Takes the gaps between the columns out of the width first. heightForWidth() and
    // resizeEvent() both use it, so the reported height matches the rows as laid out.
    static double cellWidth(int width) {
        return (width - (kTestGridColumns - 1) * ui::w(kColumnSpacing)) / kTestGridColumns;
    }
};

// One item of the list: the red box with its title, wide button and grid.
class Item : public QWidget {
  public:
    Item(int index, QWidget* wideButton, ui::ScrollView* grid, QWidget* parent)
        : QWidget(parent), index_(index), wide_(wideButton), grid_(grid) {
        // Makes the item the owner of both, so deleting it deletes them, while their nodes stay
        // with the controller.
        wide_->setParent(this);
        grid_->setParent(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF box = redBox();
        p.fillRect(box, Qt::red);
        p.setFont(pageFont(50));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left(), box.top(), box.width(), titleHeight()),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("----%1").arg(index_ + 1));
    }
    // Stacks the children below the title, using the same title height as paintEvent(). The wide
    // button is as tall as a line of its font but at least 36 logical pixels, and the grid starts
    // where it ends.
    void resizeEvent(QResizeEvent*) override {
        const QRectF box = redBox();
        const double wideH = std::max(kMinButtonHeight, QFontMetricsF(pageFont(34)).height());
        const double wideW = ui::w(kWideButtonWidth);
        double y = box.top() + titleHeight();
        wide_->setGeometry(QRectF(box.center().x() - wideW / 2, y, wideW, wideH).toRect());
        y += wideH;
        const double gw = ui::w(kGridBoxWidth);
        grid_->setGeometry(
            QRectF(box.center().x() - gw / 2, y, gw, ui::w(kGridBoxHeight)).toRect());
    }

  private:
    QRectF redBox() const {
        const double m = ui::w(kMargin);
        return QRectF(rect()).adjusted(m, m, -m, -m);
    }
    static double titleHeight() { return QFontMetricsF(pageFont(50)).height(); }

    int index_;
    QWidget* wide_;
    ui::ScrollView* grid_;
};

}  // namespace

MyTestFocus::MyTestFocus(QWidget* parent) : QWidget(parent) {
    controller_ = kit::Registry::instance().putNew<MyTestFocusController>();

    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    list_->setCacheExtent(ui::w(kCacheExtent));
    // Each item is 420 + 2 * 30 = 480 design units high, which leaves 420 for the red box once
    // redBox() has taken off both margins.
    list_->setItemBuilder([](int, double) { return ui::w(kListItemHeight + 2 * kMargin); },
                          [this](int index) { return buildItem(index); });
    list_->setItemCount(kItemCount);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    ui::setTraversalGroup(this, std::make_shared<MyWidgetOrderTraversalPolicy>());
    // The items' fonts are fixed when they are built: a new scale builds them again (their
    // nodes are the controller's, so the focus stays where it was).
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        // The extent was converted at the old scale, so it is converted again before the items are
        // rebuilt.
        list_->setCacheExtent(ui::w(kCacheExtent));
        list_->rebuildItems();
    });
}

// Left to QWidget's destructor, the list would be deleted only after the member controller_ had
// been released, and the nodes could be gone while buttons still pointed to them.
MyTestFocus::~MyTestFocus() {
    // The buttons go before the controller that owns their nodes.
    delete list_;
}

// The key counts both numbers from 1: item 0, cell 1 is stored under 1 and 2. The wide button's
// 9999 becomes 10000, so it cannot meet the key of a grid cell.
ui::FocusNode* MyTestFocus::getItemFocus(int itemIndex, int cellIndex) {
    const QString key =
        QStringLiteral("大列表--%1--小列表--%2").arg(itemIndex + 1).arg(cellIndex + 1);
    return controller_->node(key);
}

QWidget* MyTestFocus::buildItem(int index) {
    TestPageButtonStyle wide;
    wide.surface = Qt::black;
    wide.focus = QColor::fromRgba(views::kGold);
    wide.radius = 10;
    wide.font = pageFont(34);
    wide.text = Qt::white;
    auto* wideButton =
        new TestPageButton(QStringLiteral(" تېخىمۇ كۆپ …"), wide, getItemFocus(index, kWideButton));

    TestPageButtonStyle cell;
    cell.surface = QColor::fromRgba(views::kTestGrey);
    cell.focus = QColor::fromRgba(views::kGold);
    cell.font = pageFont(37);
    cell.text = Qt::blue;
    auto* grid = new ui::ScrollView(ui::AxisDirection::Down);
    grid->setShrinkWrap(true);
    auto* cells = new ItemGrid(nullptr);
    for (int j = 0; j < kCells; ++j) {
        // These labels count from 0 while the painted title counts from 1: under the title ----1
        // stand 0 - 0 and 0 - 1.
        cells->cells.push_back(new TestPageButton(QStringLiteral("%1 - %2").arg(index).arg(j), cell,
                                                  getItemFocus(index, j), cells));
    }
    grid->addWidget(cells);
    return new Item(index, wideButton, grid, nullptr);
}

void MyTestFocus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(views::kTestSurface));
}
