// The standard directional traversal: its pure core as tables, then live pages driven by keys
// (a grid, a right-to-left row that must reveal its target, a reversed move).

#include "focus_fixture.h"
#include "ui/focus/traversal_policy.h"

using fixture::App;
using fixture::Card;
using fixture::Nodes;
using fixture::primaryLabel;
using fixture::route;
using ui::Candidate;
using ui::TraversalDirection;

namespace {
const int kLeftScroll = 1, kOtherScroll = 2;

// Builds a candidate without any widget. The scroll number becomes a pointer that points at no
// object, so it can only be compared for identity and must never be dereferenced. The axis is Left
// for every candidate, so the tables vary only the rect, the scroll view and whether that view is
// at an edge.
Candidate cand(int id, QRectF rect, int scroll = 0, bool atEdge = true) {
    Candidate c;
    c.id = id;
    c.rect = rect;
    c.scroll = scroll ? reinterpret_cast<const void*>(quintptr(scroll)) : nullptr;
    c.axis = ui::AxisDirection::Left;
    c.scrollAtEdge = atEdge;
    return c;
}
using Cands = std::vector<Candidate>;

// The policy returns an index into the list, while the tables name candidates by id. An empty
// result becomes -1, so no candidate may use -1 as its id.
int idOf(const Cands& cs, std::optional<size_t> i) {
    return i ? cs[*i].id : -1;
}

// rows x cols cards of 100 x 100 with 20 between, from (20, 20); names "r,c".
struct GridPage : QWidget {
    // Cards are created row by row, so tree order is reading order, which decides ties. Card
    // "1,2", for example, sits at x = 20 + 2 * 120 = 260 and y = 20 + 120 = 140.
    GridPage(Nodes& nodes, int rows, int cols) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                auto* card = new Card(nodes[QString("%1,%2").arg(r).arg(c)], QSize(100, 100), this);
                card->move(20 + c * 120, 20 + r * 120);
            }
        }
    }
};
}  // namespace

// addColumn and QFETCH need both types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Cands)
Q_DECLARE_METATYPE(TraversalDirection)

class TraversalTest : public QObject {
    Q_OBJECT

  private slots:
    // Expected values are ids from the list in firstInDirection. For Up, ids 3, 4 and 5 all end at
    // y = 350 and the earliest wins; for Left, ids 2 and 5 both end at x = 350, so 2 wins.
    void firstInDirection_data() {
        QTest::addColumn<TraversalDirection>("direction");
        QTest::addColumn<int>("expected");
        QTest::newRow("down: smallest top, earlier on a tie") << TraversalDirection::Down << 1;
        QTest::newRow("up: largest bottom, earlier on a tie") << TraversalDirection::Up << 3;
        QTest::newRow("right: smallest left") << TraversalDirection::Right << 4;
        QTest::newRow("left: largest right, earlier on a tie") << TraversalDirection::Left << 2;
    }
    void firstInDirection() {
        QFETCH(TraversalDirection, direction);
        QFETCH(int, expected);
        const Cands cs{cand(0, {100, 50, 50, 50}), cand(1, {200, 0, 50, 50}),
                       cand(2, {300, 0, 50, 50}),  cand(3, {100, 300, 50, 50}),
                       cand(4, {0, 300, 40, 50}),  cand(5, {300, 300, 50, 50})};
        QCOMPARE(idOf(cs, ui::firstInDirection(cs, direction)), expected);
        // With no candidates there is no first node, whatever the direction.
        QVERIFY(!ui::firstInDirection({}, direction));
    }

