// The detail page's nearest-centre rules and the test page's printing variant of them.

#include "policy_scene.h"
#include "tools/detail_traversal_policy_core.h"
#include "tools/test_traversal_policy_core.h"

#include <QTest>

using namespace policy_test;

namespace {

// Each call builds a fresh Input through Scene::input, so one move leaves nothing behind for the
// next. The focus argument is a node id, or kScope for no focused child; an id the scene does not
// hold ends the run in qFatal.
Outcome detailMove(const Scene& s, int focus, Direction d) {
    return detail_traversal::inDirection(s.input(focus, d));
}
// Takes the same arguments as detailMove, so one scene can be put through both rule sets and the
// two answers compared side by side.
Outcome testMove(const Scene& s, int focus, Direction d) {
    return test_traversal::inDirection(s.input(focus, d));
}

// The detail page: switch buttons outside every view; inside the page list (view 1, down) the
// action buttons, a card on their height, the episode buttons, the group strip (view 3, right)
// and a right-to-left related row (view 2).
enum { T1 = 1, T2, C1, C2, C3, K, E1, E2, E3, E4, E5, E6, E7, G1, G2, R1, R2, R3 };
// List order matters: the Scene constructor numbers treeOrder by position, and the tie rules
// depend on it. Nodes here record only their own view; strips that also name the list around them
// are built in downReachesTheStripsInsideTheList. E7 is an episode button placed in view 4, far
// below the others, to prove that episode moves cross views.
Scene detailPage() {
    return Scene{
        tagged(n(T1, 100, 0, 200, 60), "top-button"),
        tagged(n(T2, 400, 0, 200, 60), "top-button"),
        tagged(in(n(C1, 100, 200, 200, 80), 1, Axis::Down), "center-button"),
        tagged(in(n(C2, 350, 200, 200, 80), 1, Axis::Down), "center-button"),
        tagged(in(n(C3, 600, 200, 200, 80), 1, Axis::Down), "center-button"),
        in(n(K, 1000, 200, 200, 80), 1, Axis::Down),
        tagged(in(n(E1, 100, 400, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E2, 250, 400, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E3, 400, 400, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E4, 100, 500, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E5, 250, 500, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E6, 400, 500, 100, 60), 1, Axis::Down), "center-ji-button"),
        tagged(in(n(E7, 700, 1100, 100, 60), 4, Axis::Right), "center-ji-button"),
        in(n(G1, 100, 600, 100, 50), 3, Axis::Right),
        in(n(G2, 250, 600, 100, 50), 3, Axis::Right),
        in(n(R1, 1500, 800, 200, 200), 2, Axis::Left),
        in(n(R2, 1100, 800, 200, 200), 2, Axis::Left),
        in(n(R3, 700, 800, 200, 200), 2, Axis::Left),
    };
}

}  // namespace

