// The one card grid of the list pages, offscreen in a window of its own: where its settings put
// the cards (right to left, measured at a design width, cards centred in their cells, a header
// above the rows), and what a refresh keeps: cards by index with a short last row gaining the
// appended ones, or rows by the keys of their cards, with no card made for a row about to go.

#include "test_driver.h"
#include "views/poster_grid.h"

#include "ui/screen_scale.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <memory>

namespace {

// A window at the design size holding one grid, cards that are plain widgets.
struct GridWindow {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    PosterGrid* grid;
    std::vector<int> built;  // the indices the factory was asked for, in order
    std::map<int, QVariant> keys;

    explicit GridWindow(const PosterGrid::Layout& layout, QSize box = QSize(1800, 900)) {
        root->resize(1920, 1080);
        ui::Screen::track(root.get());
        grid = new PosterGrid(layout, root.get());
        grid->setCellBuilder([this](int index, QWidget* parent) {
            built.push_back(index);
            auto* cell = new QWidget(parent);
            cell->setObjectName(QString::number(index));
            return cell;
        });
        grid->setGeometry(QRect(QPoint(60, 100), box));
        grid->applyScale();
        root->show();
        settle();
    }
    void keyed() {
        grid->setCellKey(
            [this](int index) { return keys.count(index) ? keys[index] : QVariant(index); });
    }
    static void settle() { support::settle(); }
    QRect at(int index) const {
        QWidget* cell = grid->cell(index);
        return cell ? QRect(cell->mapTo(cell->window(), QPoint()), cell->size()) : QRect();
    }
};

}  // namespace

class PosterGridTest : public QObject {
    Q_OBJECT

  private slots:
    // Index 0 stands at the right of its row and the columns share their edges; each fit puts
    // the card where its pages draw it.
    void cellsRunRightToLeft_data() {
        QTest::addColumn<int>("fit");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("gap");
        QTest::newRow("aspect, personal lists")
            << int(PosterGrid::CellFit::Aspect) << PosterGrid::kColumns << 26.0;
        QTest::newRow("whole row, star list") << int(PosterGrid::CellFit::Row) << 2 << 80.0;
        QTest::newRow("whole row, no gap") << int(PosterGrid::CellFit::Row) << 6 << 0.0;
        QTest::newRow("centred card, search") << int(PosterGrid::CellFit::Card) << 4 << 35.0;
    }
    void cellsRunRightToLeft() {
        QFETCH(int, fit);
        QFETCH(int, columns);
        QFETCH(double, gap);
        PosterGrid::Layout layout;
        layout.columns = columns;
        layout.columnGap = gap;
        layout.rowGap = 20;
        layout.gapInRow = fit == int(PosterGrid::CellFit::Aspect);
        layout.aspect = 0.6;
        layout.fit = PosterGrid::CellFit(fit);
        layout.cardSize = QSizeF(254, 400);
        GridWindow t(layout);
        t.grid->refresh(2 * columns);
        t.settle();
        const QRect gridBox(t.grid->mapTo(t.root.get(), QPoint()), t.grid->size());
        const double cellW = (1800 - (columns - 1) * gap) / columns;
        for (int i = 0; i < columns; ++i) {
            const QRect r = t.at(i);
            QVERIFY2(!r.isEmpty(), qPrintable(QString::number(i)));
            // The cell's centre, counted from the grid's right edge.
            const double centre = gridBox.right() + 1 - (i + 0.5) * cellW - i * gap;
            QVERIFY2(std::abs(QRectF(r).center().x() - centre) <= 1,
                     qPrintable(QString::number(i)));
            if (i > 0) QVERIFY(r.right() < t.at(i - 1).left());
        }
        const QRect first = t.at(0), below = t.at(columns);
        const double rowH = cellW / 0.6;
        switch (PosterGrid::CellFit(fit)) {
            case PosterGrid::CellFit::Aspect:
                QVERIFY(std::abs(first.height() - rowH) <= 1);
                QVERIFY(std::abs(below.top() - first.top() - (rowH + 20)) <= 1);
                break;
            case PosterGrid::CellFit::Row:
                QVERIFY(std::abs(first.height() - rowH) <= 1);
                // The row gap is the spacing between rows.
                QVERIFY(std::abs(below.top() - first.bottom() - 1 - 20) <= 1);
                break;
            case PosterGrid::CellFit::Card:
                QCOMPARE(first.size(), QSize(254, 400));
                QVERIFY(std::abs(QRectF(first).center().y() - (gridBox.top() + rowH / 2)) <= 1);
                break;
        }
    }

