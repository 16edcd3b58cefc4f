// The hot list in a window against the local content service, driven by real key events: the
// first request, a focus run across the type buttons with crossing and failing replies, the
// error dialog and the focus it gives back, silent codes, a failed further page, the bars and
// what a move draws again.

#include "category_hot_fixture.h"

#include "providers/hot_provider.h"

#include "ui/scroll/scroll_view.h"

#include <QTest>
#include <QUrlQuery>
#include <map>

using category_hot::kHotPath;

class HotPageTest : public QObject {
    Q_OBJECT
    category_hot::App t;

    HotScreen* page() const {
        for (kit::Route* r : t.navigator().stack())
            if (auto* p = qobject_cast<HotScreen*>(r->content())) return p;
        return nullptr;
    }
    std::shared_ptr<HotScreenController> c() const { return page()->controller(); }
    // Opens the page and lets its first request be sent and answered.
    bool open() {
        t.navigator().push("/hot");
        t.settle();
        t.frame();
        const bool ok = QTest::qWaitFor(
            [&] { return page() && !t.requests(kHotPath).empty() && !c()->loading(); }, 8000);
        t.settle();
        return ok;
    }
    hot::HotSelector* button(const char* key) const {
        return page()->selector(QString::fromUtf8(key));
    }
    void focus(ui::FocusNode* node) {
        node->requestFocus();
        t.settle();
    }
    // The focus from the film button leftwards over the other four; each gain asks at once.
    void runAcrossTheTypes() {
        focus(button("كىنولار")->focusNode());
        for (int i = 0; i < 4; ++i) t.key(Qt::Key_Left);
    }
    static std::string ofType(int type) {
        return std::string(kHotPath) + "?type=" + std::to_string(type);
    }
    // The replies of types 1, 2, 3 and 5 are held; 10's comes at once, then the others are let
    // go newest first, each reaching the client before the next is let go.
    void crossTheReplies(const category_hot::ReplyCounter& replies) {
        const int held[] = {1, 2, 3, 5};
        for (int type : held) t.svc->holdReplies(ofType(type));
        runAcrossTheTypes();
        QTRY_VERIFY_WITH_TIMEOUT(replies.value() == 1 && t.requests(kHotPath).size() == 5, 8000);
        for (int i = 3; i >= 0; --i) {
            t.svc->releaseReplies(ofType(held[i]));
            QTRY_COMPARE_WITH_TIMEOUT(replies.value(), 5 - i, 8000);
        }
        t.settle();
    }
    // The types the client asked for, in the order it sent them (the service may log requests
    // on parallel connections in another order).
    static std::shared_ptr<QStringList> sentTypes(kit::HttpClient& client) {
        auto types = std::make_shared<QStringList>();
        client.addRequestHook([types](kit::HttpRequest& r) {
            if (r.url.path().endsWith(QLatin1String("/list_top")))
                *types << QUrlQuery(r.url).queryItemValue(QStringLiteral("type"));
        });
        return types;
    }

  private slots:
    void initTestCase() { t.start(); }
    void cleanupTestCase() { t.stop(); }
    void init() {
        t.navigator().clearAndPush("/");
        t.advance(10000);  // a notice's timed back from the previous case
        t.navigator().clearAndPush("/");
        t.settle();
        t.svc->clearOverrides();
        t.svc->clearRequests();
    }

    void firstRequestIsFilmsOfTheMonth() {
        QVERIFY(open());
        const auto r = t.requests(kHotPath).front();
        QCOMPARE(category_hot::App::query(r, "page"), QString("1"));
        QCOMPARE(category_hot::App::query(r, "type"), QString("1"));
        QCOMPARE(category_hot::App::query(r, "hot"), QString("month"));
        QCOMPARE(category_hot::App::query(r, "limit"), QString("24"));
        QCOMPARE(c()->data().data.moreInfo.size(), size_t(24));
        QVERIFY(c()->hasMore);
        QVERIFY(page()->card(0));
    }

    void crossingRepliesShowTheLastChoice() {
        QVERIFY(open());
        category_hot::ReplyCounter replies;
        replies.attach(kit::find<HotProvider>()->httpClient());
        const auto types = sentTypes(kit::find<HotProvider>()->httpClient());
        t.svc->clearRequests();
        // The later the request, the sooner its reply.
        crossTheReplies(replies);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(*types, (QStringList{"1", "2", "3", "5", "10"}));
        QCOMPARE(c()->type(), qint64(10));
        QVERIFY(!c()->loading());
        // The programmes' ranking, straight from the service.
        const kit::HttpReply direct =
            QCoro::waitFor(kit::find<HotProvider>()->getHotList("month", 10, 1));
        const auto expected = kit::json::tryParse<HotEntity>(*direct.map());
        QVERIFY(expected);
        QCOMPARE(c()->data().data.moreInfo.front().vid, expected->data.moreInfo.front().vid);
    }