// Qt Test runs each private slot as a separate test. As this class is declared in a .cpp file,
// Q_OBJECT needs the moc include at the end of the file.
class DetailPolicyCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void targets() {
        const Scene s = detailPage();
        struct Case {
            const char* name;
            int focus;
            Direction d;
            // An empty optional means the move must fail, which the loop below then checks in full
            // with changesNothing.
            std::optional<int> target;
        };
        // Several rows place a tempting node outside the group. From T1, right edge 300, both C2
        // and E3 have their centre at x 450, yet T2 at 500 is expected. From C3, right edge 800,
        // the centre of K at 1100 lies beyond the edge, but K has no tag, so the move fails.
        const Case cases[] = {
            {"rightmost action button: no card, no episode", C3, Direction::Right, {}},
            {"action buttons reach each other", C1, Direction::Right, C2},
            {"episode: nearest centre x beyond the edge", E2, Direction::Right, E3},
            {"episode: equal x, the nearer height wins", E5, Direction::Right, E6},
            {"episode: across lists", E3, Direction::Right, E7},
            {"episode: the left end of the group", E4, Direction::Left, {}},
            {"related row: stays in the row", R2, Direction::Left, R3},
            {"related row: left end", R3, Direction::Left, {}},
            {"related row: right end", R1, Direction::Right, {}},
            {"group strip: stays in the strip", G1, Direction::Right, G2},
            {"group strip: end, though a card lies further right", G2, Direction::Right, {}},
            {"switch buttons: to the other one", T1, Direction::Right, T2},
            {"switch buttons: none beyond", T2, Direction::Right, {}},
            {"switch buttons: back", T2, Direction::Left, T1},
            {"up: lowest centre above, anywhere, ties by x distance", R2, Direction::Up, G2},
            {"up: no list rule", E1, Direction::Up, C1},
            {"down: next node of the vertical list", C1, Direction::Down, E1},
        };
        for (const Case& c : cases) {
            const Outcome o = detailMove(s, c.focus, c.d);
            // QVERIFY2 leaves the slot at the first failure, so later rows are not run; the case
            // name in the message tells which row stopped it.
            QVERIFY2(o.target == c.target, c.name);
            if (!c.target) QVERIFY2(changesNothing(o), c.name);
            // Printing belongs to the test page's variant; the detail rules must stay silent
            // whether or not the move succeeds.
            QVERIFY2(o.prints.isEmpty(), c.name);
        }
    }

    void downwardListRule() {
        enum { A = 1, B, O, P };
        // O stands between A and B in tree order and in height: below A's bottom edge at 100 the
        // centres are O 250, B 550 and P 750. Picking by distance alone would give O.
        const Scene s{
            in(n(A, 0, 0, 100, 100), 1, Axis::Down),
            n(O, 200, 200, 100, 100),  // outside the list and nearer
            in(n(B, 0, 500, 100, 100), 1, Axis::Down),
            n(P, 0, 700, 100, 100),
        };
        QCOMPARE(detailMove(s, A, Direction::Down).target, std::optional<int>(B));
        // B is the last node of its list, so the search widens to nodes outside it and finds P
        // instead of failing.
        QCOMPARE(detailMove(s, B, Direction::Down).target, std::optional<int>(P));
        // Outside a vertical list the nearest below is taken.
        QCOMPARE(detailMove(s, O, Direction::Down).target, std::optional<int>(B));
    }

    // A series: the album strip (view 5, right to left, showing x 300 to 1300) between the
    // buttons and the episodes, the group strip (view 3) and the related row (view 2) below,
    // all three inside the page list (view 1). Down stops at each strip, by an entry it shows.
    void downReachesTheStripsInsideTheList() {
        enum { V = 1, F, P, A1, A2, A3, E1, E2, G1, G2, R1, R2 };
        // These are the visible parts of the three strips, in the same coordinates as the nodes.
        // Only album hides an entry: A3 spans x 80 to 280 and the viewport starts at 300.
        const QRectF album(300, 300, 1000, 60), groups(0, 600, 1300, 50),
            related(0, 700, 1300, 200);
        const Scene s{
            tagged(in(n(V, 100, 100, 150, 100), 1, Axis::Down), "center-button"),
            tagged(in(n(F, 880, 100, 150, 100), 1, Axis::Down), "center-button"),
            tagged(in(n(P, 1060, 100, 150, 100), 1, Axis::Down), "center-button"),
            inside(in(n(A1, 1080, 300, 200, 60), 5, Axis::Left), 1, album),
            inside(in(n(A2, 860, 300, 200, 60), 5, Axis::Left), 1, album),
            // Built beyond the strip's left end: the nearest to VIP, and unseen.
            inside(in(n(A3, 80, 300, 200, 60), 5, Axis::Left), 1, album),
            tagged(in(n(E1, 900, 400, 100, 60), 1, Axis::Down), "center-ji-button"),
            tagged(in(n(E2, 900, 500, 100, 60), 1, Axis::Down), "center-ji-button"),
            inside(in(n(G1, 0, 600, 100, 50), 3, Axis::Right), 1, groups),
            inside(in(n(G2, 150, 600, 100, 50), 3, Axis::Right), 1, groups),
            inside(in(n(R1, 1000, 700, 200, 200), 2, Axis::Left), 1, related),
            inside(in(n(R2, 780, 700, 200, 200), 2, Axis::Left), 1, related),
        };
        struct Case {
            const char* name;
            int focus;
            Direction d;
            int target;
        };
        // Worked for V, centre x 175: A3 at 180 would be nearest but is not shown, so A2 at 960
        // beats A1 at 1180. For P, centre x 1135, A1 is 45 away and A2 175. For E2, centre x 950,
        // G2 at 200 is nearer than G1 at 50.
        const Case cases[] = {
            {"Play: the strip's nearest entry", P, Direction::Down, A1},
            {"favourite: the strip's nearest entry", F, Direction::Down, A2},
            {"an entry the strip does not show is passed over", V, Direction::Down, A2},
            {"from the strip on to the episodes", A1, Direction::Down, E1},
            {"up from the strip returns to the buttons", A2, Direction::Up, F},
            {"up from the episodes to the strip", E1, Direction::Up, A2},
            {"the last episode row: the group tabs", E2, Direction::Down, G2},
            {"the group tabs: the related row", G1, Direction::Down, R2},
        };
        for (const Case& c : cases) {
            const Outcome o = detailMove(s, c.focus, c.d);
            QVERIFY2(o.target == std::optional<int>(c.target), c.name);
        }
        // Onto a strip entry: centred in the strip, then revealed down the page.
        QCOMPARE(detailMove(s, P, Direction::Down).ensureVisible,
                 (std::vector{ev(A1, 5, 0.5, Alignment::Explicit),
                              ev(A1, 5, 0.5, Alignment::Explicit)}));
        // A strip that shows nothing of itself leaves the move to the list's own nodes.
        Scene hidden = s;
        // Zero width leaves no part of the strip visible, while its entries keep their rectangles.
        // P must then skip all of row 330 and land on E1, whose centre is at height 430.
        for (Node& x : hidden.nodes)
            if (x.scroll == 5) x.viewport = QRectF(300, 300, 0, 60);
        QCOMPARE(detailMove(hidden, P, Direction::Down).target, std::optional<int>(E1));
    }

    void tiesKeepTreeOrder() {
        // Two nodes with equal primary and secondary keys: the earlier one, in every direction
        // (a descending sort, not a reversed ascending one).
        struct Case {
            Direction d;
            double ax, ay, bx, by;
        };
        // Each pair mirrors around node 1, whose centre is (550, 550). For Up the centres are
        // (450, 250) and (650, 250): same height, both 100 away in x, so only tree order can
        // decide, and node 2 comes first.
        const Case cases[] = {
            {Direction::Up, 400, 200, 600, 200},
            {Direction::Down, 400, 800, 600, 800},
            {Direction::Left, 200, 400, 200, 600},
            {Direction::Right, 800, 400, 800, 600},
        };
        for (const Case& c : cases) {
            const Scene s{n(1, 500, 500, 100, 100), n(2, c.ax, c.ay, 100, 100),
                          n(3, c.bx, c.by, 100, 100)};
            QVERIFY2(detailMove(s, 1, c.d).target == std::optional<int>(2), dirName(c.d));
        }
    }

    void equalRectangleIsNeverATarget() {
        // Zero width puts the twin's centre, x 500, exactly on node 1's right edge, as near as a
        // candidate can be. Node 3, with its centre at 925, must still win.
        const Scene s{n(1, 500, 200, 0, 100), n(2, 500, 200, 0, 100), n(3, 900, 0, 50, 50)};
        QCOMPARE(detailMove(s, 1, Direction::Right).target, std::optional<int>(3));
        // With node 3 gone the twin must not become a last resort: the move fails.
        const Scene twin{n(1, 500, 200, 0, 100), n(2, 500, 200, 0, 100)};
        QVERIFY(changesNothing(detailMove(twin, 1, Direction::Right)));
    }

    void revealRequests() {
        const Scene s = detailPage();
        // A card of a horizontal list: centred first, then the direction's request.
        QCOMPARE(detailMove(s, R1, Direction::Left).ensureVisible,
                 (std::vector{ev(R2, 2, 0.5, Alignment::Explicit),
                              ev(R2, 2, 1.0, Alignment::KeepVisibleAtEnd)}));
        // The strip runs right and the related row runs left, yet the second request follows the
        // direction of the move: Right asks for KeepVisibleAtStart, Left for KeepVisibleAtEnd.
        QCOMPARE(detailMove(s, G1, Direction::Right).ensureVisible,
                 (std::vector{ev(G2, 3, 0.5, Alignment::Explicit),
                              ev(G2, 3, 1.0, Alignment::KeepVisibleAtStart)}));
        // Down asks for 0.5 itself, so the centring request and the direction's request are equal.
        // Both are expected; they are not merged into one.
        QCOMPARE(detailMove(s, E4, Direction::Down).ensureVisible,
                 (std::vector{ev(G1, 3, 0.5, Alignment::Explicit),
                              ev(G1, 3, 0.5, Alignment::Explicit)}));
        // Elsewhere one request; the switch buttons lie outside every view.
        QCOMPARE(detailMove(s, C1, Direction::Down).ensureVisible,
                 (std::vector{ev(E1, 1, 0.5, Alignment::Explicit)}));
        QCOMPARE(detailMove(s, T2, Direction::Left).ensureVisible,
                 (std::vector{ev(T1, {}, 1.0, Alignment::KeepVisibleAtEnd)}));
        const Outcome o = detailMove(s, C1, Direction::Right);
        QVERIFY(o.playSound && o.handled && !o.scrollToTop);
    }

    void noFocusedChild() {
        const Scene s = detailPage();
        const Outcome right = detailMove(s, kScope, Direction::Right);
        QCOMPARE(right.target, std::optional<int>(T1));  // smallest left edge, earliest
        QVERIFY(right.handled && right.playSound);
        // Empty braces call the initializer-list constructor with no nodes. Scene::input has set
        // the current id to kScope, so that is the target that comes back, and the move still
        // counts as handled.
        const Outcome empty = detailMove(Scene{}, kScope, Direction::Up);
        QVERIFY(empty.handled);
        QCOMPARE(empty.target, std::optional<int>(kScope));
    }
};

