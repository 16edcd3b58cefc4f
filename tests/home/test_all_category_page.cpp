// The category page in a window against the local content service, driven by real key events:
// the filter rows (press, focus, underline, scroll to the top), the filter block's hide and show
// by the focused card's index, opening titles, paging and crossing filter replies.

#include "category_hot_fixture.h"

#include "screens/all_category/all_category_item.h"
#include "tools/nav_utils.h"
#include "views/all_category_one_list.h"
#include "views/destrip_decoration.h"
#include "views/my_focus_node.h"
#include "views/page_back_button.h"

#include "ui/scroll/scroll_view.h"

#include <QTest>

#include <algorithm>
#include <map>

using category_hot::kCategoryPath;

namespace {
std::string reply(const std::string& list) {
    return R"({"code":1,"msg":"ok","data":{"filter":[],"list":)" + list + "}}";
}
std::string titles(int n, int from = 1) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ",";
        out += R"({"vid":)" + std::to_string(from + i) +
               R"(,"title":"t","describe":"d","item_type":"movie","thumb":"","is_vip":0})";
    }
    return out + "]";
}
}  // namespace

class AllCategoryPageTest : public QObject {
    Q_OBJECT
    category_hot::App t;
    std::shared_ptr<AllCategoryScreenController> c;

    AllCategoryScreen* page() const {
        kit::Route* r = t.navigator().current();
        return r ? qobject_cast<AllCategoryScreen*>(r->content()) : nullptr;
    }
    // Opens the page and waits for its first page of results.
    bool open(size_t expectedRequests = 1) {
        t.navigator().push("/all-category");
        t.settle();
        t.advance(200);
        const bool ok = QTest::qWaitFor(
            [&] { return t.requests(kCategoryPath).size() >= expectedRequests && !c->loading; },
            8000);
        t.settle();
        return ok && page();
    }
    bool answered() {
        const bool ok = QTest::qWaitFor([&] { return !c->loading; }, 8000);
        t.settle();
        return ok;
    }
    void focus(ui::FocusNode* node) {
        node->requestFocus();
        t.settle();
    }

  private slots:
    void initTestCase() {
        t.start();
        c = kit::find<AllCategoryScreenController>();
    }
    void cleanupTestCase() { t.stop(); }
    void init() {
        t.navigator().clearAndPush("/");
        t.settle();
        t.svc->clearOverrides();
        t.svc->clearRequests();
        c->clearAll();
    }

    void pressedEntryKeepsFocusAndShowsUnderlineAgainstFill() {
        QVERIFY(open());
        AllCategoryOneList* row = page()->filterRow(1);
        QVERIFY(row);
        QCOMPARE(row->items().at(0).check, QString("1"));
        QVERIFY(row->underlined(0));
        MyFocusNode* node = row->getOneFocusNode(2);
        QCOMPARE(*node->tag, QString("small-one-row-category"));
        QCOMPARE(node->index, QString("0"));
        focus(node);
        const QString value = *row->items().at(2).value;
        t.key(Qt::Key_Return);
        QVERIFY(answered());
        const auto sent = t.requests(kCategoryPath).back();
        QCOMPARE(category_hot::App::query(sent, "cat_id"), value);
        QCOMPARE(category_hot::App::query(sent, "page"), QString("1"));
        // The same row and the same node; the new first page gives its first result the focus,
        // and the entry takes it back as the viewer's Up would.
        QCOMPARE(page()->filterRow(1), row);
        t.frame();
        QCOMPARE(category_hot::App::primary(), c->getResultFocusNode(0));
        focus(node);
        QCOMPARE(category_hot::App::primary(), static_cast<ui::FocusNode*>(node));
        QCOMPARE(row->items().at(2).check, QString("1"));
        QVERIFY(row->focusFlag(2));
        QVERIFY(!row->underlined(2));  // gold fill instead
        QVERIFY(!row->underlined(0));
        // The focus moves on along the row (right to left): the choice in force is underlined.
        t.key(Qt::Key_Left);
        QCOMPARE(category_hot::App::primary(),
                 static_cast<ui::FocusNode*>(row->getOneFocusNode(3)));
        QVERIFY(row->underlined(2));
        QVERIFY(!row->focusFlag(2));
    }

