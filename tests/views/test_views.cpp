// The section views offscreen: right-to-left order, what selecting each kind of card, banner and
// button opens (the navigator's stack), the mouse arrows, the focus look and scale, and arrow
// keys moving along a row.

#include "../providers/provider_fixture.h"

#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/my_widget_order_traversal_policy.h"
#include "views/card_strip.h"
#include "views/image_swipper.h"
#include "views/opera3_grid_more.h"
#include "views/opera6_button.h"
#include "views/recommand4_button.h"
#include "views/recommand_grids.h"
#include "views/recommand_small_list.h"

#include "animation_driver.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace {
// Lists the whole stack from the bottom route to the top one, query included. Comparing the full
// list makes a test fail on an extra page as well as on a missing one.
QStringList stackNames() {
    QStringList out;
    for (kit::Route* r : kit::Navigator::instance().stack()) out << r->name();
    return out;
}
// Ids start at 100, so a card's index can be read off the route it opens: card 3 has vid 103 and
// leads to "id=103&tag=103".
std::vector<CommonItemVideo> titles(int n) {
    std::vector<CommonItemVideo> out;
    for (int i = 0; i < n; ++i) {
        CommonItemVideo v;
        v.vid = 100 + i;
        v.title = QStringLiteral("title %1").arg(i);
        out.push_back(v);
    }
    return out;
}
// The type always holds a value here. A test that needs a category without one has to overwrite
// the field afterwards, as categoryButtonPresetsAfter200ms does.
Cattur cattur(const char* title, const char* type, std::optional<qint64> id) {
    Cattur c;
    c.title = QString::fromUtf8(title);
    c.type = QString::fromUtf8(type);
    c.catId = id;
    return c;
}
// Plain pages under every name the views open, so the test sees only the navigator's stack.
std::vector<kit::RouteDef> testRoutes() {
    std::vector<kit::RouteDef> out;
    for (const char* name : {"/", "/video-detail", "/star-show", "/album-show", "/album-list",
                             "/all-category", "/hot", "/star-list"}) {
        out.push_back({QString::fromLatin1(name), [] { return new QWidget; }, {}});
    }
    return out;
}
// The page of the top route, where the views under test live.
QWidget* page() {
    // Follows the top of the stack, so its answer changes once a card has opened something. The
    // stack must not be empty when this is called.
    return kit::Navigator::instance().stack().last()->content();
}
// The ancestor must be a parent of the widget at some level, since mapTo requires it. Adding the
// widget's width gives the right edge, which right-to-left rows are measured from.
int leftIn(QWidget* w, QWidget* ancestor) {
    return w->mapTo(ancestor, QPoint(0, 0)).x();
}
}  // namespace

