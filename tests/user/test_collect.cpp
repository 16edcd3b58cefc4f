// The favourites list against the local content service (20 favourites of the sample account):
// paging by scroll, one further page at a time, a failed page asked again, replies of an older
// tab choice dropped, the login prompt, and the pages its cards open.

#include "user_fixture.h"

#include "screens/user/collect_video_list_screen.h"
#include "tools/dialogs/login_dialog.h"
#include "views/login_button.h"
#include "views/poster_grid.h"

#include "ui/scroll/scroll_view.h"

namespace {
// Serves both to filter the recorded requests and, with a query added, as the key for holding or
// failing particular replies.
const char* kList = "/app_tv_v1/user2/video_collection_list";
}

// One app is started for the whole class and shared by all tests. init and cleanup reset the
// service, the login and the page stack around each test, so no test depends on the one before.
class CollectTest : public QObject {
    Q_OBJECT
    user_fixture::App app;

    // Opens the list and waits up to ten seconds for its first page of 18. It returns null if the
    // page did not open, but a timeout still returns the page, so callers check the count
    // themselves. It needs the logged-in state that init sets up.
    CollectVideoList* open() {
        auto* page = app.open<CollectVideoList>("/collect");
        if (!page) return nullptr;
        [[maybe_unused]] const bool loaded = QTest::qWaitFor(
            [&] { return page->controller()->data().data.list1.size() == 18; }, 10000);
        app.frame();
        return page;
    }
    size_t items(CollectVideoList* page) { return page->controller()->data().data.list1.size(); }
    // Lists the requests recorded since init cleared them, as "type/page": "0/2" is page 2 of type
    // 0. A missing parameter shows as an empty part.
    QStringList pagesAsked() const {
        QStringList out;
        for (const auto& r : app.svc->requests(kList))
            out << fixture::q(r.queryValue("type").value_or("")) + "/" +
                       fixture::q(r.queryValue("page").value_or(""));
        return out;
    }
    // Repeated calls pass a different back value, so that each jump lands on a new offset while
    // still being close to the end.
    void scrollToEnd(CollectVideoList* page, double back = 0) {
        ui::ScrollView* view = page->grid()->view();
        view->jumpTo(view->maxOffset() - back);
        app.settle();
    }

  private slots:
    // The tests check only the name and parameters of the pages that get opened, so blank pages
    // stand in for the targets.
    void initTestCase() {
        app.start({user_fixture::blank("/"), user_fixture::page<CollectVideoList>("/collect"),
                   user_fixture::blank("/login"), user_fixture::blank("/star-show"),
                   user_fixture::blank("/album-show"), user_fixture::blank("/video-detail")});
    }
    void cleanupTestCase() { app.stop(); }
    // Overrides go first, so that a reply held or failed by the previous test cannot affect this
    // one. Logging in also undoes the logout of the login prompt test.
    void init() {
        app.svc->clearOverrides();
        app.svc->clearRequests();
        app.login();
    }
    // Leaves the page, lets ten seconds of timers run out, then clears the stack again in case
    // something was opened in the meantime.
    void cleanup() {
        app.nav().clearAndPush("/");
        app.advance(10000);
        app.nav().clearAndPush("/");
        app.settle();
    }

    // The 20 favourites arrive as 18 and 2. hasMore has to turn false after the second page, or
    // the last scroll would ask for a third.
    void eighteenThenTwo() {
        auto* page = open();
        auto c = page->controller();
        QCOMPARE(items(page), size_t(18));
        QVERIFY(c->hasMore);
        scrollToEnd(page);
        QTRY_COMPARE(items(page), size_t(20));
        QVERIFY(!c->hasMore);
        QCOMPARE(pagesAsked(), (QStringList{"0/1", "0/2"}));
        // Nothing more to ask for.
        scrollToEnd(page, 1);
        QCOMPARE(pagesAsked().size(), 2);
    }

    void aBurstOfScrollNotificationsAsksOnce() {
        auto* page = open();
        // Holding the reply keeps page 2 pending through all five jumps, which stop 0, 3, 6, 9 and
        // 12 short of the end. Otherwise the first reply could arrive in between and the later
        // jumps would no longer meet a load in progress.
        app.svc->holdReplies(std::string(kList) + "?page=2");
        for (int i = 0; i < 5; ++i) scrollToEnd(page, i * 3);
        app.svc->releaseReplies(std::string(kList) + "?page=2");
        QTRY_COMPARE(items(page), size_t(20));
        QCOMPARE(pagesAsked(), (QStringList{"0/1", "0/2"}));
    }

