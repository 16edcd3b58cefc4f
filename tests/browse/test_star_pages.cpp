// The star list and the star page in a window against the local content service, driven by
// real key events and scrolls: paging (one request at a time, a failed page asked for again),
// opening a star, a page per star, the history row and the favourite with its dialogs.

#include "star_album_fixture.h"

#include "../support/bidi_cases.h"

#include "screens/stars/star_list_screen.h"
#include "screens/stars/star_show_screen.h"
#include "tools/nav_utils.h"
#include "views/favourite_button.h"
#include "views/page_back_button.h"
#include "views/page_header.h"
#include "views/recommand_grids.h"
#include "views/view_style.h"

#include "kit/http_client.h"
#include "ui/scroll/scroll_view.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using star_album::BrowseApp;
using support::waitFor;

namespace {
// These paths do double duty: they pick the requests whose replies a test holds, fails or
// replaces, narrowed by a query such as "?page=2", and they pick the recorded requests it counts
// afterwards.
const std::string kStarList = "/app_tv_v1/home/star_list";
const std::string kStarShow = "/app_tv_v1/home/star_show";
const std::string kCollect = "/app_tv_v1/video/video_collection_add";
}  // namespace

// All cases share one BrowseApp. Most arrange the service's replies first, open a page, drive it
// by keys or scrolls, then compare both the page's state and the list of requests sent. Replies
// must be held or replaced before the page opens, because opening it already sends a request.
class StarPagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowseApp> app;

    // Both accessors look at the top route on each call and give null when another page or a
    // dialog is on top, so a pointer that must outlive a dialog is kept by the test itself.
    StarListScreen* list() const { return BrowseApp::topContent<StarListScreen>(); }
    StarShowScreen* star() const { return BrowseApp::topContent<StarShowScreen>(); }
    // Counts the stars the controller holds, not the cards drawn. It dereferences list()
    // unchecked, so the star list has to be the top route.
    int count() const { return int(list()->controller()->data().data.moreInfo.size()); }

    // True once the first full page of 12 stars is in. The null check comes first because count()
    // needs the page.
    bool openList() {
        app->open(QStringLiteral("/star-list"));
        return list() && waitFor([&] { return count() == 12; });
    }
    // The page comes back drawn but perhaps without its reply. Tests that need the data wait with
    // loaded() or on the controller.
    StarShowScreen* openStar(qint64 id) {
        openStarShowPage(id);
        app->frame();
        app->frame();
        return star();
    }
    // Waits for the grid as well as the controller's flag, since callers go on to use the grid and
    // its scroll extent. A star with no films is waited for in another way below.
    bool loaded(StarShowScreen* page) {
        return waitFor([&] { return page->controller()->loaded() && page->grid(); });
    }
    // The favourite, pressed with Enter after the arrow keys brought the focus to it.
    void pressFavourite(StarShowScreen* page) {
        // Enter goes to whatever holds the focus, so settle() lets the focus change take effect
        // before the key is sent.
        page->favouriteNode()->requestFocus();
        app->settle();
        app->key(Qt::Key_Return);
    }
    template <class View>
    View* waitDialog() {
        // The wait's result is dropped on purpose: after a timeout the second lookup returns null,
        // and the caller's QVERIFY reports it.
        waitFor([] { return BrowseApp::topContent<View>() != nullptr; });
        return BrowseApp::topContent<View>();
    }

  private slots:
    void initTestCase() { app = std::make_unique<BrowseApp>(); }
    // Qt Test runs this before every test function and every data row. The cases compare whole
    // request lists that begin with their own first request, so they depend on this fresh start.
    void init() { app->fresh(); }
    void cleanupTestCase() { app.reset(); }

    // The service has 40 stars in pages of 12, so the count goes 12, 24, 36, 40. The fourth page
    // brings only 4, fewer than the limit, and that ends the paging.
    void starListPagesStopAtTheShortOne() {
        QVERIFY(openList());
        QCOMPARE(app->sent(kStarList, "limit"), QStringList{"12"});
        for (int expected : {24, 36, 40}) {
            BrowseApp::scrollToEnd(list()->controller()->scrollController);
            QVERIFY(waitFor([&] { return count() == expected; }));
        }
        QVERIFY(!list()->controller()->hasMore);
        // With everything loaded, the end is reached again, and once more after a trip to the top,
        // because a jump to the present offset would be no movement. A fifth request would show up
        // in the page list below.
        BrowseApp::scrollToEnd(list()->controller()->scrollController);
        list()->controller()->scrollController->jumpTo(0);
        BrowseApp::scrollToEnd(list()->controller()->scrollController);
        app->settle();
        QCOMPARE(app->sent(kStarList, "page"), (QStringList{"1", "2", "3", "4"}));
        // The grid holds rows of two; the last, short page fills a row of its own.
        QCOMPARE(list()->grid()->itemCount(), 20);
    }

    void starListBurstAsksOnePageAtATime() {
        // Page 2 is held so that the whole burst falls while its request is still in flight.
        app->svc->holdReplies(kStarList + "?page=2");
        QVERIFY(openList());
        ui::ScrollController* scroll = list()->controller()->scrollController;
        const double end = scroll->maxScrollExtent();
        // Every position differs from the one before it, so each jump is a real scroll event, and
        // all lie within 3 pixels of the end.
        for (double at : {end, end - 1, end - 2, end, end - 3}) scroll->jumpTo(at);
        QVERIFY(waitFor([&] { return app->sent(kStarList, "page").contains("2"); }));
        app->svc->releaseReplies(kStarList + "?page=2");
        QVERIFY(waitFor([&] { return count() == 24; }));
        // The extent is read anew because the 12 added stars made the list longer; the old end
        // would no longer be at the bottom.
        for (double at : {scroll->maxScrollExtent(), scroll->maxScrollExtent() - 1})
            scroll->jumpTo(at);
        QVERIFY(waitFor([&] { return count() == 36; }));
        // Gives a surplus request time to go out before the list is compared. A doubled page would
        // read as "2", "2" and one asked for too early as "4".
        app->settle();
        QCOMPARE(app->sent(kStarList, "page"), (QStringList{"1", "2", "3"}));
    }

    void starListFailedPageIsAskedForAgain() {
        // The last argument limits the failure to one answer, as the same request has to succeed
        // later in this test.
        app->svc->setFailStatus(kStarList + "?page=2", 500, 1);
        QVERIFY(openList());
        BrowseApp::scrollToEnd(list()->controller()->scrollController);
        QVERIFY(waitFor([&] { return app->svc->requests(kStarList).size() == 2; }));
        // A request is recorded before its failure has been handled, so the state below may be
        // read only once loading is over.
        QVERIFY(waitFor([&] { return !list()->controller()->loading; }));
        // The page number must stay at the last page that arrived. Had it moved on to 2, the next
        // scroll would ask for page 3 and stars 13 to 24 would be missing.
        QCOMPARE(list()->controller()->page, qint64(1));
        QCOMPARE(count(), 12);
        list()->controller()->scrollController->jumpTo(0);
        BrowseApp::scrollToEnd(list()->controller()->scrollController);
        QVERIFY(waitFor([&] { return count() == 24; }));
        QCOMPARE(app->sent(kStarList, "page"), (QStringList{"1", "2", "2"}));
    }

    void starListEnterOpensTheStar() {
        QVERIFY(openList());
        StarListCard* first = list()->card(0);
        StarListCard* second = list()->card(1);
        QVERIFY(first && second);
        // The first star's card takes the focus once it is shown, with no key; Left finds the
        // second star's, since the row runs right to left.
        QVERIFY(waitFor([&] { return BrowseApp::primary() == first->focusNode(); }));
        app->key(Qt::Key_Left);
        QCOMPARE(BrowseApp::primary(), second->focusNode());
        app->key(Qt::Key_Right);
        QCOMPARE(BrowseApp::primary(), first->focusNode());
        // Painting follows the focus change with a delay, so the drawn state is waited for before
        // the cards are grabbed.
        QVERIFY(waitFor([&] { return first->drawnFocused() && !second->drawnFocused(); }));
        // Gold while focused.
        const QImage image = first->grab().toImage();
        // Samples the middle of the card's top edge, 3 pixels down. The same spot on the unfocused
        // card must differ, which shows that the gold comes from the focus and not from the card's
        // usual look.
        QCOMPARE(image.pixelColor(image.width() / 2, 3).rgb(), QColor(views::kGold).rgb());
        const QImage other = second->grab().toImage();
        QVERIFY(other.pixelColor(other.width() / 2, 3).rgb() != QColor(views::kGold).rgb());
        // A missing id becomes 0 and fails the comparison that follows.
        const qint64 id = first->star().id.value_or(0);
        QCOMPARE(id, qint64(5001));
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/star-show"));
        QCOMPARE(BrowseApp::top()->parameters(),
                 (kit::Params{{"id", QString::number(id)}, {"tag", QString::number(id)}}));
    }

    // A star without an id opens nothing; the next one opens as usual.
    void aStarWithoutIdOpensNothing() {
        app->svc->setReply(kStarList, R"({"code":1,"msg":"","data":{"more_info":[{"title":"A"},)"
                                      R"({"id":5001,"title":"B"}]}})");
        app->open(QStringLiteral("/star-list"));
        QVERIFY(list() && waitFor([&] { return count() == 2; }));
        StarListCard* first = list()->card(0);
        QVERIFY(first && list()->card(1));
        // The focus is requested directly, so the test does not depend on which card takes it by
        // itself.
        first->focusNode()->requestFocus();
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/star-list"));
        list()->card(1)->focusNode()->requestFocus();
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/star-show"));
        QCOMPARE(BrowseApp::top()->parameter(QStringLiteral("id")), QStringLiteral("5001"));
    }

    // Each star has its own controller; a star opened from a detail page over another star's
    // page removes that page, whose request leaves the wire with it and changes nothing. (Star
    // 5006: no other case opens it, so no reply of theirs can pass for its own.)
    void starPagesAreApartAndARemovedOneTouchesNothing() {
        QStringList answered;  // the star ids whose replies reached the client
        QStringList aborted;   // the star ids whose requests the client took off the wire
        // Receiver of the connection below. Declared after the two lists, it is destroyed before
        // them, so the lambda cannot run with dangling references even when a failed check returns
        // early.
        QObject context;
        // finished is emitted for cancelled requests too, and the error code tells them apart. Any
        // other outcome, a failure included, counts as answered.
        connect(&kit::networkManager(), &QNetworkAccessManager::finished, &context,
                [&](QNetworkReply* reply) {
                    const QString id = QUrlQuery(reply->url()).queryItemValue(QStringLiteral("id"));
                    (reply->error() == QNetworkReply::OperationCanceledError ? aborted : answered)
                        << id;
                });
        // A's reply is held until its page has gone.
        app->svc->holdReplies(kStarShow + "?id=5006");
        StarShowScreen* a = openStar(5006);
        QVERIFY(a);
        // The request has to be on the wire before the page goes, or there would be nothing to
        // abort.
        QVERIFY(waitFor([&] { return app->sent(kStarShow, "id").contains("5006"); }));
        // This shared pointer keeps the controller alive after its page and registration are gone,
        // so that its state can still be examined at the end.
        std::shared_ptr<StarShowScreenController> first = a->controller();
        QCOMPARE(first, kit::find<StarShowScreenController>("5006"));
        app->open(QStringLiteral("/video-detail"), {{"id", "1"}, {"tag", "1"}});
        // Opened from the detail page that lies over star 5006's page. The stack then holds one
        // star page, not two, and the removed one's controller is no longer registered.
        StarShowScreen* b = openStar(5002);
        QVERIFY(b && b != a);
        QCOMPARE(BrowseApp::names(), (QStringList{"/", "/video-detail", "/star-show"}));
        QVERIFY(!kit::isRegistered<StarShowScreenController>("5006"));
        QVERIFY(b->controller() != first);
        QCOMPARE(b->controller()->id, QString("5002"));
        QVERIFY(loaded(b));
        QVERIFY(!answered.contains("5006"));
        // The abort is awaited before the held reply is released; in the other order the reply
        // could arrive first and the test would prove nothing.
        QVERIFY(waitFor([&] { return aborted.contains("5006"); }));
        app->svc->releaseReplies(kStarShow + "?id=5006");
        app->settle();
        QVERIFY(!answered.contains("5006"));
        QVERIFY(!first->loaded());
        // The fallback of -1 keeps a missing id apart from an id of 0, so this passes only when
        // the id is present and still 0.
        QCOMPARE(first->data().data.info.id.value_or(-1), qint64(0));
        // Kind 7 is the history kind of stars. Waiting for the second star's row first gives the
        // history time to be written before the first star's row is declared absent.
        QVERIFY(waitFor([&] { return app->rowsOf(7, 5002).size() == 1; }));
        QVERIFY(app->rowsOf(7, 5006).empty());
    }

    void starPageOneScrollRequestAndTheHistoryRow() {
        app->svc->holdReplies(kStarShow + "?page=2");
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        StarShowScreenController& c = *page->controller();
        QCOMPARE(c.data().data.movie.size(), size_t(18));
        QVERIFY(waitFor([&] { return app->rowsOf(7, 5001).size() == 1; }));
        const QDateTime firstVisit = app->rowsOf(7, 5001).front().createdAt.value_or(QDateTime());
        // Moves the clock on so that a row written again gets a later time; the strict comparison
        // further down could not tell equal times apart.
        kit::Time::advance(60'000);
        ui::ScrollController* scroll = c.scrollController;
        const double end = scroll->maxScrollExtent();
        // The same burst as on the star list: four moves near the end while page 2 is held must
        // cause one request. Films come 18 to a page, 40 in all, so the counts are 18, 36 and 40.
        for (double at : {end, end - 1, end, end - 2}) scroll->jumpTo(at);
        QVERIFY(waitFor([&] { return app->sent(kStarShow, "page").contains("2"); }));
        app->svc->releaseReplies(kStarShow + "?page=2");
        QVERIFY(waitFor([&] { return c.data().data.movie.size() == 36; }));
        QCOMPARE(page->grid()->count(), 36);
        BrowseApp::scrollToEnd(scroll);
        QVERIFY(waitFor([&] { return c.data().data.movie.size() == 40; }));
        QVERIFY(!c.hasMore);
        BrowseApp::scrollToEnd(scroll);
        app->settle();
        QCOMPARE(app->sent(kStarShow, "page"), (QStringList{"1", "2", "3"}));
        QCOMPARE(app->sent(kStarShow, "limit"), (QStringList{"18", "18", "18"}));
        // Every page refreshed the one row of the star, with the reply's id, thumb and title.
        QVERIFY(waitFor([&] {
            return app->rowsOf(7, 5001).front().createdAt.value_or(QDateTime()) > firstVisit;
        }));
        const auto rows = app->rowsOf(7, 5001);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().title, c.data().data.info.title);
        QCOMPARE(rows.front().thumb, c.data().data.info.thumb);
    }

    void starReplyWithoutInfoRecordsNothing() {
        app->svc->setReply(kStarShow + "?id=5003", R"({"code":1,"msg":"","data":{"movie":[]}})");
        // Taken before the page opens, so that a stray row under any id shows up as a changed
        // count.
        const size_t before = app->history(7).size();
        StarShowScreen* page = openStar(5003);
        // Waits on the controller alone, because the reply has no films and the loaded() helper
        // would also wait for a grid.
        QVERIFY(waitFor([&] { return page->controller()->loaded(); }));
        app->settle();
        QCOMPARE(app->history(7).size(), before);
        // An info that is absent could be recorded under id 0 as easily as under the star's own
        // id, so both are checked.
        QVERIFY(app->rowsOf(7, 0).empty() && app->rowsOf(7, 5003).empty());
    }

    // A star's name, occupation, city and description come from the service and read in their
    // own direction, on the list's card and on the star's page, whichever the interface language.
    void starTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        // Each case pairs a text in its stored order with the order in which its characters should
        // appear from left to right.
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void starTextsReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        static qint64 id = 5101;  // a star of each case's own: no earlier page's reply can serve
        // The counter is static, so it lives on between data rows: the first gets star 5101, the
        // second 5102.
        const qint64 star = id++;
        const std::string t = text.toStdString();
        kit::json::Json stars;
        stars["code"] = 1;
        stars["msg"] = "";
        stars["data"]["more_info"] = kit::json::Json::array(
            {kit::json::Json{{"id", star}, {"title", t}, {"occupation", t}}});
        app->svc->setReply(kStarList, stars.dump());
        kit::json::Json show;
        show["code"] = 1;
        show["msg"] = "";
        show["data"]["info"] = {{"id", star}, {"title", t}, {"city_name", t}, {"describe", t}};
        show["data"]["movie"] = kit::json::Json::array();
        app->svc->setReply(kStarShow + "?id=" + std::to_string(star), show.dump());
        // Records the text a widget paints and counts the expected visual form in it. A text laid
        // out in the wrong direction does not match and lowers the count.
        auto occurrences = [&](QWidget* view) {
            support::TextRecorder recorder(view->size());
            recorder.record(view);
            int n = 0;
            for (const QString& line : recorder.visualLines()) n += int(line.count(visual));
            return n;
        };

        app->open(QStringLiteral("/star-list"));
        QVERIFY(list() && waitFor([&] { return count() == 1 && list()->card(0); }));
        app->frame();
        // The card shows the text twice, as name and as occupation; the page's header below shows
        // it three times, as name, city and description.
        QCOMPARE(occurrences(list()->card(0)), 2);

        StarShowScreen* page = openStar(star);
        QVERIFY(page &&
                waitFor([&] { return page->controller()->loaded() && page->starHeader(); }));
        app->frame();
        QCOMPARE(occurrences(page->starHeader()), 3);
    }

    void favouriteSuccessTexts() {
        app->login();
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        const QString added = QStringLiteral("ساقلاش ئۇتۇقلۇق بولدى");
        const QString removed = QStringLiteral("يۇيۇش ئۇتۇقلۇق بولدى");
        // Read first so that the test works from either state: the first toggle must give the
        // opposite text to the second, and the two together restore the favourite.
        const bool wasFavourite = app->svc->isFavourite(5001);
        pressFavourite(page);
        auto* first = waitDialog<SuccessNoticeView>();
        QVERIFY(first);
        QCOMPARE(first->text(), wasFavourite ? removed : added);
        QCOMPARE(app->sent(kCollect, "id"), QStringList{"5001"});
        // Outlasts the notice, which closes by itself and leaves the star page on top.
        BrowseApp::advance(3000);
        QCOMPARE(BrowseApp::top()->content(), static_cast<QWidget*>(page));
        // A click does the same, and the service's answer alone decides the text.
        app->click(page->starHeader()->favouriteButton());
        auto* second = waitDialog<SuccessNoticeView>();
        QVERIFY(second);
        QCOMPARE(second->text(), wasFavourite ? added : removed);
        BrowseApp::advance(3000);
        QCOMPARE(app->svc->isFavourite(5001), wasFavourite);
    }

    // Logged out: the login prompt; a login repeats the toggle 2 s later; giving up, or
    // closing the page within the 2 s, repeats nothing.
    void favouriteNeedsALogin_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("login") << "login";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("page closed") << "closed";
    }
    void favouriteNeedsALogin() {
        QFETCH(QString, ending);
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        pressFavourite(page);
        auto* sheet = waitDialog<LoginPromptSheet>();
        QVERIFY(sheet);
        // One request goes out even when logged out, and the prompt follows it. This count is the
        // baseline for telling whether the toggle was repeated.
        QCOMPARE(app->svc->requests(kCollect).size(), size_t(1));
        if (ending == QLatin1String("cancel")) {
            app->click(sheet->cancelButton());
        } else {
            app->click(sheet->loginButton());
            QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/login"));
            // Logs in through the fixture instead of filling in the form, so the login page has to
            // be closed by hand afterwards.
            app->login();
            BrowseApp::navigator().back();
            BrowseApp::advance(300);
            if (ending == QLatin1String("closed")) BrowseApp::navigator().back();
        }
        // Together with the 300 ms above this makes 1800 ms, still short of the 2 s delay, so no
        // second request may exist yet. The 600 ms that follow bring it to 2400 ms, past the
        // delay.
        BrowseApp::advance(1500);
        QCOMPARE(app->svc->requests(kCollect).size(), size_t(1));
        BrowseApp::advance(600);
        if (ending == QLatin1String("login")) {
            auto* done = waitDialog<SuccessNoticeView>();
            QVERIFY(done);
            QCOMPARE(app->svc->requests(kCollect).size(), size_t(2));
            BrowseApp::advance(3000);
            // Leave the favourites as they were.
            pressFavourite(page);
            QVERIFY(waitDialog<SuccessNoticeView>());
            BrowseApp::advance(3000);
        } else {
            app->settle();
            // Waits well beyond the delay, so that a late repeat would be caught as well.
            BrowseApp::advance(5000);
            QCOMPARE(app->svc->requests(kCollect).size(), size_t(1));
        }
    }

    void favouriteWithoutReplyShowsTheError() {
        app->svc->setDrop(kCollect);
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        pressFavourite(page);
        auto* error = waitDialog<ErrorNoticeView>();
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("خاتالىق كۆرۈلدى"));
        QVERIFY(!BrowseApp::topContent<WaitingNoticeView>());
        BrowseApp::advance(3000);
        QCOMPARE(BrowseApp::top()->content(), static_cast<QWidget*>(page));
    }

    // Back on the spinner closes it; the reply that comes later closes nothing else.
    void backOnTheSpinnerLeavesThePageOpen() {
        app->login();
        app->svc->holdReplies(kCollect);  // the spinner is still up when Back comes
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        pressFavourite(page);
        // Checked without waiting: the spinner has to be up as soon as the key has been handled.
        QVERIFY(BrowseApp::topContent<WaitingNoticeView>());
        app->key(Qt::Key_Escape);
        QCOMPARE(BrowseApp::top()->content(), static_cast<QWidget*>(page));
        app->svc->releaseReplies(kCollect);
        QVERIFY(waitDialog<SuccessNoticeView>());
        // The late reply would normally close the spinner before showing its notice. With the
        // spinner already gone, closing the top route blindly would remove the star page, so the
        // whole stack is compared.
        QCOMPARE(BrowseApp::names(), (QStringList{"/", "/star-show", "dialog:ShowSuccessDialog"}));
        BrowseApp::advance(3000);
        QCOMPARE(BrowseApp::top()->content(), static_cast<QWidget*>(page));
        // Back to no favourite.
        app->svc->clearOverrides();
        pressFavourite(page);
        QVERIFY(waitDialog<SuccessNoticeView>());
        BrowseApp::advance(3000);
    }

    void favouriteFocusScrollsBackToTheTop() {
        StarShowScreen* page = openStar(5001);
        QVERIFY(loaded(page));
        ui::ScrollController* scroll = page->controller()->scrollController;
        scroll->jumpTo(scroll->maxScrollExtent() / 2);
        // Without a real scroll away from the top, the final check for offset 0 would pass
        // trivially.
        QVERIFY(scroll->offset() > 0);
        page->favouriteNode()->requestFocus();
        app->settle();
        QVERIFY(page->controller()->favouriteFocused());
        // The clock moves on 50 ms with each poll, because the scroll back takes time and the
        // offset is 0 only when it has finished.
        QVERIFY(waitFor([&] {
            BrowseApp::advance(50);
            return scroll->offset() == 0;
        }));
    }
};

QTEST_MAIN(StarPagesTest)
#include "test_star_pages.moc"
