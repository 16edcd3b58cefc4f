// The home page's directional rules over fixed geometry.

#include "policy_scene.h"
#include "tools/my_widget_order_traversal_policy_core.h"

#include <QTest>

using namespace policy_test;

namespace {

const QString kNoMore = QStringLiteral("没有了-----");

Outcome move(const Scene& s, int focus, Direction d) {
    return home_traversal::inDirection(s.input(focus, d));
}

// Two right-to-left card rows inside the vertical page list (view 1), one category filter row,
// and a plain button to the right outside every list.
Scene rows() {
    return Scene{
        in(n(10, 1400, 100, 200, 200), 2, Axis::Left),  // row 2, first card (right end)
        in(n(11, 1000, 100, 200, 200), 2, Axis::Left),
        in(n(12, 600, 100, 200, 200), 2, Axis::Left),   // row 2, last card (left end)
        in(n(20, 1400, 400, 200, 200), 3, Axis::Left),  // row 3
        in(n(21, 1000, 400, 200, 200), 3, Axis::Left),
        n(30, 1700, 150, 100, 100),  // outside every list, right of row 2
        n(31, 300, 150, 100, 100),   // outside every list, left of row 2
        tagged(in(n(40, 1000, 700, 100, 60), 4, Axis::Left), "small-one-row-category"),
        tagged(in(n(41, 800, 700, 100, 60), 4, Axis::Left), "small-one-row-category"),
        n(42, 1700, 690, 100, 40),  // overlaps the filter row vertically
    };
}

}  // namespace

class HomePolicyCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void horizontalRowRule() {
        const Scene s = rows();
        struct Case {
            const char* name;
            int focus;
            Direction d;
            std::optional<int> target;
            QStringList prints;
        };
        const Case cases[] = {
            // A right-to-left row keeps the focus: nothing of other rows, however near.
            {"right end of a row", 10, Direction::Right, {}, {}},
            {"left end of a row", 12, Direction::Left, {}, {}},
            {"inside a row, left", 10, Direction::Left, 11, {}},
            {"inside a row, right", 12, Direction::Right, 11, {}},
            // The filter rows are the exception: they may leave the row for any overlapping node.
            {"filter item right", 40, Direction::Right, 42, {}},
            {"filter item left", 40, Direction::Left, 41, {}},
            {"filter item at its end, left", 41, Direction::Left, {}, {}},
            // Outside every list the row rule does not apply: the band decides.
            {"plain node left into a row", 30, Direction::Left, 10, {}},
            {"plain node right, nothing there", 30, Direction::Right, {}, {kNoMore}},
            {"plain node right into a row", 31, Direction::Right, 12, {}},
        };
        for (const Case& c : cases) {
            const Outcome o = move(s, c.focus, c.d);
            QVERIFY2(o.target == c.target, c.name);
            QVERIFY2(o.prints == c.prints, c.name);
            if (!c.target) QVERIFY2(changesNothing(o), c.name);
        }
    }

    void horizontalBandAndTies() {
        // F overlaps a far node vertically by a positive height, a near one only touches it.
        const Scene s{
            n(1, 100, 100, 100, 100),
            n(2, 300, 200, 100, 100),  // touches F's bottom edge: not in the band
            n(3, 900, 199, 100, 100),  // overlaps by one pixel
        };
        QCOMPARE(move(s, 1, Direction::Right).target, std::optional<int>(3));
        // Equal cx: left comes out of a reversed ascending sort, so the later node wins.
        const Scene pair{n(1, 900, 100, 100, 100), n(4, 500, 100, 50, 50), n(5, 500, 150, 50, 40)};
        QCOMPARE(move(pair, 1, Direction::Left).target, std::optional<int>(5));
        const Scene pairRight{n(1, 0, 100, 100, 100), n(4, 500, 100, 50, 50),
                              n(5, 500, 150, 50, 40)};
        QCOMPARE(move(pairRight, 1, Direction::Right).target, std::optional<int>(4));
        // Candidates beyond the edge but outside the band are never chosen; no print then.
        const Scene off{n(1, 100, 100, 100, 100), n(2, 300, 200, 100, 100)};
        const Outcome o = move(off, 1, Direction::Right);
        QVERIFY(changesNothing(o));
        QVERIFY(o.prints.isEmpty());
        // The edge itself counts: a centre exactly on F's right edge is beyond it.
        const Scene edge{n(1, 100, 100, 100, 100), n(2, 150, 120, 100, 50)};
        QCOMPARE(move(edge, 1, Direction::Right).target, std::optional<int>(2));
    }

    void verticalStrip() {
        // F spans x 500..800; the strip is x 700..800.
        struct Case {
            const char* name;
            Scene scene;
            std::optional<int> target;
        };
        const Case cases[] = {
            {"a node that only touches the strip does not count",
             {n(1, 500, 100, 300, 100), n(2, 600, 300, 100, 100), n(3, 780, 300, 300, 100)},
             3},
            {"touching only: the closest centre x is taken",
             {n(1, 500, 100, 300, 100), n(2, 600, 300, 100, 100), n(3, 1000, 300, 100, 100)},
             2},
            {"the nearest row wins over a better aligned farther one",
             {n(1, 500, 100, 300, 100), n(2, 500, 600, 300, 100), n(3, 790, 300, 300, 100)},
             3},
            {"no restriction to F's list",
             {in(n(1, 500, 100, 300, 100), 5, Axis::Down), n(2, 700, 300, 100, 100)},
             2},
        };
        for (const Case& c : cases) {
            QVERIFY2(move(c.scene, 1, Direction::Down).target == c.target, c.name);
        }
    }

    void verticalReachIsHeightScaled() {
        // The only node in the strip lies 1500 below F; a node off the strip is nearer in x.
        Scene s{n(1, 500, 0, 300, 100), n(2, 700, 1600, 100, 100), n(3, 550, 300, 100, 100)};
        s.windowHeight = 1080;  // reach 1000: node 2 is out of the band
        QCOMPARE(move(s, 1, Direction::Down).target, std::optional<int>(3));
        s.windowHeight = 2160;  // reach 2000: node 2 meets it
        QCOMPARE(move(s, 1, Direction::Down).target, std::optional<int>(2));
    }

    void verticalFallbackTies() {
        // Nothing meets the strip; equal |cx - F.cx| on two rows: the nearer row wins, for down
        // and for up alike.
        const Scene s{
            n(1, 500, 500, 300, 100),   // F.cx 650
            n(2, 100, 900, 100, 100),   // cx 150: distance 500, farther row below
            n(3, 1100, 700, 100, 100),  // cx 1150: distance 500, nearer row below
            n(4, 1100, 100, 100, 100),  // cx 1150, farther row above
            n(5, 100, 300, 100, 100),   // cx 150, nearer row above
        };
        QCOMPARE(move(s, 1, Direction::Down).target, std::optional<int>(3));
        QCOMPARE(move(s, 1, Direction::Up).target, std::optional<int>(5));
        // Nothing beyond the edge at all.
        QVERIFY(changesNothing(move(Scene{n(1, 0, 0, 10, 10)}, 1, Direction::Down)));
    }

    void verticalTieOrder() {
        // Two nodes of the nearest row meet the strip with equal cy.
        const Scene below{n(1, 500, 100, 300, 100), n(2, 700, 300, 100, 100),
                          n(3, 720, 300, 60, 100)};
        QCOMPARE(move(below, 1, Direction::Down).target, std::optional<int>(2));
        const Scene above{n(2, 700, 0, 100, 100), n(3, 720, 0, 60, 100), n(1, 500, 300, 300, 100)};
        QCOMPARE(move(above, 1, Direction::Up).target, std::optional<int>(3));
    }

    void equalRectangleIsNeverATarget() {
        // A zero-height node and a twin wrapping the same area: the twin passes the edge test
        // and is nearest in x, yet it is never chosen.
        for (Direction d : {Direction::Down, Direction::Up}) {
            const double y = d == Direction::Down ? 400 : 0;
            const Scene s{n(1, 500, 200, 300, 0), n(2, 500, 200, 300, 0), n(3, 100, y, 100, 100)};
            QVERIFY2(move(s, 1, d).target == std::optional<int>(3), dirName(d));
        }
        for (Direction d : {Direction::Right, Direction::Left}) {
            const double x = d == Direction::Right ? 900 : 0;
            const Scene s{n(1, 500, 200, 0, 100), n(2, 500, 200, 0, 100), n(3, x, 220, 50, 50)};
            QVERIFY2(move(s, 1, d).target == std::optional<int>(3), dirName(d));
        }
        // With only the twin there, the move fails.
        const Scene twin{n(1, 500, 200, 0, 100), n(2, 500, 200, 0, 100)};
        const Outcome o = move(twin, 1, Direction::Right);
        QVERIFY(!o.handled);
        QCOMPARE(o.prints, QStringList{kNoMore});
    }

    void tabBarRule() {
        // A floating tab bar (outside every view) above a card, the tabs in the strip's reach.
        auto scene = [](std::optional<QString> currentType) {
            Scene s{
                tagged(n(1, 700, 0, 100, 50), "home-title-button", "recommend"),  // meets the strip
                tagged(n(2, 500, 0, 100, 50), "home-title-button", "movie"),
                tagged(n(3, 300, 0, 100, 50), "home-title-button", "tv"),
                in(n(9, 600, 300, 200, 200), 7, Axis::Left),
            };
            s.currentType = std::move(currentType);
            return s;
        };
        struct Case {
            const char* name;
            std::optional<QString> currentType;
            int target;
        };
        const Case cases[] = {
            {"current tab, not the nearest", QStringLiteral("tv"), 3},
            {"current tab is the nearest", QStringLiteral("recommend"), 1},
            {"no such tab: the first target stays", QStringLiteral("cartoon"), 1},
            {"no home controller: the first target stays", std::nullopt, 1},
        };
        for (const Case& c : cases) {
            const Outcome o = move(scene(c.currentType), 9, Direction::Up);
            QVERIFY2(o.target == c.target, c.name);
            QVERIFY2(o.handled && o.playSound, c.name);
            QVERIFY2(o.ensureVisible.empty(), c.name);  // the tab bar is not scrolled on up
        }

        // Down into a tab bar below lands on the current tab too, and scrolls by the general rule.
        Scene down{
            n(9, 600, 0, 200, 100),
            tagged(n(1, 700, 300, 100, 50), "home-title-button", "recommend"),
            tagged(n(3, 300, 300, 100, 50), "home-title-button", "tv"),
        };
        down.currentType = QStringLiteral("tv");
        Outcome o = move(down, 9, Direction::Down);
        QCOMPARE(o.target, std::optional<int>(3));
        QCOMPARE(o.ensureVisible, (std::vector{ev(3, {}, 0.5, Alignment::Explicit)}));

        // Without a node in the strip the closest x wins and the tab-bar rule stays out of it.
        Scene far{
            n(9, 600, 300, 200, 200),
            tagged(n(2, 500, 0, 100, 50), "home-title-button", "movie"),
            tagged(n(3, 100, 0, 100, 50), "home-title-button", "tv"),
        };
        far.currentType = QStringLiteral("tv");
        QCOMPARE(move(far, 9, Direction::Up).target, std::optional<int>(2));

        // Moves between tabs follow the general rules (no row rule outside every view).
        Scene tabs = scene(QStringLiteral("tv"));
        QCOMPARE(move(tabs, 2, Direction::Right).target, std::optional<int>(1));
        QCOMPARE(move(tabs, 1, Direction::Right).prints, QStringList{kNoMore});
    }

    void bannerRules() {
        // The banner strip (view 2, leftward) inside the page list, a card row below it.
        Scene s{
            tagged(in(n(1, 1000, 100, 800, 300), 2, Axis::Left), "scroll-image"),
            tagged(in(n(2, 100, 100, 800, 300), 2, Axis::Left), "scroll-image"),
            in(n(3, 1500, 500, 200, 200), 3, Axis::Left),
        };
        Outcome up = move(s, 3, Direction::Up);
        QCOMPARE(up.target, std::optional<int>(1));
        QVERIFY(up.scrollToTop);
        QVERIFY(up.ensureVisible.empty());

        Scene below{
            in(n(3, 1500, 0, 200, 200), 3, Axis::Left),
            tagged(in(n(1, 1000, 300, 800, 300), 2, Axis::Left), "scroll-image"),
        };
        Outcome down = move(below, 3, Direction::Down);
        QCOMPARE(down.target, std::optional<int>(1));
        QVERIFY(!down.scrollToTop);
        QVERIFY(down.ensureVisible.empty());

        Outcome left = move(s, 1, Direction::Left);
        QCOMPARE(left.target, std::optional<int>(2));
        QCOMPARE(left.ensureVisible, (std::vector{ev(2, 2, 0.915, Alignment::Explicit)}));
        QVERIFY(!left.scrollToTop);
        QCOMPARE(move(s, 2, Direction::Right).ensureVisible,
                 (std::vector{ev(1, 2, 0.915, Alignment::Explicit)}));
    }

    void revealByPlace() {
        // A card of a right-to-left row is centred in every direction; other nodes reveal by the
        // direction of the move.
        const Scene s{
            in(n(1, 600, 0, 200, 200), 2, Axis::Down),
            in(n(2, 1000, 0, 200, 200), 2, Axis::Down),
            in(n(3, 600, 300, 200, 200), 4, Axis::Left),
            in(n(4, 600, 600, 200, 200), 2, Axis::Down),
        };
        QCOMPARE(move(s, 2, Direction::Left).ensureVisible,
                 (std::vector{ev(1, 2, 1.0, Alignment::KeepVisibleAtEnd)}));
        QCOMPARE(move(s, 1, Direction::Right).ensureVisible,
                 (std::vector{ev(2, 2, 1.0, Alignment::KeepVisibleAtStart)}));
        QCOMPARE(move(s, 1, Direction::Down).ensureVisible,
                 (std::vector{ev(3, 4, 0.5, Alignment::Explicit)}));
        QCOMPARE(move(s, 3, Direction::Down).ensureVisible,
                 (std::vector{ev(4, 2, 0.5, Alignment::Explicit)}));
    }

    void noFocusedChild() {
        const Scene s{
            n(1, 500, 300, 100, 100), n(2, 100, 200, 100, 100),
            n(3, 900, 200, 100, 200),  // same top as 2, later: not chosen for down
            n(4, 300, 700, 100, 100), n(5, 900, 700, 100, 100),  // same bottom as 4
        };
        struct Case {
            Direction d;
            int target;
        };
        for (const Case c : {Case{Direction::Down, 2}, Case{Direction::Up, 4},
                             Case{Direction::Right, 2}, Case{Direction::Left, 3}}) {
            const Outcome o = move(s, kScope, c.d);
            QVERIFY2(o.target == c.target, dirName(c.d));
            QVERIFY2(o.handled && o.playSound, dirName(c.d));
        }
        // With no candidate at all the current node is the target, and the move still counts.
        const Outcome empty = move(Scene{}, kScope, Direction::Down);
        QVERIFY(empty.handled);
        QCOMPARE(empty.target, std::optional<int>(kScope));
    }
};

QTEST_APPLESS_MAIN(HomePolicyCoreTest)
#include "test_home_policy_core.moc"