    void focusingAnEntryBringsThePageToTheTop() {
        QVERIFY(open());
        ui::ScrollView* list = page()->list();
        list->jumpTo(600);
        QVERIFY(list->offset() > 0);
        focus(page()->filterRow(0)->getOneFocusNode(1));
        t.driver->finish();
        t.settle();
        QCOMPARE(list->offset(), 0.0);
    }

    void filtersHideInTheSecondRowAndShowInTheFirst() {
        QVERIFY(open());
        QVERIFY(page()->filtersShown());
        focus(c->getResultFocusNode(0));
        const QList<std::pair<Qt::Key, int>> steps = {
            {Qt::Key_Down, 6}, {Qt::Key_Down, 12}, {Qt::Key_Up, 6}, {Qt::Key_Up, 0}};
        const QList<bool> shown = {false, false, false, true};
        for (int i = 0; i < steps.size(); ++i) {
            t.key(steps[i].first);
            t.settle();
            QCOMPARE(category_hot::App::primary(), c->getResultFocusNode(steps[i].second));
            QCOMPARE(c->showFilters(), shown[i]);
            QCOMPARE(page()->filtersShown(), shown[i]);
            QCOMPARE(page()->backButton()->isVisibleTo(page()), shown[i]);
        }
        // Up from the first row reaches the filter rows again.
        t.key(Qt::Key_Up);
        auto* node = qobject_cast<MyFocusNode*>(category_hot::App::primary());
        QVERIFY(node && node->tag == QString("small-one-row-category"));
    }