    // Rows measured at a design width keep their height whatever the view's width.
    void aDesignWidthHoldsTheRowHeight() {
        PosterGrid::Layout layout;
        layout.columns = 3;
        layout.columnGap = 30;
        layout.measureWidth = 1800;
        layout.fit = PosterGrid::CellFit::Row;
        layout.aspect = 1.5;
        GridWindow t(layout, QSize(1795, 900));
        t.grid->refresh(9);
        const double expected = (1800 - 2 * 30) / 3.0 / 1.5 + 26;
        QCOMPARE(t.grid->itemExtent(0), expected);
    }

    // Without keys a refresh keeps every card by index: the short last row keeps its cards and
    // takes the appended page's first ones.
    void cardsStayByIndex() {
        PosterGrid::Layout layout;
        layout.columns = 3;
        layout.fit = PosterGrid::CellFit::Row;
        GridWindow t(layout);
        t.grid->refresh(5);
        t.settle();
        QWidget* kept = t.grid->cell(3);
        QVERIFY(kept && !t.grid->cell(5));
        t.built.clear();
        t.grid->refresh(8);
        t.settle();
        QCOMPARE(t.grid->cell(3), kept);
        QVERIFY(t.grid->cell(5) && t.grid->cell(5)->isVisible());
        QCOMPARE(t.built, (std::vector<int>{5, 6, 7}));
    }

    // With keys, a row whose cards' keys hold keeps its cards; a row where one changed is made
    // anew whole; rows that leave with a smaller count make no card on their way out.
    void rowsStayWhileTheirKeysHold() {
        PosterGrid::Layout layout;
        layout.columns = 3;
        layout.fit = PosterGrid::CellFit::Row;
        layout.aspect = 3;  // short rows: every row of the test is built
        GridWindow t(layout);
        t.keyed();
        t.grid->refresh(9);
        t.settle();
        QWidget* row0 = t.grid->cell(0);
        QWidget* row1 = t.grid->cell(4);
        t.keys[5] = QStringLiteral("another title");
        t.built.clear();
        t.grid->refresh(9);
        t.settle();
        QCOMPARE(t.grid->cell(0), row0);
        QVERIFY(t.grid->cell(4) != row1);
        QCOMPARE(t.built, (std::vector<int>{3, 4, 5}));

        t.built.clear();
        t.grid->refresh(2);
        t.settle();
        QCOMPARE(t.grid->itemCount(), 1);
        // The first row lost a card: made anew with the two left; nothing for the rows gone.
        QCOMPARE(t.built, (std::vector<int>{0, 1}));
        QVERIFY(!t.grid->cell(2));
    }

    // A header item stands above the rows and scrolls with them; the rows' cells keep their
    // indices.
    void aHeaderScrollsWithTheRows() {
        PosterGrid::Layout layout;
        layout.columns = 2;
        layout.fit = PosterGrid::CellFit::Row;
        layout.gapInRow = false;
        layout.rowGap = 0;
        GridWindow t(layout);
        QWidget* header = nullptr;
        t.grid->setHeader([](int, double) { return 150.0; },
                          [&header](int) -> QWidget* { return header = new QWidget; });
        t.grid->refresh(3);
        t.settle();
        QCOMPARE(t.grid->itemCount(), 3);
        QVERIFY(header && t.grid->header() == header);
        QCOMPARE(t.grid->itemStart(1), 150.0);
        QCOMPARE(t.at(0).top(), t.grid->mapTo(t.root.get(), QPoint()).y() + 150);
        QCOMPARE(t.grid->cell(2)->parentWidget(), t.grid->itemWidget(2));
    }

    // The personal lists' grid reaches a row and a quarter beyond the viewport, at least 250.
    void theBuiltRangeReachesARow() {
        GridWindow t(PosterGrid::Layout{});
        t.grid->setCount(60);
        t.settle();
        const double row = t.grid->itemExtent(0);
        QCOMPARE(t.grid->cacheExtent(), std::max(250.0, row * 1.25));
    }
};

QTEST_MAIN(PosterGridTest)
#include "test_poster_grid.moc"