    void failingRunShowsOneDialogAndItsCloseReloadsNothing() {
        QVERIFY(open());
        category_hot::ReplyCounter replies;
        replies.attach(kit::find<HotProvider>()->httpClient());
        t.svc->setFailStatus(kHotPath, 500);
        t.svc->clearRequests();
        crossTheReplies(replies);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(category_hot::App::dialogCount(), 1);
        const size_t asked = t.requests(kHotPath).size();
        t.advance(3000);  // the notice goes back by itself; the focus returns to the button
        t.settle();
        QCOMPARE(category_hot::App::dialogCount(), 0);
        QCOMPARE(t.navigator().current()->bareName(), QString("/hot"));
        QCOMPARE(category_hot::App::primary(), button("پروگرامما")->focusNode());
        t.settle();
        QCOMPARE(t.requests(kHotPath).size(), asked);
    }

    void otherCodesAreSilent() {
        t.svc->setReply(kHotPath, R"({"code":3,"msg":"","data":{}})");
        QVERIFY(open());
        QCOMPARE(category_hot::App::dialogCount(), 0);
        t.svc->setCode2(kHotPath);
        focus(button("ھەپتىلىك ئاۋاتلىقى")->focusNode());
        QTRY_COMPARE(category_hot::App::dialogCount(), 1);
        QCOMPARE(c()->hot(), QString("week"));
    }

    void aFailedFurtherPageIsAskedForAgain() {
        QVERIFY(open());
        ui::ScrollView* grid = page()->grid();
        t.svc->setFailStatus(std::string(kHotPath) + "?page=2", 500, 1);
        grid->jumpTo(grid->maxOffset());
        QTRY_COMPARE(category_hot::App::dialogCount(), 1);
        QTRY_VERIFY(!c()->loading());
        QCOMPARE(c()->page, qint64(1));
        QCOMPARE(c()->data().data.moreInfo.size(), size_t(24));
        t.advance(3000);
        grid->jumpTo(0);
        grid->jumpTo(grid->maxOffset());
        QTRY_COMPARE(c()->data().data.moreInfo.size(), size_t(48));
        QCOMPARE(c()->page, qint64(2));
        size_t second = 0;
        for (const auto& r : t.requests(kHotPath))
            if (category_hot::App::query(r, "page") == "2") ++second;
        QCOMPARE(second, size_t(2));
    }

    void theFocusedSelectorShowsNoBar() {
        QVERIFY(open());
        hot::HotSelector* films = button("كىنولار");
        hot::HotSelector* month = button("ئايلىق ئاۋاتلىقى");
        QVERIFY(films->barShown() && month->barShown());
        QVERIFY(!button("قىسىملىق")->barShown());
        focus(films->focusNode());
        QVERIFY(!films->barShown());
        QVERIFY(month->barShown());
        QTRY_VERIFY(!c()->loading());
        t.key(Qt::Key_Down);  // the period row
        t.key(Qt::Key_Down);  // the grid
        QTRY_VERIFY(!c()->loading());
        t.settle();
        QVERIFY(page()->card(0));
        QVERIFY(films->barShown());
        QVERIFY(month->barShown());
    }

    // Once the posters are shown, a move that scrolls the grid draws again only the two cards
    // whose focus look changed; the others repaint from their kept pixels.
    void aMoveDrawsOnlyTheCardsItChanged() {
        QVERIFY(open());
        constexpr int kColumns = HotScreen::kColumns;
        // The first two rows' posters, and those of the third row's cards built out of sight.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int i = 0; i < 3 * kColumns; ++i) {
                    hot::HotCard* card = page()->card(i);
                    if (card ? !card->posterShown() : i < 2 * kColumns) return false;
                }
                return true;
            }(),
            8000);
        focus(c()->getGridFocusNode(0));
        t.frame();
        // Down to the card below until a move scrolls the grid: the first does at the window
        // size of these tests, a shorter row may need another.
        std::map<hot::HotCard*, int> before;
        int from = 0, to = 0;
        bool scrolled = false;
        for (int row = 1; row <= 2 && !scrolled; ++row) {
            before.clear();
            for (int i = 0; i < 3 * kColumns; ++i)
                if (hot::HotCard* card = page()->card(i)) before[card] = card->paintCache().draws();
            QVERIFY(before[page()->card(from)] > 0);
            const double offset = page()->grid()->offset();
            t.key(Qt::Key_Down);
            t.frame();
            to = row * kColumns;
            QCOMPARE(category_hot::App::primary(), c()->getGridFocusNode(to));
            scrolled = page()->grid()->offset() != offset;
            if (!scrolled) from = to;
        }
        QVERIFY(scrolled);  // the move scrolled the grid
        for (auto [card, draws] : before) {
            const bool changed = card == page()->card(from) || card == page()->card(to);
            // A card the scroll brings into view for the first time draws once, as it must.
            if (draws == 0 && !changed) continue;
            QVERIFY2((card->paintCache().draws() > draws) == changed,
                     qPrintable(QStringLiteral("card %1").arg(card->item().title.value_or(""))));
        }
    }
};

QTEST_MAIN(HotPageTest)
#include "test_hot_page.moc"