namespace {

// Expected in left moves only, after the axis name and whether or not a target is found. The
// wording must match the core's output character for character.
const QString kLeftNote = QStringLiteral("当前获取焦点的地方 可滚动---");
const QString kFound = QStringLiteral("---hello--- 找到了----");

// The focus test page in logical pixels: two buttons and a reversed row of five inside the red
// list (view 1, down), the row its own view (2, left), then two grid rows.
enum { H1 = 100, H2, L0, L1, L2, L3, L4, G00, G01, G02, G03, G10 };
// L0 comes first in tree order but sits at the right end, as the row runs leftward. The grid
// starts at y 300, exactly where the row ends, so a row item's bottom edge meets the grid's top
// edge.
Scene focusTestPage() {
    return Scene{
        in(n(H1, 40, 0, 100, 100), 1, Axis::Down),
        in(n(H2, 240, 0, 100, 100), 1, Axis::Down),
        in(n(L0, 1080, 100, 200, 200), 2, Axis::Left),
        in(n(L1, 880, 100, 200, 200), 2, Axis::Left),
        in(n(L2, 680, 100, 200, 200), 2, Axis::Left),
        in(n(L3, 480, 100, 200, 200), 2, Axis::Left),
        in(n(L4, 280, 100, 200, 200), 2, Axis::Left),
        in(n(G00, 0, 300, 200, 140), 1, Axis::Down),
        in(n(G01, 213, 300, 200, 140), 1, Axis::Down),
        in(n(G02, 426, 300, 200, 140), 1, Axis::Down),
        in(n(G03, 639, 300, 200, 140), 1, Axis::Down),
        in(n(G10, 0, 443, 200, 140), 1, Axis::Down),
    };
}

}  // namespace