    void aFailedFurtherPageIsAskedAgain() {
        auto* page = open();
        auto c = page->controller();
        // The final 1 limits the failure to one request, so the second attempt at page 2 succeeds.
        app.svc->setFailStatus(std::string(kList) + "?page=2", 500, 1);
        scrollToEnd(page);
        QTRY_VERIFY(app.names().last().startsWith("dialog:"));
        // The page number must not advance on a failure, or the next scroll would ask for page 3
        // and the last two favourites would be skipped.
        QCOMPARE(c->page, 1);
        QCOMPARE(items(page), size_t(18));
        app.advance(3000);  // the notice closes itself
        QCOMPARE(app.names().last(), QString("/collect"));
        scrollToEnd(page, 2);
        QTRY_COMPARE(items(page), size_t(20));
        QCOMPARE(pagesAsked(), (QStringList{"0/1", "0/2", "0/2"}));
    }

    void aStaleReplyAfterATabChangeIsDropped() {
        auto* page = open();
        auto c = page->controller();
        const std::string allKinds = std::string(kList) + "?type=0";
        // The reply for all kinds is both held back and made to fail, so handling it late would
        // show up as an error notice over the films.
        app.svc->holdReplies(allKinds);
        app.svc->setFailStatus(allKinds, 500);
        c->selectedType.set(0);
        c->page = 1;
        // The older load is kept in hand so that it can be run to its end once its reply is
        // released.
        auto older = c->getData();
        // "كىنولار": the films.
        page->tabs()[5]->focusNode()->requestFocus();
        app.settle();
        QCOMPARE(c->selectedType(), 1);
        QTRY_COMPARE(items(page), size_t(10));
        app.svc->releaseReplies(allKinds);
        // The checks below mean something only after the older load has finished, so it is run to
        // completion first.
        user_fixture::run(std::move(older));
        app.settle();
        QCOMPARE(items(page), size_t(10));
        QCOMPARE(app.names().last(), QString("/collect"));  // no error notice for it
    }

    void code2ShowsTheLoginPromptAndCancelLeaves() {
        app.logout();
        // Opened directly, because open() would spend its whole wait on 18 items that do not come
        // without a login.
        auto* page = app.open<CollectVideoList>("/collect");
        QVERIFY(page);
        QTRY_VERIFY(app.names().last().startsWith("dialog:"));
        auto* sheet = qobject_cast<LoginPromptSheet*>(app.nav().current()->content());
        QVERIFY(sheet);
        QVERIFY(sheet->cancelButton()->focusNode()->activate());
        app.settle();
        // Cancel has to remove both the prompt and the list under it, leaving only the root page.
        QCOMPARE(app.names(), QStringList{"/"});
    }

    void cardsOpenTheirPages_data() {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("route");
        QTest::newRow("star") << "star"
                              << "/star-show";
        QTest::newRow("album") << "toplam"
                               << "/album-show";
        QTest::newRow("title") << "movie"
                               << "/video-detail";
    }
    void cardsOpenTheirPages() {
        QFETCH(QString, itemType);
        QFETCH(QString, route);
        auto* page = open();
        // An item of the wanted type may be on the second page, so all 20 are loaded before
        // searching.
        scrollToEnd(page);
        QTRY_COMPARE(items(page), size_t(20));
        app.frame();
        // This is a reference into the controller's data and is read again after the card has
        // opened its page, so the list page must still be alive underneath.
        const auto& list = page->controller()->data().data.list1;
        int index = -1;
        for (int i = 0; i < int(list.size()); ++i)
            if (list[size_t(i)].itemType == itemType) index = i;
        QVERIFY2(index >= 0, qPrintable(itemType));
        // The grid is scrolled to its end here, so the matching card may be far above. It is
        // brought into view before its cell is fetched and focused.
        ui::ensureVisible(page->controller()->getGridFocusNode(index), 0,
                          ui::AlignmentPolicy::Reveal, 0);
        app.settle();
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(index));
        QVERIFY(card);
        card->focusNode()->requestFocus();
        app.key(Qt::Key_Return);
        QCOMPARE(app.nav().current()->bareName(), route);
        QCOMPARE(app.nav().current()->parameter("id"),
                 QString::number(list[size_t(index)].vid.value()));
    }

    void theAlbumTabOpensAlbumsWhateverTheirType() {
        auto* page = open();
        auto c = page->controller();
        page->tabs()[0]->focusNode()->requestFocus();  // "توپلام"
        app.settle();
        // The first tab selects type 8, which has two favourites in the sample account.
        QTRY_COMPARE(c->selectedType(), 8);
        QTRY_COMPARE(items(page), size_t(2));
        app.frame();
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(0));
        QVERIFY(card);
        card->focusNode()->requestFocus();
        app.key(Qt::Key_Return);
        QCOMPARE(app.nav().current()->bareName(), QString("/album-show"));
    }
};

QTEST_MAIN(CollectTest)
#include "test_collect.moc"