    // F spans 100 to 200 on both axes, so its centre is (150, 150). For a vertical move the band
    // is F's x range, and for a horizontal one its y range. The expected column holds an id, or -1
    // for no target.
    void standardTarget_data() {
        QTest::addColumn<Cands>("candidates");
        QTest::addColumn<QRectF>("focused");
        QTest::addColumn<int>("focusedScroll");
        QTest::addColumn<bool>("focusedAtEdge");
        QTest::addColumn<TraversalDirection>("direction");
        QTest::addColumn<int>("expected");
        const QRectF f(100, 100, 100, 100);
        // Id 1 overlaps the band by only 10 (190 to 200), yet its top at 250 beats the perfectly
        // aligned id 2 at 400.
        QTest::newRow("down: the nearest row in the band, not a better aligned farther one")
            << Cands{cand(1, {190, 250, 100, 50}), cand(2, {100, 400, 100, 50})} << f << 0 << true
            << TraversalDirection::Down << 1;
        // Id 1 starts at x = 200, exactly where the band ends, and id 2 stops at 90, so neither is
        // in the band. Their centres are at 250 and 35, which is 100 and 115 away from 150, so id
        // 1 wins although both are outside.
        QTest::newRow("down: touching the band does not count; nearest centre x instead")
            << Cands{cand(1, {200, 250, 100, 50}), cand(2, {-20, 400, 110, 50})} << f << 0 << true
            << TraversalDirection::Down << 1;
        // Centres at x = 25 and x = 275 are both 125 from F's centre. Id 2 wins with its top at
        // 250 against 400, although it comes later in the list.
        QTest::newRow("down: centre distance tie goes to the nearer row")
            << Cands{cand(1, {0, 400, 50, 50}), cand(2, {250, 250, 50, 50})} << f << 0 << true
            << TraversalDirection::Down << 2;
        // The rect starts at 180, above F's bottom edge, but its centre is 180 + 20 = 200, which
        // equals that edge. The comparison therefore has to include equality.
        QTest::newRow("down: centre on F's bottom edge counts")
            << Cands{cand(1, {100, 180, 100, 40})} << f << 0 << true << TraversalDirection::Down
            << 1;
        // Both centres lie at y = 25 and both rects are in the band, so the later candidate is
        // taken. reversedMoveReturnsWhereItCameFrom relies on this tie rule.
        QTest::newRow("up: equal centres in the band come in reverse tree order")
            << Cands{cand(1, {100, 0, 50, 50}), cand(2, {150, 0, 50, 50})} << f << 0 << true
            << TraversalDirection::Up << 2;
        // Id 1 is closer to F's right edge, but it spans y 300 to 350 and misses F's 100 to 200.
        // Id 2 spans 150 to 200 and is taken although it is farther away.
        QTest::newRow("right: the first beyond the edge whose rect overlaps F vertically")
            << Cands{cand(1, {250, 300, 50, 50}), cand(2, {400, 150, 50, 50})} << f << 0 << true
            << TraversalDirection::Right << 2;
        QTest::newRow("left: reversed, nearest first")
            << Cands{cand(1, {-200, 100, 50, 50}), cand(2, {0, 120, 50, 50})} << f << 0 << true
            << TraversalDirection::Left << 2;
        QTest::newRow("a rect equal to F's is never a target")
            << Cands{cand(1, f), cand(2, {100, 300, 100, 50})} << f << 0 << true
            << TraversalDirection::Down << 2;
        QTest::newRow("nothing beyond the edge")
            << Cands{cand(1, {300, 0, 50, 50})} << f << 0 << true << TraversalDirection::Down << -1;
        // Id 1 is nearer and directly below F, but it belongs to another scroll view. While F's
        // own view can still scroll, id 2 wins even though it lies outside the band.
        QTest::newRow("mid-scroll: stays in F's scroll view when it has a node there")
            << Cands{cand(1, {100, 250, 100, 50}, kOtherScroll),
                     cand(2, {400, 300, 50, 50}, kLeftScroll)}
            << f << kLeftScroll << false << TraversalDirection::Down << 2;
        QTest::newRow("mid-scroll: any node when its own view has none in that direction")
            << Cands{cand(1, {100, 250, 100, 50}, kOtherScroll)} << f << kLeftScroll << false
            << TraversalDirection::Down << 1;
        // The same candidates as in the first mid-scroll row, with only the edge flag changed: id
        // 1 now wins on geometry.
        QTest::newRow("at an end: every node counts")
            << Cands{cand(1, {100, 250, 100, 50}, kOtherScroll),
                     cand(2, {400, 300, 50, 50}, kLeftScroll)}
            << f << kLeftScroll << true << TraversalDirection::Down << 1;
    }
    void standardTarget() {
        QFETCH(Cands, candidates);
        QFETCH(QRectF, focused);
        QFETCH(int, focusedScroll);
        QFETCH(bool, focusedAtEdge);
        QFETCH(TraversalDirection, direction);
        QFETCH(int, expected);
        const Candidate f = cand(0, focused, focusedScroll, focusedAtEdge);
        QCOMPARE(idOf(candidates, ui::standardTarget(candidates, f, direction)), expected);
    }

