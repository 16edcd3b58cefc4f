// The detail controller against the local content service: episode groups, the detail load and
// its failures, comment paging, the favourite through a login, the like and the play rule.

#include "detail_fixture.h"

#include "tools/nav_utils.h"

#include "kit/http_client.h"
#include "ui/scroll/scroll_view.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace detail_fixture;
namespace ids = service::ids;

namespace {

// A page that only makes the controller, as the detail page's build does.
QWidget* controllerPage() {
    auto& registry = kit::Registry::instance();
    registry.putNew<VideoProvider>();
    registry.putNew<CollectProvider>();
    // The route's "tag" parameter is the title's id as text, the same key open() passes to find().
    // It keeps the controllers of two stacked detail pages apart.
    registry.putNew<MovieDetailScreenController>(
        kit::Navigator::instance().parameter(QStringLiteral("tag")));
    return new QWidget;
}

const QString kDetailPath = QStringLiteral("/app_tv_v1/Video/video_read_detail");
const QString kCommentPath = QStringLiteral("/app_tv_v1/Video/comment_detail");

}  // namespace

// One Env serves all tests, so the service, window, settings and database outlive each test.
// Env::reset() restores the stack, the request log, the overrides and three settings, but not the
// history rows; tests that depend on those choose their titles accordingly.
class DetailControllerTest : public QObject {
    Q_OBJECT
    Env env;

    // Returns without waiting for any reply, so a caller can still see the placeholder or a load
    // that fails.
    std::shared_ptr<MovieDetailScreenController> open(qint64 id) {
        openMovieDetailPage(id);
        auto c = kit::find<MovieDetailScreenController>(QString::number(id));
        return c;
    }
    // Opened and loaded: the detail and the first comment page are in.
    std::shared_ptr<MovieDetailScreenController> openLoaded(qint64 id) {
        auto c = open(id);
        // QTRY_VERIFY leaves its function with a bare return, which a function returning a value
        // cannot contain, hence the void lambda. Both conditions count: the id rules out the
        // placeholder, whose id is 0, and the flag waits until the load has settled.
        [&] { QTRY_VERIFY(c->view().id == id && !c->detailLoadInFlight()); }();
        return c;
    }
    std::shared_ptr<CurrentPlayerController> current() {
        return kit::find<CurrentPlayerController>();
    }

    // A comment list on the controller's scroll position, as the page builds it.
    std::unique_ptr<ui::ScrollView> commentView(MovieDetailScreenController& c) {
        auto view = std::make_unique<ui::ScrollView>(ui::AxisDirection::Down);
        view->resize(400, 300);
        view->setController(c.commentScroll);
        // Fixed rows of 100 px in a 300 px viewport: 12 comments are 1200 px high, so there is
        // real distance to scroll before the end.
        view->setItemBuilder([](int, double) { return 100.0; }, [](int) { return new QWidget; });
        view->setItemCount(int(c.loadedComments().commentData.commentList.size()));
        view->show();
        return view;
    }
    // The view does not follow the list by itself, so the item count is refreshed first. The jump
    // to 0 makes the second jump a real move: after a failed page the view already stands at the
    // end, and jumping there again would change nothing.
    void scrollToEnd(ui::ScrollView& view, MovieDetailScreenController& c) {
        view.setItemCount(int(c.loadedComments().commentData.commentList.size()));
        view.jumpTo(0);
        view.jumpTo(view.maxOffset());
    }
    QStringList commentPagesAsked() const {
        QStringList pages;
        for (const auto& r : env.svc->requests(kCommentPath.toStdString()))
            pages << fixture::q(r.queryValue("page").value_or(""));
        return pages;
    }

  private slots:
    // Runs once for the whole class, while init() runs before each test function and each data
    // row.
    void initTestCase() { env.start(controllerPage); }
    void init() { env.reset(); }
    void cleanupTestCase() { env.stop(); }