// Checks the printed lines as well as the targets, so the order and number of prints are part of
// what the core must keep.
class TestPolicyCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void movesAndPrints() {
        const Scene s = focusTestPage();
        QStringList nulls;
        // One line for each candidate above G00, whose top edge is at 300: H1, H2 and L0 to L4.
        // Adding or removing a node above the grid changes this count.
        for (int i = 0; i < 7; ++i) nulls << QStringLiteral("---null");
        struct Case {
            const char* name;
            int focus;
            Direction d;
            std::optional<int> target;
            QStringList prints;
        };
        // The first print is the axis of the focused node's view, not the direction of the move: a
        // Right move from L0 prints "left". For the left end, H1, G00 and G10 have centres left of
        // L4's edge at 280, but the row does not let the focus out.
        const Case cases[] = {
            {"row: left stays in the row", L2, Direction::Left, L3, {"left", kLeftNote, kFound}},
            {"row: left end", L4, Direction::Left, {}, {"left", kLeftNote}},
            {"row: right end", L0, Direction::Right, {}, {"left"}},
            {"row: down to the nearest grid cell, ties by x",
             L2,
             Direction::Down,
             G03,
             {"left", kFound}},
            {"up prints once per candidate above", G00, Direction::Up, L4,
             QStringList{"down"} + nulls + QStringList{kFound}},
            {"button row: right", H1, Direction::Right, H2, {"down", kFound}},
            {"up with nothing above", H1, Direction::Up, {}, {"down"}},
            // No downward list rule: the nearest below, in or out of F's list.
            {"grid: down", G01, Direction::Down, G10, {"down", kFound}},
        };
        for (const Case& c : cases) {
            const Outcome o = testMove(s, c.focus, c.d);
            QVERIFY2(o.target == c.target, c.name);
            // Shows the actual lines first, since the failing check below reports only the case
            // name and leaves the slot.
            if (o.prints != c.prints) qWarning() << c.name << o.prints;
            QVERIFY2(o.prints == c.prints, c.name);
            if (!c.target) QVERIFY2(!o.handled && !o.playSound && o.ensureVisible.empty(), c.name);
        }
    }

    void everyScrollJumps() {
        const Scene s = focusTestPage();
        // Duration 0 replaces the 300 ms default of ev. A horizontal row gets a single request
        // here, without the centring one that the detail rules add.
        QCOMPARE(testMove(s, L2, Direction::Left).ensureVisible,
                 (std::vector{ev(L3, 2, 1.0, Alignment::KeepVisibleAtEnd, 0)}));
        QCOMPARE(testMove(s, L3, Direction::Right).ensureVisible,
                 (std::vector{ev(L2, 2, 1.0, Alignment::KeepVisibleAtStart, 0)}));
        QCOMPARE(testMove(s, L2, Direction::Down).ensureVisible,
                 (std::vector{ev(G03, 1, 0.5, Alignment::Explicit, 0)}));
    }

    void noGroupsAndNoListRule() {
        // A tagged action button is an ordinary node here.
        const Scene groups{
            tagged(n(1, 0, 0, 100, 100), "center-button"),
            n(2, 200, 0, 100, 100),
            tagged(n(3, 400, 0, 100, 100), "center-button"),
        };
        QCOMPARE(testMove(groups, 1, Direction::Right).target, std::optional<int>(2));
        // The same scene gives a different answer: the tag group passes over node 2, centre x 250,
        // for node 3 at 450.
        QCOMPARE(detailMove(groups, 1, Direction::Right).target, std::optional<int>(3));
        // Down leaves a vertical list for a nearer node outside it.
        const Scene list{
            in(n(1, 0, 0, 100, 100), 1, Axis::Down),
            n(2, 200, 200, 100, 100),
            in(n(3, 0, 500, 100, 100), 1, Axis::Down),
        };
        // Node 2's centre is at height 250 and node 3's at 550, so plain distance takes node 2,
        // while the detail rules stay in view 1.
        QCOMPARE(testMove(list, 1, Direction::Down).target, std::optional<int>(2));
        QCOMPARE(detailMove(list, 1, Direction::Down).target, std::optional<int>(3));
        // Outside every view the axis prints as "null".
        QCOMPARE(testMove(groups, 2, Direction::Right).prints, (QStringList{"null", kFound}));
    }

    void noFocusedChild() {
        // H1 and H2 share the smallest top edge, 0, and H1 is earlier in the tree. With no focused
        // node there is no axis line either, so nothing is printed.
        const Outcome o = testMove(focusTestPage(), kScope, Direction::Down);
        QCOMPARE(o.target, std::optional<int>(H1));
        QVERIFY(o.handled && o.playSound);
        QVERIFY(o.prints.isEmpty());
        QCOMPARE(o.ensureVisible, (std::vector{ev(H1, 1, 0.5, Alignment::Explicit, 0)}));
    }
};

// Each test object lives in its own block and is destroyed before the next is built. Results are
// combined with a bitwise or, so the second class still runs after a failure in the first, and a
// nonzero result from either reaches the exit status.
int main(int argc, char** argv) {
    int status = 0;
    {
        DetailPolicyCoreTest t;
        status |= support::runTests(&t, argc, argv);
    }
    {
        TestPolicyCoreTest t;
        status |= support::runTests(&t, argc, argv);
    }
    return status;
}
#include "test_detail_policy_core.moc"