    void gridByKeys() {
        Nodes nodes;
        App app({route("/", [&] { return new GridPage(nodes, 3, 3); })});
        app.start();
        // Nothing focused: the first node in the direction.
        app.key(Qt::Key_Up);
        // All cards of the bottom row end at y = 360, so the tie goes to the earliest one, "2,0".
        QCOMPARE(primaryLabel(), QString("2,0"));
        nodes["1,1"]->requestFocus();
        QStringList path;
        // The second Right and the last Up run into the edge of the grid, so their labels repeat
        // the one before.
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up,
                          Qt::Key_Up, Qt::Key_Up}) {
            app.key(k);
            path << primaryLabel();
        }
        // At an edge the move does nothing.
        QCOMPARE(path, QStringList({"1,2", "1,2", "2,2", "2,1", "1,1", "0,1", "0,1"}));
    }

    void rightToLeftRowRevealsItsTarget() {
        Nodes nodes;
        // Both pointers are set by the page builder below, so they are null until it has run.
        ui::ScrollView* row = nullptr;
        ui::ScrollView* list = nullptr;
        App app({route("/", [&] {
            // A vertical list of rows; the first row runs right to left and is wider than the page.
            auto* page = new QWidget;
            list = new ui::ScrollView(ui::AxisDirection::Down, page);
            list->setGeometry(0, 0, 600, 400);
            row = new ui::ScrollView(ui::AxisDirection::Left);
            row->setFixedHeight(120);
            row->setSpacing(20);
            for (int i = 0; i < 8; ++i)
                row->addWidget(new Card(nodes[QString("r%1").arg(i)], QSize(110, 110)));
            list->addWidget(row);
            for (int i = 0; i < 5; ++i) {
                auto* c = new Card(nodes[QString("v%1").arg(i)], QSize(110, 110));
                // Cards as wide as the list lie in the vertical band of any row card, so Down from
                // the row reaches them directly.
                c->setFixedSize(600, 110);
                list->addWidget(c);
            }
            return page;
        })});
        app.start();
        // 880 of cards plus 140 of gaps, less the 600 visible, leaves 420 to scroll.
        QCOMPARE(row->maxOffset(), 8 * 110 + 7 * 20 - 600.0);
        nodes["r0"]->requestFocus();
        // The view's box is mapped to window coordinates to compare it with the node's rect. The
        // whole card has to fit, so a partly revealed target fails.
        auto inView = [&](const QString& n, ui::ScrollView* v) {
            const QRectF r = nodes[n]->rect();
            const QRectF box(QPointF(v->mapTo(v->window(), QPoint(0, 0))), QSizeF(v->size()));
            return box.contains(r);
        };
        // Left runs towards the row's end: every target is brought into view.
        for (int i = 1; i < 8; ++i) {
            // At offset 0, r0 to r3 fit: r3 spans x 100 to 210. r4 would start at -30, so it is
            // the first target that needs the row to scroll.
            app.key(Qt::Key_Left);
            const QString name = QString("r%1").arg(i);
            QCOMPARE(primaryLabel(), name);
            QVERIFY2(inView(name, row), qPrintable(name));
        }
        QCOMPARE(row->offset(), row->maxOffset());
        // And back towards its start.
        for (int i = 6; i >= 0; --i) {
            app.key(Qt::Key_Right);
            QVERIFY2(inView(QString("r%1").arg(i), row), qPrintable(QString::number(i)));
        }
        QCOMPARE(row->offset(), 0.0);
        // Down the enclosing list: it keeps the target at its end, and up at its start.
        for (int i = 0; i < 5; ++i) app.key(Qt::Key_Down);
        // The five moves go from r0 through v0 to v4. The row and the cards alone are 670 tall in
        // a list of 400, so reaching v4 needs scrolling.
        QCOMPARE(primaryLabel(), QString("v4"));
        QCOMPARE(list->offset(), list->maxOffset());
        QVERIFY(inView("v4", list));
        for (int i = 0; i < 5; ++i) app.key(Qt::Key_Up);
        // The fifth Up leaves v0 for the row, the list's first child, so revealing it brings the
        // list back to its start.
        QCOMPARE(list->offset(), 0.0);
    }

    // A and B share the same top and height, and both lie above C within its x range. By geometry
    // alone Up from C picks B, the later in tree order, so landing on A proves that the move was
    // remembered.
    void reversedMoveReturnsWhereItCameFrom() {
        Nodes nodes;
        QWidget* a = nullptr;
        App app({route("/", [&] {
            auto* page = new QWidget;
            a = new Card(nodes["A"], QSize(100, 50), page);
            a->move(100, 0);
            new Card(nodes["B"], QSize(90, 50), page);
            auto* c = new Card(nodes["C"], QSize(300, 50), page);
            c->move(0, 200);
            auto* d = new Card(nodes["D"], QSize(300, 50), page);
            d->move(0, 400);
            return page;
        })});
        app.start();
        nodes["A"]->requestFocus();
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), QString("C"));
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("A"));

        // A change of axis forgets the way back: up from C is then the geometric pick, B.
        app.key(Qt::Key_Down);
        // Nothing lies beyond C's right edge at x = 300, so focus stays on C. The key press alone
        // is enough to drop the memory of A.
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("B"));

        // A node that went is not returned to.
        nodes["A"]->requestFocus();
        app.key(Qt::Key_Down);
        // The remembered node's card goes while focus is on C. The pointer dangles from here on,
        // and settling lets the page take in the removal before the next key.
        delete a;
        App::settle();
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("B"));

        // Focus moved by other means since: the memory does not apply.
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), QString("C"));
        nodes["D"]->requestFocus();
        app.key(Qt::Key_Up);
        // The last key move was Down from B to C, so a memory still in force would send Up to B.
        // From D, geometry gives C, the nearest row above.
        QCOMPARE(primaryLabel(), QString("C"));
    }
};

QTEST_MAIN(TraversalTest)
#include "test_traversal.moc"