    // The page follows the window's width: the list centred at its scaled width, the filter
    // rows and the cards of a row sharing it.
    void thePageFollowsTheWindowSize() {
        QVERIFY(open());
        double cardWidth = 0;
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            t.app->root->resize(size);
            t.settle();
            t.frame();
            const double s = size.width() / 1920.0;
            const QString at = QStringLiteral(" at %1").arg(size.width());
            QCOMPARE(page()->size(), size);
            ui::ScrollView* list = page()->list();
            const double width = AllCategoryScreen::kWidth * s;
            QVERIFY2(std::abs(list->width() - width) <= 1, qPrintable(at));
            QVERIFY2(std::abs(list->x() - (size.width() - width) / 2) <= 1, qPrintable(at));
            AllCategoryItem* first = page()->card(0);
            AllCategoryItem* last = page()->card(AllCategoryScreen::kColumns - 1);
            QVERIFY(first && last);
            // The cards scale with the window: as wide as at full size, times the scale, and
            // the row's last one inside the list.
            if (cardWidth == 0) cardWidth = first->width() / s;
            QVERIFY2(std::abs(first->width() - cardWidth * s) <= 2, qPrintable(at));
            QVERIFY2(last->mapTo(list, QPoint(last->width(), 0)).x() <= list->width() &&
                         first->mapTo(list, QPoint(0, 0)).x() >= 0,
                     qPrintable(at));
            AllCategoryOneList* row = page()->filterRow(0);
            QVERIFY(row);
            QVERIFY2(row->mapTo(page(), QPoint(row->width(), 0)).x() <= size.width(),
                     qPrintable(at));
        }
    }

    void cardsOpenTheirPages() {
        const std::string list =
            R"([{"vid":77,"title":"s","describe":"","item_type":"star","thumb":"","is_vip":1},)"
            R"({"vid":5,"title":"m","describe":"d","item_type":"tv","thumb":"","is_vip":0},)"
            R"({"title":"none","item_type":"movie"}])";
        t.svc->setReply(kCategoryPath, reply(list));
        QVERIFY(open());
        QVERIFY(page()->card(0));
        QVERIFY(!views::getDestripDecoration(page()->card(0)->item().describe).paints);
        focus(c->getResultFocusNode(0));
        t.key(Qt::Key_Return);
        QCOMPARE(t.navigator().current()->name(), QString("/star-show?id=77&tag=77"));
        t.navigator().back();
        t.settle();
        focus(c->getResultFocusNode(1));
        t.key(Qt::Key_Return);
        QCOMPARE(t.navigator().current()->name(), QString("/video-detail?id=5&tag=5"));
        t.navigator().back();
        t.settle();
        focus(c->getResultFocusNode(2));
        t.key(Qt::Key_Return);  // no vid: nothing opens
        QVERIFY(t.navigator().current()->bareName().endsWith("all-category"));
    }

    void musicVideoCardsAreSquare() {
        c->type.set(5);
        QVERIFY(open());
        QCOMPARE(category_hot::App::query(t.requests(kCategoryPath).back(), "type"), QString("5"));
        AllCategoryItem* card = page()->card(0);
        QVERIFY(card);
        QCOMPARE(AllCategoryScreen::cellAspect(5), 1.0);
        QVERIFY(std::abs(card->width() - card->height()) <= 2);
        QCOMPARE(AllCategoryItem::cardSize(5).height(), 250.0);
        QCOMPARE(AllCategoryItem::cardSize(2).height(), 470.0);
        QCOMPARE(card->scale() < 1.0, true);
        t.driver->finish();
        QCOMPARE(card->scale(), AllCategoryItem::kRestScale);
    }

    void noResultsKeepTheFilters() {
        t.svc->setReply(
            kCategoryPath,
            R"({"code":1,"msg":"","data":{"filter":[[{"title":"a","value":"1","name":"year","check":"1"}]],"list":[]}})");
        QVERIFY(open());
        QCOMPARE(page()->list()->itemCount(), 1);
        QVERIFY(page()->filtersShown());
        QVERIFY(page()->filterRow(1));
        QVERIFY(!c->hasMore);
    }

    void aClosedVisitLeavesTheDefaultsForTheNextOpener() {
        QVERIFY(open());
        focus(page()->filterRow(5)->getOneFocusNode(1));  // an order: still full pages
        t.key(Qt::Key_Return);
        QVERIFY(answered());
        QVERIFY(c->order() != QString("0"));
        QVERIFY(c->hasMore);
        t.navigator().back();
        t.settle();
        t.svc->clearRequests();
        getToAll(1, 56);
        t.advance(200);
        QVERIFY(t.navigator().current()->bareName().endsWith("all-category"));
        t.advance(200);
        QTRY_COMPARE(t.requests(kCategoryPath).size(), size_t(1));
        QVERIFY(answered());
        QCOMPARE(t.requests(kCategoryPath).size(), size_t(1));
        const auto r = t.requests(kCategoryPath).front();
        QCOMPARE(category_hot::App::query(r, "page"), QString("1"));
        QVERIFY(page()->filterRow(5));
        QCOMPARE(category_hot::App::query(r, "type"), QString("1"));
        QCOMPARE(category_hot::App::query(r, "city_id"), QString("56"));
        for (const char* key : {"cat_id", "year", "has_type", "order"})
            QCOMPARE(category_hot::App::query(r, key), QString("0"));
    }

    void arrowingToTheEndAsksForPageTwoOnce() {
        t.svc->setReply(std::string(kCategoryPath) + "?page=1", reply(titles(24)));
        t.svc->setReply(std::string(kCategoryPath) + "?page=2", reply(titles(5, 100)));
        t.svc->holdReplies(std::string(kCategoryPath) + "?page=2");
        QVERIFY(open());
        focus(c->getResultFocusNode(0));
        for (int i = 0; i < 6; ++i) t.key(Qt::Key_Down);
        t.svc->releaseReplies(std::string(kCategoryPath) + "?page=2");
        QTRY_COMPARE(c->data().data.list1.size(), size_t(29));
        for (int i = 0; i < 3; ++i) t.key(Qt::Key_Down);
        t.settle();
        size_t second = 0;
        for (const auto& r : t.requests(kCategoryPath))
            if (category_hot::App::query(r, "page") == "2") ++second;
        QCOMPARE(second, size_t(1));
        QVERIFY(!c->hasMore);
        QCOMPARE(t.requests(kCategoryPath).size(), size_t(2));
    }

    // A move down the grid scrolls every card on screen, but only the card that lost the focus
    // and the one that gained it draw anew; the rest are copied as they were. A poster that
    // arrives after a card was drawn is drawn in.
    void aMoveRedrawsOnlyTheCardsWhoseLookChanged() {
        QVERIFY(open());
        focus(c->getResultFocusNode(0));
        t.driver->finish();
        t.frame();
        // Every card built so far, on screen or just beyond it, has its poster before the move:
        // one that came during the move would draw that card anew, rightly.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int i = 0; i < 24; ++i) {
                    AllCategoryItem* card = page()->card(i);
                    if (card ? !card->posterShown() : i < 12) return false;
                }
                return true;
            }(),
            8000);
        t.frame();
        AllCategoryItem* first = page()->card(0);
        const QImage shot = first->grab().toImage();
        const QPoint inPoster(shot.width() / 2, shot.height() / 3);
        QVERIFY2(shot.pixelColor(inPoster) != QColor(0xFF121212), "the poster is drawn");

        std::map<AllCategoryItem*, int> before;
        for (int i = 0; i < 24; ++i)
            if (AllCategoryItem* card = page()->card(i); card && card->posterShown())
                before[card] = card->paintCache().draws();
        const double offset = page()->list()->offset();
        t.key(Qt::Key_Down);
        t.advance(AllCategoryItem::kFocusDelayMs);
        t.driver->finish();
        t.frame();
        QCOMPARE(category_hot::App::primary(), c->getResultFocusNode(6));
        QVERIFY(page()->list()->offset() != offset);  // the move scrolled the grid
        // A card the scroll brings into view for the first time draws once, as it must.
        for (auto [card, draws] : before) {
            const bool changed = card->index() == 0 || card->index() == 6;
            if (draws == 0 && !changed) continue;
            QVERIFY2((card->paintCache().draws() > draws) == changed,
                     qPrintable(QStringLiteral("card %1").arg(card->index())));
        }
    }

    // The cards built beyond the viewport draw their pixels in the turns after a frame, so the
    // move that scrolls them in draws none of them anew: only the two whose look changed.
    void cardsOutOfSightAreDrawnBeforeTheyScrollIn() {
        QVERIFY(open());
        focus(c->getResultFocusNode(0));
        t.driver->finish();
        t.frame();
        auto built = [&] {
            std::vector<AllCategoryItem*> out;
            for (int i = 0; i < int(c->data.value().data.list1.size()); ++i)
                if (AllCategoryItem* card = page()->card(i)) out.push_back(card);
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (AllCategoryItem* card : built())
                    if (!card->posterShown() || card->paintCache().draws() == 0) return false;
                return true;
            }(),
            8000);
        std::vector<std::pair<QPointer<AllCategoryItem>, int>> before;
        std::vector<QPointer<AllCategoryItem>> outOfSight;
        for (AllCategoryItem* card : built()) {
            before.emplace_back(card, card->paintCache().draws());
            if (card->visibleRegion().isEmpty()) outOfSight.emplace_back(card);
        }
        QVERIFY(!outOfSight.empty());
        t.key(Qt::Key_Down);
        t.advance(AllCategoryItem::kFocusDelayMs);
        t.driver->finish();
        t.frame();
        QCOMPARE(category_hot::App::primary(), c->getResultFocusNode(6));
        QVERIFY(std::any_of(outOfSight.begin(), outOfSight.end(), [](const auto& card) {
            return card && !card->visibleRegion().isEmpty();
        }));
        for (const auto& [card, draws] : before) {
            if (!card) continue;  // its row left the built range
            const bool changed = card->index() == 0 || card->index() == 6;
            QVERIFY2((card->paintCache().draws() > draws) == changed,
                     qPrintable(QStringLiteral("card %1").arg(card->index())));
        }
    }

    void aSupersededChoiceIsDropped() {
        QVERIFY(open());
        category_hot::ReplyCounter replies;
        replies.attach(kit::find<AllCategoryProvider>()->httpClient());
        AllCategoryOneList* row = page()->filterRow(1);
        const QString slow = *row->items().at(1).value;
        const QString fast = *row->items().at(2).value;
        const std::string slowPath = std::string(kCategoryPath) + "?cat_id=" + slow.toStdString();
        t.svc->holdReplies(slowPath);
        focus(row->getOneFocusNode(1));
        t.key(Qt::Key_Return);
        t.key(Qt::Key_Left);
        t.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(replies.value() == 1, 8000);
        t.svc->releaseReplies(slowPath);
        QTRY_VERIFY_WITH_TIMEOUT(replies.value() == 2, 8000);
        t.settle();
        QVERIFY(!c->loading);
        QCOMPARE(page()->filterRow(1)->items().at(2).check, QString("1"));
        QCOMPARE(page()->filterRow(1)->items().at(1).check, QString("0"));
        QCOMPARE(c->catId(), fast);
    }
};

QTEST_MAIN(AllCategoryPageTest)
#include "test_all_category_page.moc"