    // A group holds up to 20 episodes and its label gives the first and last number. 45 episodes
    // make 1-20, 21-40 and 41-45, and a freshly loaded page shows group 0, so "shown" never
    // exceeds 20.
    void groupsFollowTheEpisodeCount_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << qint64(ids::kMovieNoComments) << 0 << QStringList{} << 0;
        QTest::newRow("one") << qint64(ids::kMovieFree) << 1 << QStringList{"1-1"} << 1;
        QTest::newRow("twenty") << qint64(ids::kSeries20) << 20 << QStringList{"1-20"} << 20;
        QTest::newRow("twenty-one")
            << qint64(ids::kSeries21) << 21 << QStringList{"1-20", "21-21"} << 20;
        QTest::newRow("forty-five")
            << qint64(ids::kSeries45) << 45 << QStringList{"1-20", "21-40", "41-45"} << 20;
    }
    void groupsFollowTheEpisodeCount() {
        QFETCH(qint64, id);
        QFETCH(int, episodes);
        QFETCH(QStringList, labels);
        QFETCH(int, shown);
        if (episodes == 0) {
            // detailBody() fetches the real reply before setReply() installs the changed one. Both
            // must happen before the page opens, since opening sends the request.
            env.svc->setReply(kDetailPath.toStdString(), env.detailBody(id, [](kit::json::Json& b) {
                b["data"]["view"]["child_list"] = kit::json::Json::array();
            }));
        }
        auto c = openLoaded(id);
        QCOMPARE(int(c->view().childList.size()), episodes);
        QStringList got;
        for (const BigJi& g : c->episodeGroups()) got << g.label();
        QCOMPARE(got, labels);
        QCOMPARE(int(c->shownEpisodes().size()), shown);
        if (episodes == 0) return;
        QVERIFY(c->episodeGroups().front().selected);
        // Episode indexes start at 1, while positions in the shown list start at 0.
        QCOMPARE(c->shownEpisodeItems().front().index, std::optional<qint64>(1));

        if (labels.size() > 1) {
            // The last group shows the rest; a reload (a login) selects group 0 again.
            c->selectedBigJi(int(labels.size()) - 1);
            // The size of the last group: 45 gives 44 % 20 + 1 = 5 and 21 gives 1. A plain
            // episodes % 20 would give 0 for exactly 20 or 40.
            QCOMPARE(int(c->shownEpisodes().size()), (episodes - 1) % 20 + 1);
            QVERIFY(!c->episodeGroups().front().selected);
            QVERIFY(c->episodeGroups().back().selected);
            // Counted before the event is fired. No load is in flight at that moment, so waiting
            // on the flag alone could succeed before the reload has begun.
            const size_t before = env.detailRequests();
            EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("login")});
            QTRY_VERIFY(env.detailRequests() > before && !c->detailLoadInFlight());
            QCOMPARE(int(c->episodeGroups().size()), int(labels.size()));
            QVERIFY(c->episodeGroups().front().selected);
            QCOMPARE(int(c->shownEpisodes().size()), shown);
        }
    }

    void groupMarksSurviveAReshow() {
        auto c = openLoaded(ids::kSeries45);
        c->selectedBigJi(1);
        // The argument is the episode's number, not its position: group 1 starts at 21, so episode
        // 25 is item 4 below. Leaving the group and coming back must rebuild the items with that
        // mark.
        c->selectedSmallItem(25);
        c->selectedBigJi(0);
        c->selectedBigJi(1);
        const auto items = c->shownEpisodeItems();
        QCOMPARE(items[4].index, std::optional<qint64>(25));
        QVERIFY(items[4].selected);
        QVERIFY(!items[3].selected);
    }

    void aSuccessfulLoadSharesItsEntity() {
        fixture::setSetting("isVip", false);
        // The row must exist before the page's delayed lookup runs. writeHistory() waits for the
        // database, so it is there when the page opens.
        writeHistory(ids::kSeries45, 3);
        auto c = open(ids::kSeries45);
        QTRY_VERIFY(c->view().id == ids::kSeries45);
        // One object behind both holders.
        QCOMPARE(current()->data.value().get(), c->data.value().get());
        // The title's own members' flag is stored (title 1201 is not for members).
        QVERIFY(
            !services::SettingsStore::instance().boolean(QStringLiteral("isVip")).value_or(true));
        // The history row is looked up 300 ms later and marks its episode.
        QCOMPARE(c->historyRow().id, int64_t(0));
        // The clock is manual, so the lookup cannot have run before this line and the row id of 0
        // checked above is no matter of timing.
        env.advance(MovieDetailScreenController::kHistoryDelayMs);
        QTRY_VERIFY(c->historyRow().id > 0);
        QCOMPARE(c->historyRow().lastIndex, std::optional<int64_t>(3));
        // Last index 3 marks position 2, because indexes count from 1. The mark has to move there
        // from the first episode.
        QTRY_VERIFY(c->shownEpisodeItems()[2].selected);
        QVERIFY(!c->shownEpisodeItems()[0].selected);
        // The player state holds the same object, so the mark is visible there without being
        // copied.
        QVERIFY(current()->data.value()->data.view.childList[2].selected);
    }

    void aMembersTitleStoresItsFlag() {
        auto c = openLoaded(ids::kMovieVipInt);
        // Env::reset() removed isVip before this test, so a stored true can only have been written
        // since.
        QCOMPARE(services::SettingsStore::instance().boolean(QStringLiteral("isVip")),
                 std::optional<bool>(true));
        QCOMPARE(c->view().isVip, std::optional<bool>(true));
    }

    void aLoadThatFailsKeepsThePlaceholder_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("errorShown");
        // A dropped connection fails silently, while a reply that reports failure, by status or by
        // code, brings up the error notice.
        QTest::newRow("dropped connection") << "drop" << false;
        QTest::newRow("status 500") << "500" << true;
        QTest::newRow("code 2") << "code2" << true;
    }
    void aLoadThatFailsKeepsThePlaceholder() {
        QFETCH(QString, failure);
        QFETCH(bool, errorShown);
        const std::string path = kDetailPath.toStdString();
        if (failure == "drop") env.svc->setDrop(path, -1);
        if (failure == "500") env.svc->setFailStatus(path, 500);
        if (failure == "code2") env.svc->setCode2(path);
        // Kept to compare identity afterwards: a failed load must leave the player state on the
        // very object it had, not on an equal one.
        auto before = current()->data.value();
        auto c = open(ids::kSeries45);
        // The request count keeps the wait from ending before the request has reached the service.
        QTRY_VERIFY(env.detailRequests() > 0 && !c->detailLoadInFlight());
        QCOMPARE(c->view().id, std::optional<qint64>(0));
        QVERIFY(c->episodeGroups().empty());
        QCOMPARE(current()->data.value().get(), before.get());
        if (errorShown) {
            QTRY_VERIFY(topContent<ErrorNoticeView>());
            QCOMPARE(topContent<ErrorNoticeView>()->text(), QStringLiteral("خاتالىق كۆرۈلدى"));
        } else {
            QVERIFY(!topContent<ErrorNoticeView>());
        }
    }

    // --- comments ---

    void commentsPageUntilAShortPage() {
        // 30 comments: 12, 12, 6.
        auto c = openLoaded(ids::kSeries45);
        // 12 is a full page, and a full page is what keeps hasMore true.
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        QVERIFY(c->hasMore);
        QCOMPARE(c->loadedComments().commentData.comment, std::optional<qint64>(30));
        auto view = commentView(*c);
        scrollToEnd(*view, *c);
        // Checked with no event loop in between: the scroll itself moves the page number on and
        // sets loading, before any reply can arrive.
        QCOMPARE(c->page, qint64(2));
        QVERIFY(c->loading);
        // Near the end again while page 2 is in flight: no second request.
        view->jumpTo(0);
        view->jumpTo(view->maxOffset());
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 24);
        QVERIFY(!c->loading);
        // The second jump to the end would show up here as another "2". The extra parentheses stop
        // the macro from splitting the braced list at its comma.
        QCOMPARE(commentPagesAsked(), (QStringList{"1", "2"}));
        scrollToEnd(*view, *c);
        // 24 + 6 = 30. The last page brought fewer than 12 comments, and that ends the paging.
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 30);
        QVERIFY(!c->hasMore);
        // The total stays the first page's.
        QCOMPARE(c->loadedComments().commentData.comment, std::optional<qint64>(30));
        scrollToEnd(*view, *c);
        // Page 3 was the short page; the further scroll to the end adds no "4".
        QCOMPARE(commentPagesAsked(), (QStringList{"1", "2", "3"}));
    }

    void elevenCommentsEndPaging() {
        // One comment is taken out of page 1, leaving 11: the smallest possible shortfall must
        // already end the paging, whatever total the reply still states.
        env.svc->setReply(kCommentPath.toStdString() + "?page=1",
                          env.commentBody(ids::kSeries45, 1, [](kit::json::Json& b) {
                              b["data"]["comment_list"].erase(0);
                          }));
        // commentBody() itself asked the service for page 1. Without clearing the log, the final
        // check would find "1" twice.
        env.svc->clearRequests();
        auto c = openLoaded(ids::kSeries45);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 11);
        QVERIFY(!c->hasMore);
        auto view = commentView(*c);
        scrollToEnd(*view, *c);
        QCOMPARE(c->page, qint64(1));
        QCOMPARE(commentPagesAsked(), QStringList{"1"});
    }

    void aFailedPageIsAskedForAgain() {
        auto c = openLoaded(ids::kSeries45);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        // The failure applies to one request only, so the second attempt gets the real page 2.
        env.svc->setFailStatus(kCommentPath.toStdString() + "?page=2", 500, 1);
        auto view = commentView(*c);
        scrollToEnd(*view, *c);
        QTRY_VERIFY(!c->loading);
        // The scroll had already moved page to 2. The failure must put it back to 1, or the next
        // attempt would ask for page 3 and leave a gap of 12 comments.
        QCOMPARE(c->page, qint64(1));
        QVERIFY(c->hasMore);
        QCOMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        scrollToEnd(*view, *c);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 24);
        QCOMPARE(commentPagesAsked(), (QStringList{"1", "2", "2"}));
        QCOMPARE(c->page, qint64(2));
    }

    void aLoginWhilePageThreeIsInFlightLeavesPageOne() {
        auto c = openLoaded(ids::kSeries45);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        auto view = commentView(*c);
        scrollToEnd(*view, *c);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 24);
        // Set up before the scroll that asks for page 3, so that this reply stays out while the
        // login reloads the first page.
        env.svc->holdReplies(kCommentPath.toStdString() + "?page=3");
        // Whether the held page 3 has reached the client yet.
        bool page3Answered = false;
        // Ends the connection when the test leaves its scope. It is declared after page3Answered,
        // so it is destroyed first and the lambda cannot run with a dangling reference.
        QObject context;
        connect(&kit::networkManager(), &QNetworkAccessManager::finished, &context,
                [&](QNetworkReply* reply) {
                    if (QUrlQuery(reply->url()).queryItemValue(QStringLiteral("page")) ==
                        QLatin1String("3"))
                        page3Answered = true;
                });
        scrollToEnd(*view, *c);
        QCOMPARE(c->page, qint64(3));
        // The login reload starts the comments over: the list shrinks from 24 to the 12 of page 1
        // although page 3 is still out.
        EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("login")});
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        QCOMPARE(c->page, qint64(1));
        // The held page 3 arrives and is dropped.
        // Page 3 and the reload's page 1 are out at once: the service may log them either way.
        auto sorted = [](QStringList pages) {
            pages.sort();
            return pages;
        };
        QTRY_COMPARE(sorted(commentPagesAsked()), (QStringList{"1", "1", "2", "3"}));
        // Taken after the reload has settled, so a change from here on could only come from the
        // late reply.
        const quint64 generation = c->commentGeneration();
        QVERIFY(!page3Answered);
        env.svc->releaseReplies(kCommentPath.toStdString() + "?page=3");
        QTRY_VERIFY_WITH_TIMEOUT(page3Answered, 10000);
        // The finished signal only says that the reply has arrived. Letting the event loop settle
        // gives the controller its chance to handle it; otherwise the checks below could pass too
        // early.
        home_fixture::settle();
        QCOMPARE(c->commentGeneration(), generation);
        QCOMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        QCOMPARE(c->page, qint64(1));
        // Dropping the stale reply must not leave loading set, since that would block later
        // paging.
        QVERIFY(!c->loading);
        QVERIFY(c->hasMore);
    }

    // --- favourite ---

    void favouriteAddsAndCancels() {
        const qint64 id = ids::kFirstMovie + 20;
        // The service's state is set before the page opens because the detail reply carries it as
        // isCollection, a text of "0" or "1".
        env.svc->setFavourite(id, false);
        env.logIn();
        auto c = openLoaded(id);
        QCOMPARE(c->view().isCollection, std::optional<QString>("0"));
        // Started without being awaited; the test follows it through the notices it shows.
        kit::spawn(c->collectVideo(), "collectVideo");
        QTRY_VERIFY(topContent<SuccessNoticeView>());
        // The zero-width joiner U+200D is invisible in an editor, so it is spelled out as a QChar.
        const QString added =
            QStringLiteral("ساقلاش ئ") + QChar(0x200D) + QStringLiteral("ۇتۇقلۇق بولدى");
        QCOMPARE(topContent<SuccessNoticeView>()->text(), added);
        QCOMPARE(c->view().isCollection, std::optional<QString>("1"));
        // The favourite is changed in the shared entity, so the player state sees it too.
        QCOMPARE(current()->data.value()->data.view.isCollection, std::optional<QString>("1"));
        QVERIFY(env.svc->isFavourite(id));
        // The waiting notice closed itself: no waiting view stays on the stack.
        QVERIFY(!topContent<WaitingNoticeView>());

        // The notice goes back by itself 3 s later.
        env.advance(SuccessNoticeView::kBackAfterMs - 1);
        // One millisecond before the limit the notice is still up, and the next millisecond takes
        // it down.
        QVERIFY(topContent<SuccessNoticeView>());
        env.advance(1);
        QTRY_VERIFY(!topContent<SuccessNoticeView>());
        QCOMPARE(stackNames().last(), QStringLiteral("/video-detail"));
        kit::spawn(c->collectVideo(), "collectVideo");
        // topContent() may return nullptr while the wait polls, so the first condition guards the
        // text comparison.
        QTRY_VERIFY(topContent<SuccessNoticeView>() && topContent<SuccessNoticeView>()->text() ==
                                                           QStringLiteral("ساقلاش بىكار قىلىندى"));
        QCOMPARE(c->view().isCollection, std::optional<QString>("0"));
        QVERIFY(!env.svc->isFavourite(id));
    }

    void favouriteThroughALogin_data() {
        QTest::addColumn<bool>("alreadyHeld");
        QTest::newRow("not held: added") << false;
        QTest::newRow("already held: kept") << true;
    }
    void favouriteThroughALogin() {
        QFETCH(bool, alreadyHeld);
        const qint64 id = ids::kFirstMovie + 21;
        env.svc->setFavourite(id, alreadyHeld);
        auto c = openLoaded(id);
        // Env::reset() removed the login token, so this attempt ends at the login prompt instead
        // of a notice.
        kit::spawn(c->collectVideo(), "collectVideo");
        QTRY_VERIFY(topContent<LoginPromptSheet>());
        LoginPromptSheet* sheet = topContent<LoginPromptSheet>();
        const int pagesBefore = env.loginPages;
        QVERIFY(sheet->loginButton()->focusNode()->activate());
        QTRY_VERIFY(env.loginPages > pagesBefore);
        // The order matters: the first step takes the login page off the stack, the second closes
        // the prompt that lies beneath it.
        env.advance(Env::kLoginBackMs);
        env.advance(LoginPromptSheet::kBackAfterLoginMs);
        QTRY_VERIFY(!topContent<LoginPromptSheet>());
        // In both rows the outcome is "1": either the reload reports the title as held, or the
        // toggle after the login sets it.
        QTRY_VERIFY(!c->detailLoadInFlight() && c->view().isCollection == QStringLiteral("1"));
        if (alreadyHeld) {
            // The reload says it is held: no toggle, no notice. A toggle would have put its
            // waiting notice up at once, as the reload settled, and the clock has not moved to
            // take a notice down since.
            home_fixture::settle();
            QVERIFY(!topContent<WaitingNoticeView>() && !topContent<SuccessNoticeView>());
            QVERIFY(env.svc->isFavourite(id));
            QVERIFY(env.svc->requests("/app_tv_v1/video/video_collection_add").size() == 1);
        } else {
            QTRY_VERIFY(env.svc->isFavourite(id));
            // The first request is the attempt that led to the prompt, the second the one repeated
            // after the login. With a title already held, the repeat would cancel the favourite,
            // so there the count must stay at 1.
            QCOMPARE(env.svc->requests("/app_tv_v1/video/video_collection_add").size(), size_t(2));
        }
        QCOMPARE(c->view().isCollection, std::optional<QString>("1"));
    }

    // The notice comes only for a 2xx reply with code 1 whose info is "add": a like taken back,
    // a refusal or a failed request shows nothing, and none of them reports a failure.
    void aLikeShowsItsNotice_data() {
        QTest::addColumn<QString>("reply");  // empty: the service's own, which toggles
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notice");
        const QString cancel = R"({"code":1,"msg":"","data":{"info":"cancel"}})";
        const QString add = R"({"code":1,"msg":"","data":{"info":"add"}})";
        QTest::newRow("the service adds the like") << QString() << 200 << true;
        QTest::newRow("add") << add << 200 << true;
        QTest::newRow("cancel") << cancel << 200 << false;
        // This row and the next carry the info "add", so each shows that code and status are
        // checked as well.
        QTest::newRow("code 2 with add")
            << QString(R"({"code":2,"msg":"","data":{"info":"add"}})") << 200 << false;
        QTest::newRow("status 500 with add") << add << 500 << false;
    }
    void aLikeShowsItsNotice() {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(bool, notice);
        env.logIn();
        auto c = openLoaded(ids::kSeries45);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        // A copy, not a reference: it keeps the support value from before the like for the last
        // comparison.
        const CommentList first = c->loadedComments().commentData.commentList.front();
        if (!reply.isEmpty())
            env.svc->setReply("/app_tv_v1/video/video_comment_hand", reply.toStdString(), status);
        // Blocks until the like has run to its end, so the checks for absent notices need no
        // polling.
        QCoro::waitFor(c->zanComment(first.id.value_or(0)));
        QVERIFY(!topContent<WaitingNoticeView>());
        QVERIFY(!topContent<ErrorNoticeView>());
        if (notice) {
            QVERIFY(topContent<SuccessNoticeView>());
            const QString liked =
                QStringLiteral("يۈرەك بىرىش ئ") + QChar(0x200D) + QStringLiteral("ۇتۇقلۇق بولدى");
            QCOMPARE(topContent<SuccessNoticeView>()->text(), liked);
        } else {
            QVERIFY(!topContent<SuccessNoticeView>());
        }
        // The item is never updated after a like.
        QCOMPARE(c->loadedComments().commentData.commentList.front().support, first.support);
    }

    // --- play ---

    void playFromHistory_data() {
        QTest::addColumn<int>("lastIndex");  // -1: no row
        QTest::addColumn<qint64>("played");
        QTest::newRow("last index 3") << 3 << qint64(3);
        // Title kSeries21 has 21 episodes, so an index of 99 matches none and play falls back to
        // episode 1.
        QTest::newRow("last index 99: the first") << 99 << qint64(1);
        QTest::newRow("no row: the first") << -1 << qint64(1);
    }
    void playFromHistory() {
        QFETCH(int, lastIndex);
        QFETCH(qint64, played);
        // The database is not emptied between rows, so the row without history needs a title that
        // writeHistory() is not given in these tests.
        const qint64 id = lastIndex == -1 ? ids::kSeries20 : ids::kSeries21;
        if (lastIndex >= 0) writeHistory(id, lastIndex);
        auto c = openLoaded(id);
        env.advance(MovieDetailScreenController::kHistoryDelayMs);
        if (lastIndex >= 0) QTRY_VERIFY(c->historyRow().id > 0);
        // With 21 episodes the last group shows only episode 21. Playing 3 or 1 from there proves
        // that the episode is looked up in the whole list, not in the shown group.
        c->selectedBigJi(int(c->episodeGroups().size()) - 1);  // another group shown
        c->playFromHistory();
        // The index is already set when playFromHistory() returns, before the wait for the
        // player's route.
        QCOMPARE(current()->currentIndex(), played);
        QTRY_COMPARE(stackNames().last(), QStringLiteral("/vlc-player"));
        QCOMPARE(current()->data.value().get(), c->data.value().get());
    }

    void playWithoutEpisodesDoesNothing() {
        env.svc->setReply(kDetailPath.toStdString(),
                          env.detailBody(ids::kMovieFree, [](kit::json::Json& b) {
                              b["data"]["view"]["child_list"] = kit::json::Json::array();
                          }));
        auto c = openLoaded(ids::kMovieFree);
        // A marker: reset() leaves 0 and a play would set an episode number, so an unchanged 7
        // means that nothing was written.
        current()->currentIndex.set(7);
        c->playFromHistory();
        home_fixture::settle();
        QCOMPARE(current()->currentIndex(), qint64(7));
        QCOMPARE(stackNames().last(), QStringLiteral("/video-detail"));
    }

    void playAfterABackFromASecondDetailPage() {
        auto first = openLoaded(ids::kFirstSeries + 3);
        auto second = openLoaded(ids::kSeries20);
        // Loading the second page replaced the entity in the shared player state.
        QCOMPARE(current()->data.value()->data.view.id, std::optional<qint64>(ids::kSeries20));
        env.window.nav.back();
        home_fixture::settle();
        // Going back does not reload the first page, so play has to put that page's own entity
        // into the player state again. Otherwise the player would open the second title.
        first->playFromHistory();
        QCOMPARE(current()->data.value()->data.view.id,
                 std::optional<qint64>(ids::kFirstSeries + 3));
        QCOMPARE(current()->currentIndex(), qint64(1));
        QTRY_COMPARE(stackNames().last(), QStringLiteral("/vlc-player"));
    }
};

QTEST_MAIN(DetailControllerTest)
#include "test_detail_controller.moc"