// All tests share one root window, one registry and one navigator, set up once in initTestCase.
// What a test changes in them is put back by cleanup, so a test that touches other shared state
// has to restore it there or by itself.
class ViewsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> root;
    // Backs the settings for the whole run. As a member it lives until the test object goes, and
    // the directory is removed with it.
    QTemporaryDir dir;
    // The same controller that is put in the registry, so the tests can seed filters before a
    // selection and read what the views wrote after it.
    std::shared_ptr<AllCategoryScreenController> category;

    // A view on the root page, shown and laid out.
    template <class View, class... Args>
    std::unique_ptr<View> make(Args&&... args) {
        // The current page is appended as the last constructor argument, so a view used here must
        // take its parent last. Called after a card has opened a page, it puts the view on that
        // new page.
        auto view = std::make_unique<View>(std::forward<Args>(args)..., page());
        view->show();
        // Lets pending show and layout events run, so that a test can read positions and sizes
        // straight after make returns.
        QCoreApplication::processEvents();
        return view;
    }

  private slots:
    void initTestCase() {
        // Called for its effect alone, ahead of the first widget; the tests fetch the driver again
        // when they need to finish an animation.
        support::animationDriver();
        fixture::freshSettings(dir);
        // The pixel numbers expected below, such as 1920 - 64, count on this size and on the root
        // having the same one.
        ui::Screen::setWindowSize(QSize(1920, 1080));
        // The reset has to come before the put calls, or it would drop what they register.
        kit::Registry::instance().reset();
        auto observer = navicateObserver();
        kit::put(observer);
        kit::put(std::make_shared<AllCategoryProvider>());
        category = kit::put(std::make_shared<AllCategoryScreenController>());
        root = std::make_unique<QWidget>();
        root->resize(1920, 1080);
        auto& nav = kit::Navigator::instance();
        nav.setHost(root.get());
        // Routes, host and observer are in place before start, because start already has to build
        // the page for "/" and show it in the host.
        nav.setRoutes(testRoutes());
        // The navigator gets a bare pointer, and the local shared pointer ends with this function.
        // The share handed to the registry above is what keeps the observer alive for the tests.
        nav.addObserver(observer.get());
        ui::FocusManager::instance().bind(root.get(), &nav);
        nav.start("/");
        root->show();
        QCoreApplication::processEvents();
    }
    // Runs while the root window still exists: root is a member and goes later, with the test
    // object.
    void cleanupTestCase() { ui::FocusManager::instance().unbind(); }
    // Runs after each test function and each data row, also when a check failed and the function
    // returned early. Tests may therefore leave pages on the stack or the clock in manual mode.
    void cleanup() {
        kit::Time::setManual(false);
        kit::Navigator::instance().clearAndPush("/");
        // The category buttons write into this shared controller, so leftover filters would show
        // up in the next test's comparisons.
        category->clearAll();
        QCoreApplication::processEvents();
    }

    // Left means there is more to come, right means there is a way back. The right arrow appears
    // from offset 10 on, and the left one goes near the end, around max - 10. The rule column
    // holds 1 for Row and 0 for Banner.
    void arrowFlagRules_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("start") << 0.0 << 1000.0 << 1 << true << false;
        QTest::newRow("exactly 10 is away") << 10.0 << 1000.0 << 1 << true << true;
        QTest::newRow("row at max-10 keeps both") << 990.0 << 1000.0 << 1 << true << true;
        QTest::newRow("banner at max-10 keeps both") << 990.0 << 1000.0 << 0 << true << true;
        // Half a pixel beyond 1000 - 10 = 990 is enough to lose the left arrow, while exactly 990
        // in the row above still keeps it.
        QTest::newRow("banner past max-10") << 990.5 << 1000.0 << 0 << false << true;
        QTest::newRow("near end") << 995.0 << 1000.0 << 1 << false << true;
        // The two limits overlap on a strip this short: 15 - 10 = 5, so offset 5 still keeps the
        // left arrow, and being below 10 it shows no right one.
        QTest::newRow("short strip") << 5.0 << 15.0 << 0 << true << false;
    }
    void arrowFlagRules() {
        QFETCH(double, offset);
        QFETCH(double, max);
        QFETCH(int, rule);
        QFETCH(bool, left);
        QFETCH(bool, right);
        const auto f =
            views::arrowFlags(offset, max, rule ? views::ArrowRule::Row : views::ArrowRule::Banner);
        QCOMPARE(f.left, left);
        QCOMPARE(f.right, right);
    }

    void rowRunsRightToLeftAndOpensDetail() {
        auto row = make<RecommandSmallList>(QStringLiteral("abc"), titles(10), false,
                                            std::function<void()>{});
        QWidget* first = row->list()->itemWidget(0);
        QWidget* second = row->list()->itemWidget(1);
        QVERIFY(first && second);
        // The first card stands at the right end, the padding after it.
        QCOMPARE(leftIn(first, row.get()) + first->width(), 1920 - 64);
        QVERIFY(leftIn(second, row.get()) < leftIn(first, row.get()));
        // A real press and release through the event system rather than a call to tap, so this
        // also covers the card's mouse handling.
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        QCOMPARE(stackNames(), (QStringList{"/", "/video-detail?id=100&tag=100"}));
    }

    void shortPosterRowStandsAtTheLeft() {
        // Three cards need 78 + 3 * 295 + 64 = 1027: the list is that wide, at the area's left.
        auto row = make<RecommandSmallList>(QString(), titles(3), false, std::function<void()>{});
        QWidget* first = row->list()->itemWidget(0);
        QCOMPARE(leftIn(first, row.get()) + first->width(), 1027 - 64);
        // The third card ends exactly at the left padding: 963, the right edge of the first card,
        // minus 3 * 295 is 78.
        QCOMPARE(leftIn(row->list()->itemWidget(2), row.get()), 78);
        QVERIFY(!row->headingShown());
        // Music-video rows always span the width, their first card at the right edge.
        auto mv = make<RecommandSmallMvList>(QStringLiteral("m"), titles(2));
        QWidget* mvFirst = mv->list()->itemWidget(0);
        QCOMPARE(leftIn(mvFirst, mv.get()) + mvFirst->width(), 1920 - 70);
    }

    // Tapping the left arrow raises the offset, because the row runs towards the left. Each tap
    // starts an animation, and driver.finish() carries it to its end so that offset and arrows can
    // be read at once.
    void arrowsScrollAndHideAtEnds() {
        auto& driver = support::animationDriver();
        auto row = make<RecommandSmallList>(QString(), titles(20), false, std::function<void()>{});
        auto* strip = row->strip();
        QVERIFY(strip->leftArrow()->isVisibleTo(row.get()));
        QVERIFY(!strip->rightArrow()->isVisibleTo(row.get()));
        strip->leftArrow()->tap();
        driver.finish();
        QCOMPARE(row->list()->offset(), 1000.0);
        QVERIFY(strip->leftArrow()->isVisibleTo(row.get()) &&
                strip->rightArrow()->isVisibleTo(row.get()));
        // More taps than the row needs. Twenty cards take 78 + 20 * 295 + 64 = 6042, which leaves
        // about 4122 to scroll in a 1920 wide view, so the later taps push against the end and
        // must not go past it.
        for (int i = 0; i < 10; ++i) {
            strip->leftArrow()->tap();
            driver.finish();
        }
        QCOMPARE(row->list()->offset(), row->list()->maxOffset());
        QVERIFY(!strip->leftArrow()->isVisibleTo(row.get()));
        QVERIFY(strip->rightArrow()->isVisibleTo(row.get()));
        strip->rightArrow()->tap();
        driver.finish();
        // The way back is counted from the end itself and not from the last full step: from about
        // 4122 to 3122, not to 4000.
        QCOMPARE(row->list()->offset(), row->list()->maxOffset() - 1000);
    }

    // With no cards there is nowhere to scroll, yet the left arrow is shown from the start.
    // Tapping it must leave the offset at 0 and not go negative.
    void emptyRowKeepsItsLeftArrow() {
        auto& driver = support::animationDriver();
        auto row = make<RecommandSmallMvList>(QStringLiteral("m"), std::vector<CommonItemVideo>{});
        QVERIFY(row->strip()->leftArrow()->isVisibleTo(row.get()));
        row->strip()->leftArrow()->tap();
        driver.finish();
        QCOMPARE(row->list()->offset(), 0.0);
    }

    void focusLookFollowsAfterDelay() {
        auto& driver = support::animationDriver();
        auto row = make<RecommandSmallList>(QString(), titles(3), false, std::function<void()>{});
        // Ends whatever the showing of the row started, so that the scale read next is the one at
        // rest.
        driver.finish();
        // From here on time moves by advance() alone, which lets the test stand one millisecond
        // before the delay is over.
        kit::Time::setManual(true);
        auto* card = qobject_cast<CardBase*>(row->list()->itemWidget(0));
        QVERIFY(card);
        QCOMPARE(card->scale(), CardBase::kRestScale);
        // The card's layout box in root coordinates. The layout box stays the same while the card
        // is drawn smaller, and the focus node's rectangle follows the drawn size: shrunk at rest,
        // equal to this box once the card has focus and its animation is done.
        const QRectF box = QRectF(card->mapTo(root.get(), QPoint(0, 0)), QSizeF(card->size()));
        QCOMPARE(row->cardNode(0)->rect().width(), box.width() * CardBase::kRestScale);
        row->cardNode(0)->requestFocus();
        QCoreApplication::processEvents();
        // The look changes at 50 ms: after 49 the flag is still off, and one more turns it on.
        kit::Time::advance(49);
        QVERIFY(!card->focusedFlag());
        kit::Time::advance(1);
        QVERIFY(card->focusedFlag());
        driver.finish();
        QCOMPARE(card->scale(), 1.0);
        QCOMPARE(row->cardNode(0)->rect(), box);
        // Focus moving on: only the card that keeps it ends large.
        row->cardNode(1)->requestFocus();
        // Focus leaves the second card before any time has passed for it, so its 50 ms never
        // complete while it is focused. After the advance the third card is large and the first
        // has gone back to rest.
        row->cardNode(2)->requestFocus();
        QCoreApplication::processEvents();
        kit::Time::advance(50);
        driver.finish();
        auto* second = qobject_cast<CardBase*>(row->list()->itemWidget(1));
        auto* third = qobject_cast<CardBase*>(row->list()->itemWidget(2));
        QCOMPARE(card->scale(), CardBase::kRestScale);
        QCOMPARE(second->scale(), CardBase::kRestScale);
        QVERIFY(!second->focusedFlag());
        QCOMPARE(third->scale(), 1.0);
    }

    void arrowKeysMoveAlongTheRow_data() {
        QTest::addColumn<bool>("homePolicy");
        QTest::newRow("standard traversal") << false;
        QTest::newRow("home traversal") << true;
    }
    // Runs the same key presses under both policies up to the last card in view. Beyond that the
    // home policy alone is tested.
    void arrowKeysMoveAlongTheRow() {
        QFETCH(bool, homePolicy);
        auto& driver = support::animationDriver();
        auto row = make<RecommandSmallList>(QString(), titles(12), false, std::function<void()>{});
        if (homePolicy)
            ui::setTraversalGroup(page(), std::make_shared<MyWidgetOrderTraversalPolicy>());
        row->cardNode(0)->requestFocus();
        QCoreApplication::processEvents();
        // Later cards stand to the left; the five after the first are in view.
        for (int i = 0; i < 5; ++i) QTest::keyClick(root.get(), Qt::Key_Left);
        QVERIFY(row->cardNode(5)->hasFocus());
        // Six cards take 64 + 6 * 295 = 1834 of the 1920, so the seventh is cut off at the left
        // edge. Reaching it needs a scroll, which is why the offset must be above 0 afterwards.
        if (homePolicy) {
            // The home rules bring the next card in from the left.
            QTest::keyClick(root.get(), Qt::Key_Left);
            driver.finish();
            QVERIFY(row->cardNode(6)->hasFocus());
            QVERIFY(row->list()->offset() > 0);
        }
        QTest::keyClick(root.get(), Qt::Key_Right);
        // Right goes one index back: from 6 to 5 under the home policy, from 5 to 4 under the
        // standard one. Return then opens vid 105 or 104.
        const int back = homePolicy ? 5 : 4;
        QVERIFY(row->cardNode(back)->hasFocus());
        QTest::keyClick(root.get(), Qt::Key_Return);
        QCOMPARE(stackNames(),
                 (QStringList{"/", QStringLiteral("/video-detail?id=%1&tag=%1").arg(100 + back)}));
        if (homePolicy) ui::setTraversalGroup(page(), nullptr);
    }

    void showMoreCard() {
        int mores = 0;
        auto row = make<RecommandSmallList>(QStringLiteral("abc"), titles(2), true,
                                            std::function<void()>([&] { ++mores; }));
        QVERIFY(row->moreCard());
        // Focus is tested apart from the action: it sets the "more" entry and the card's look,
        // while the counter moves on the tap below.
        row->moreNode()->requestFocus();
        QCoreApplication::processEvents();
        QCOMPARE(row->focusFlags().value("more"), 1);
        QVERIFY(row->moreCard()->shownFocused());
        row->moreCard()->tap();
        QCOMPARE(mores, 1);
        // Calling an empty std::function throws, so the card has to test its action before using
        // it.
        auto bare = make<RecommandSmallList>(QString(), titles(2), true, std::function<void()>{});
        bare->moreCard()->tap();  // without an action: shown, focusable, does nothing
        QCOMPARE(stackNames(), QStringList{"/"});
    }

    // A star's url must read as a whole number to open its page. "12a" is refused entirely rather
    // than cut to 12, and "7" becomes both id and tag.
    void starWithoutIntegerUrlOpensNothing() {
        HomeRecommendStar bad, empty, good;
        bad.url = QStringLiteral("12a");
        empty.url = QString();
        good.url = QStringLiteral("7");
        auto row = make<RecommandSmallIconList>(QStringLiteral("ignored"),
                                                std::vector<HomeRecommendStar>{bad, empty, good});
        // The heading passed to the constructor is dropped: this row shows its own fixed text
        // whatever it is given.
        QCOMPARE(row->headingText(), QStringLiteral("تەۋسىيە چولپانلا"));
        qobject_cast<MyInkWell*>(row->list()->itemWidget(0))->tap();
        qobject_cast<MyInkWell*>(row->list()->itemWidget(1))->tap();
        QCOMPARE(stackNames(), QStringList{"/"});
        qobject_cast<MyInkWell*>(row->list()->itemWidget(2))->tap();
        QCOMPARE(stackNames(), (QStringList{"/", "/star-show?id=7&tag=7"}));
    }

    void bannerOpensByActionTypeAndKeepsNodes() {
        std::vector<MySliderDate> data(3);
        data[0].actionType = QStringLiteral("specialtmp");
        data[0].url = QStringLiteral("5");
        data[1].actionType = QStringLiteral("startmp");
        data[1].url = QStringLiteral("x");
        auto swiper = make<ImageSwipper>(data);
        QCOMPARE(swiper->getFocusNode(0)->tag,
                 std::optional<QString>(QStringLiteral("scroll-image")));
        // Asking twice must give the same node. A new one for each call would lose the focus held
        // by the old one.
        QCOMPARE(swiper->getFocusNode(0), swiper->getFocusNode(0));
        // The desktop strip starts at 0 with the left arrow alone, the first banner at the right.
        QCOMPARE(swiper->list()->offset(), 0.0);
        QVERIFY(swiper->showLeftArrow() && !swiper->showRightArrow());
        QWidget* first = swiper->list()->itemWidget(0);
        QCOMPARE(leftIn(first, swiper.get()) + first->width(), 1920 - 72);
        // The banner that opens nothing is tapped first, while the stack is still just "/"; the
        // other tap then adds its page.
        qobject_cast<MyInkWell*>(swiper->list()->itemWidget(1))->tap();
        QCOMPARE(stackNames(), QStringList{"/"});
        qobject_cast<MyInkWell*>(first)->tap();
        QCOMPARE(stackNames(), (QStringList{"/", "/album-show?id=5"}));
    }

    void oneBannerListIs1031Wide() {
        // 72 + 887 + 72 at the strip's left edge: the banner covers 72 ... 959.
        auto swiper = make<ImageSwipper>(std::vector<MySliderDate>(1));
        QWidget* banner = swiper->list()->itemWidget(0);
        // A list as wide as the row would put the banner's left edge at 1920 - 72 - 887 = 961
        // instead.
        QCOMPARE(leftIn(banner, swiper.get()), 72);
        QCOMPARE(leftIn(banner, swiper.get()) + banner->width(), 959);
    }

    // setBox changes the height of the view, but the card keeps its 400 and its centre. Focus
    // rectangles are taken from the drawn card and not from the view's box.
    void bannerTakesItsRowsBoxAndScalesAboutItsCard() {
        auto& driver = support::animationDriver();
        auto swiper = make<ImageSwipper>(std::vector<MySliderDate>(3));
        QCOMPARE(swiper->height(), 440);
        swiper->setBox(410);  // the main feed's row
        QCOMPARE(swiper->size(), QSize(1920, 410));
        driver.finish();
        QWidget* banner = swiper->list()->itemWidget(0);
        // The card is the 887 x 400 of its margin and frame: its rectangle at rest is that box
        // shrunk to 0.97 about the box's own centre.
        QCOMPARE(banner->size(), QSize(887, 400));
        const QRectF box(QPointF(banner->mapTo(root.get(), QPoint(0, 0))), QSizeF(887, 400));
        const QRectF rest = swiper->getFocusNode(0)->rect();
        QCOMPARE(rest.center(), box.center());
        // 400 * 0.97 = 388, so the card at rest stands back 6 pixels at the top and at the bottom.
        QCOMPARE(rest.height(), 400 * CardBase::kRestScale);
        QVERIFY(swiper->strip()->leftArrow()->height() == 400);
    }

    void onlyTheWideCardsShowThePressHighlight() {
        std::vector<CommonItemVideo> items = titles(1);
        // All three views are made before the first press. A press and release on a card counts as
        // a click and may open a page, and a view made after that would land on the new page.
        auto wide = make<Recommand4Grid>(items, QStringLiteral("t"));
        auto poster = make<Recommand6Grid>(QStringLiteral("t"), items);
        auto row = make<Recommand6GridLoadMore>(QStringLiteral("t"), items, true, false);
        // Compares the card's pixels before and during the press. The second picture is taken
        // ahead of the release, since the highlight belongs to the held button.
        auto pressChanges = [](QWidget* card) {
            const QImage before = card->grab().toImage();
            QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
            const QImage pressed = card->grab().toImage();
            QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
            return before != pressed;
        };
        QVERIFY(pressChanges(wide->cards()[0]));
        QVERIFY(!pressChanges(poster->cards()[0]));
        QVERIFY(!pressChanges(row->cards()[0]));
        kit::Navigator::instance().clearAndPush("/");
    }

    void gridsRunRightToLeft() {
        auto grid = make<Recommand6Grid>(QStringLiteral("0123456789"), titles(8));
        const auto cards = grid->cards();
        QCOMPARE(cards.size(), 8);
        // Row one from the right; card 6 opens the second row at the right.
        QCOMPARE(cards[0]->geometry().right() + 1, 1920 - 90);
        QVERIFY(cards[1]->x() < cards[0]->x());
        QCOMPARE(cards[6]->x(), cards[0]->x());
        QVERIFY(cards[6]->y() > cards[0]->y());
        // Cells 87 : 152 of (1920 - 180 - 5 * 25) / 6.
        QCOMPARE(cards[0]->width(), 269);
        // (1920 - 180 - 125) / 6 = 269.17 wide, and 269.17 * 152 / 87 = 470.27 high; widget sizes
        // are whole pixels, hence 269 and 470.
        QCOMPARE(cards[0]->height(), 470);
        cards[3]->tap();
        QCOMPARE(stackNames(), (QStringList{"/", "/video-detail?id=103&tag=103"}));
    }

    // Three cards to a row, so the fourth album opens the second row under the first. As with the
    // stars, a url that is no number opens nothing.
    void albumGridOpensAlbumsAndTheList() {
        std::vector<CommonItemVideo> albums(4);
        albums[0].url = QStringLiteral("5");
        albums[1].url = QStringLiteral("five");
        auto grid = make<Opera3GridMore>(albums, true);
        const auto cards = grid->cards();
        QCOMPARE(cards[0]->geometry().right() + 1, 1920 - 78);
        QCOMPARE(cards[3]->x(), cards[0]->x());
        QVERIFY(cards[3]->y() > cards[0]->y());
        // The more card follows 40 below the last row, 78 in from both sides.
        QCOMPARE(grid->moreCard()->y(), cards[3]->geometry().bottom() + 1 + 40);
        QCOMPARE(grid->moreCard()->geometry(), QRect(78, grid->moreCard()->y(), 1920 - 156, 88));
        QCOMPARE(grid->height(), grid->moreCard()->geometry().bottom() + 1);
        cards[1]->tap();
        QCOMPARE(stackNames(), QStringList{"/"});
        cards[0]->tap();
        QCOMPARE(stackNames(), (QStringList{"/", "/album-show?id=5"}));
        // No page was closed in between, so the list's route lands on top of the album's.
        grid->moreCard()->tap();
        QCOMPARE(stackNames(), (QStringList{"/", "/album-show?id=5", "/album-list"}));
        // No value at all, as opposed to 0: the more card was tapped but has not had the focus
        // yet.
        QVERIFY(!grid->moreFocus());
        // An unset flag counts as no more card, and the view's height then ends with the last
        // album.
        auto plain = make<Opera3GridMore>(albums, std::optional<bool>());
        QVERIFY(!plain->moreCard());
        QCOMPARE(plain->height(), plain->cards().last()->geometry().bottom() + 1);
        // Without albums there is no last row to measure from, and the more card stands at a fixed
        // 80 from the top.
        auto empty = make<Opera3GridMore>(std::vector<CommonItemVideo>{}, true);
        QCOMPARE(empty->moreCard()->y(), 80);
    }

    void albumMoreCardFollowsFocusAtOnce() {
        auto grid = make<Opera3GridMore>(std::vector<CommonItemVideo>(1), true);
        grid->moreNode()->requestFocus();
        QCoreApplication::processEvents();
        QCOMPARE(grid->moreFocus(), std::optional<int>(1));
        QVERIFY(grid->moreCard()->shownFocused());
        // Read without finishing any animation or advancing the clock, so the scale must already
        // be final once the focus event is handled.
        QCOMPARE(grid->moreCard()->paintScale(), 1.0);
        grid->cards()[0]->focusNode()->requestFocus();
        QCoreApplication::processEvents();
        // After focus has been there and left, the value is 0 and does not go back to unset.
        QCOMPARE(grid->moreFocus(), std::optional<int>(0));
    }

    // The id 12 goes into one of the two filters and the other is written as "0". A missing type
    // is treated like a city. The row type passed to the view ends up in the controller's type.
    void categoryButtonPresetsAfter200ms_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("rowType");
        QTest::addColumn<QString>("catId");
        QTest::addColumn<QString>("cityId");
        QTest::newRow("category, films") << "cat" << 1 << "12"
                                         << "0";
        QTest::newRow("city, series") << "city" << 2 << "0"
                                      << "12";
        QTest::newRow("missing type") << QString() << 1 << "0"
                                      << "12";
    }
    void categoryButtonPresetsAfter200ms() {
        QFETCH(QString, type);
        QFETCH(int, rowType);
        QFETCH(QString, catId);
        QFETCH(QString, cityId);
        Cattur item = cattur("a", "", 12);
        // A null string in the data row stands for a type that is not set at all.
        item.type = type.isNull() ? std::nullopt : std::optional<QString>(type);
        category->year.set(QStringLiteral("2020"));  // reset by the selection
        kit::Time::setManual(true);
        auto row = make<Opera6Button>(std::vector<Cattur>{item}, 0xFFDF281F, rowType);
        row->buttons()[0]->tap();
        kit::Time::advance(199);
        // At 199 ms neither the page nor the filters may have moved: the old year is still there,
        // so the reset belongs to the delayed step and not to the tap.
        QCOMPARE(stackNames(), QStringList{"/"});
        QCOMPARE(category->year.value(), QStringLiteral("2020"));
        kit::Time::advance(1);
        QCOMPARE(stackNames(), (QStringList{"/", "all-category"}));
        QCOMPARE(category->catId.value(), catId);
        QCOMPARE(category->cityId.value(), cityId);
        QCOMPARE(category->type.value(), qint64(rowType));
        QCOMPARE(category->year.value(), QStringLiteral("0"));
    }

    void twoQuickCategorySelectionsBothRunInOrder() {
        kit::Time::setManual(true);
        auto row = make<Opera6Button>(
            std::vector<Cattur>{cattur("a", "cat", 3), cattur("b", "city", 4)}, 0xCC2163E9, 2);
        // Taps at 0 and 100 ms fall due at 200 and 300. The second neither cancels nor restarts
        // the first, which is why catId reads "3" in between.
        row->buttons()[0]->tap();
        kit::Time::advance(100);
        row->buttons()[1]->tap();
        row.reset();  // the row may be rebuilt meanwhile: the selections still run
        kit::Time::advance(100);
        QCOMPARE(category->catId.value(), QStringLiteral("3"));
        kit::Time::advance(100);
        // The later one reset the filters before it wrote its own.
        QCOMPARE(category->catId.value(), QStringLiteral("0"));
        QCOMPARE(category->cityId.value(), QStringLiteral("4"));
    }

    // Unlike the card rows, these buttons run from left to right, with the first one at 90. Their
    // focus state is kept by title, so the first and third, both "a", light up together.
    void categoryButtonsLeftToRightAndSharedFocus() {
        auto row =
            make<Opera6Button>(std::vector<Cattur>{cattur("a", "cat", 1), cattur("b", "cat", 2),
                                                   cattur("a", "cat", 3)},
                               0xFFDF281F, 1);
        const auto b = row->buttons();
        QCOMPARE(b[0]->x(), 90);
        QCOMPARE(b[2]->geometry().right() + 1, 1920 - 90);
        QVERIFY(b[0]->x() < b[1]->x() && b[1]->x() < b[2]->x());
        QCOMPARE(b[0]->paintScale(), 1.0);
        row->focusNode(0)->requestFocus();
        QCoreApplication::processEvents();
        // Buttons with one title share their entry, and there is no animation.
        QVERIFY(b[0]->lookFocused() && b[2]->lookFocused() && !b[1]->lookFocused());
        // The third button is drawn large although the focus sits on the first one's node: the
        // look comes from the shared entry.
        QCOMPARE(b[2]->paintScale(), Opera6Button::kFocusedScale);
        QCOMPARE(row->focusNode(0)->rect().width(), b[0]->width() * 1.05);
        row->focusNode(1)->requestFocus();
        QCoreApplication::processEvents();
        // The entry of "a" falls back to 0 when the focus moves to "b", which puts out both
        // buttons that share it.
        QCOMPARE(row->focusMap().value("a"), 0);
        QVERIFY(!b[0]->lookFocused() && b[1]->lookFocused());
    }

    void entryButtonsOpenTheirPages_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("route");
        // This route is on the stack without a leading slash, unlike the other three.
        QTest::newRow("all categories") << 0 << "all-category";
        QTest::newRow("hot") << 1 << "/hot";
        QTest::newRow("stars") << 2 << "/star-list";
        QTest::newRow("albums") << 3 << "/album-list";
    }
    void entryButtonsOpenTheirPages() {
        QFETCH(int, index);
        QFETCH(QString, route);
        // Filters left from an earlier choice. The first entry has to replace them with type 2 and
        // category "0", or the page would open on the old selection.
        category->type.set(1);
        category->catId.set(QStringLiteral("9"));
        auto row = make<Recommand4Button>();
        QTest::mouseClick(row->buttons()[index], Qt::LeftButton);
        // At once, without a delay.
        QCOMPARE(stackNames(), (QStringList{"/", route}));
        if (index == 0) {
            QCOMPARE(category->type.value(), qint64(2));
            QCOMPARE(category->catId.value(), QStringLiteral("0"));
        }
    }

    void entryButtonsScaleAndKeepTheSelectionMark() {
        auto row = make<Recommand4Button>();
        const auto b = row->buttons();
        QCOMPARE(b.size(), 4);
        QVERIFY(b[0]->x() < b[3]->x());
        QCOMPARE(b[0]->x(), 86);
        QCOMPARE(b[3]->geometry().right() + 1, 1920 - 86);
        for (auto* button : b) QCOMPARE(button->paintScale(), Recommand4Button::kRestScale);
        // Focus changes scale and look together, and the node's rectangle grows to 1.05 of the
        // button's height with them.
        row->focusNode(1)->requestFocus();
        QCoreApplication::processEvents();
        QCOMPARE(b[1]->paintScale(), Recommand4Button::kFocusedScale);
        QVERIFY(b[1]->lookFocused());
        QCOMPARE(row->focusNode(1)->rect().height(), b[1]->height() * 1.05);
        // A click marks the clicked button without a rebuild; the mark stays until it loses focus.
        b[2]->tap();
        QVERIFY(!b[2]->lookFocused());
        // The click recorded the mark without touching the look, so it takes a rebuild to show it,
        // and the button then looks focused without having the focus.
        row->rebuild();
        QVERIFY(b[2]->lookFocused());
        QCOMPARE(b[2]->paintScale(), Recommand4Button::kFocusedScale);
        // Closes the page that the tap opened, so that the row's page is on top again before its
        // nodes are asked to take the focus.
        kit::Navigator::instance().back();
        // The mark goes when the button loses focus, and a button that was just clicked has none
        // to lose. It is therefore focused first, and moving to the first button then clears it.
        row->focusNode(2)->requestFocus();
        QCoreApplication::processEvents();
        row->focusNode(0)->requestFocus();
        QCoreApplication::processEvents();
        QVERIFY(!b[2]->lookFocused());
        QCOMPARE(b[2]->paintScale(), Recommand4Button::kRestScale);
    }
};

QTEST_MAIN(ViewsTest)
#include "test_views.moc"
