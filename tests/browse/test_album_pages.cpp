// The album list and the album page in a window against the local content service, driven by
// real key events and scrolls: paging, the card's focus frame, the route an album opens, an
// album without id, the history row, the favourite's id, and a page appended under the focus.

#include "star_album_fixture.h"

#include "../support/bidi_cases.h"

#include "screens/video_album/video_album_list.h"
#include "screens/video_album/video_album_show.h"
#include "tools/nav_utils.h"
#include "views/card_base.h"
#include "views/favourite_button.h"
#include "views/page_back_button.h"
#include "views/page_header.h"
#include "views/recommand_grids.h"
#include "views/view_style.h"

#include "ui/scroll/scroll_view.h"

#include <QLoggingCategory>

using star_album::BrowseApp;
using support::waitFor;

namespace {
const std::string kAlbums = "/app_tv_v1/Video/video_movie_list";
const std::string kCollect = "/app_tv_v1/video/video_collection_add";
// Opaque, as a grabbed pixel is.
const QRgb kGold = QColor(views::kGold).rgb();
}  // namespace

class AlbumPagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowseApp> app;

    VideoAlbumList* list() const { return BrowseApp::topContent<VideoAlbumList>(); }
    VideoAlbumShow* album() const { return BrowseApp::topContent<VideoAlbumShow>(); }
    int count() const { return int(list()->controller()->data().data.list1.size()); }

    bool openList() {
        app->open(QStringLiteral("/album-list"));
        return list() && waitFor([&] { return count() == 12; });
    }
    VideoAlbumShow* openAlbum(qint64 id) {
        openToplamShowPage(id);
        app->frame();
        app->frame();
        return album();
    }
    bool shown(VideoAlbumShow* page) {
        return waitFor([&] { return page->controller()->hasAlbum() && page->grid(); });
    }
    QStringList pagesOf(const char* type) const {
        QStringList out;
        for (const auto& r : app->svc->requests(kAlbums))
            if (r.queryValue("type") == std::string(type))
                out << fixture::q(r.queryValue("page").value_or("-"));
        return out;
    }

  private slots:
    void initTestCase() { app = std::make_unique<BrowseApp>(); }
    void init() { app->fresh(); }
    void cleanupTestCase() { app.reset(); }

    void albumListPagesStopAtTheShortOne() {
        QVERIFY(openList());
        for (int expected : {24, 30}) {
            BrowseApp::scrollToEnd(list()->controller()->scrollController);
            QVERIFY(waitFor([&] { return count() == expected; }));
        }
        QVERIFY(!list()->controller()->hasMore);
        list()->controller()->scrollController->jumpTo(0);
        BrowseApp::scrollToEnd(list()->controller()->scrollController);
        QCOMPARE(pagesOf("8"), (QStringList{"1", "2", "3"}));
        QCOMPARE(app->sent(kAlbums, "limit"), (QStringList{"12", "12", "12"}));
        QCOMPARE(list()->grid()->itemCount(), 10);
    }

    // The focused card has a gold frame and is never filled; the flag follows the focus, and
    // the route opened carries the album's id only.
    void albumCardsFrameTheFocusAndOpenByIdOnly() {
        QVERIFY(openList());
        VideoAlbumCard* first = list()->card(0);
        VideoAlbumCard* second = list()->card(1);
        QVERIFY(first && second);
        // The first album, at the row's right end, takes the focus once it is shown, with no
        // key; two steps left the leftmost card of the first row, the third album.
        QVERIFY(waitFor([&] { return BrowseApp::primary() == first->focusNode(); }));
        app->key(Qt::Key_Left);
        app->key(Qt::Key_Left);
        VideoAlbumCard* third = list()->card(2);
        QCOMPARE(BrowseApp::primary(), third->focusNode());
        app->key(Qt::Key_Right);
        app->key(Qt::Key_Right);
        QCOMPARE(BrowseApp::primary(), first->focusNode());
        QVERIFY(waitFor([&] { return first->drawnFocused(); }));
        const auto& albums = list()->controller()->data().data.list1;
        QVERIFY(albums[0].focused && !albums[1].focused && !albums[2].focused);
        const QImage image = first->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, 1).rgb(), kGold);
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 3).rgb() != kGold);
        const QImage other = second->grab().toImage();
        QVERIFY(other.pixelColor(other.width() / 2, 1).rgb() != kGold);
        // The cards repaint from the flag; none is built anew.
        app->key(Qt::Key_Left);
        QVERIFY(waitFor([&] { return second->drawnFocused() && !first->drawnFocused(); }));
        QCOMPARE(list()->card(0), first);
        app->key(Qt::Key_Right);
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/album-show"));
        QCOMPARE(BrowseApp::top()->parameters(), (kit::Params{{"id", "8001"}}));
    }

    // An album without an id opens nothing; the next one opens as usual.
    void anAlbumWithoutIdOpensNothing() {
        app->svc->setReply(kAlbums, R"({"code":1,"msg":"","data":{"list":[{"title":"A"},)"
                                    R"({"vid":8001,"title":"B"}]}})");
        app->open(QStringLiteral("/album-list"));
        QVERIFY(list() && waitFor([&] { return count() == 2; }));
        VideoAlbumCard* first = list()->card(0);
        QVERIFY(first && list()->card(1));
        first->focusNode()->requestFocus();
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/album-list"));
        list()->card(1)->focusNode()->requestFocus();
        app->key(Qt::Key_Return);
        QCOMPARE(BrowseApp::top()->bareName(), QStringLiteral("/album-show"));
        QCOMPARE(BrowseApp::top()->parameters(), (kit::Params{{"id", "8001"}}));
    }

    // The list keeps no developer log of its own, even with every page's log switched on; the
    // star list, whose paging it shares, does keep one (the transport's trace is not the page's).
    void theListWritesNoDeveloperLog() {
        static QStringList lines;
        lines.clear();
        QLoggingCategory::setFilterRules(
            QStringLiteral("velmor.*.debug=true\nvelmor.http.debug=false"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
        app->svc->setReply(kAlbums, R"({"code":1,"msg":"","data":{"list":[)"
                                    R"({"vid":8001,"title":"album-marker"}]}})");
        app->open(QStringLiteral("/album-list"));
        const bool shown = list() && waitFor([&] { return count() == 1; });
        app->frame();
        const QStringList albumLines = lines;
        app->open(QStringLiteral("/star-list"));
        const bool starsLogged = waitFor([&] {
            return lines.mid(albumLines.size()).join('\n').contains(QLatin1String("\"code\""));
        });
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(shown);
        QVERIFY2(!albumLines.join('\n').contains(QLatin1String("album-marker")),
                 qPrintable(albumLines.join('\n')));
        QVERIFY(starsLogged);
    }

    // A card scrolled out of the built range while focused: its node, kept by the page, still
    // writes the flag when the focus leaves it.
    void aFlagFollowsItsNodeOutOfView() {
        QVERIFY(openList());
        QVERIFY(waitFor([&] { return BrowseApp::primary() == list()->card(0)->focusNode(); }));
        app->key(Qt::Key_Left);
        app->key(Qt::Key_Left);
        auto flag = [&] { return list()->controller()->data().data.list1[2].focused; };
        QVERIFY(waitFor(flag));
        ui::FocusNode* node = list()->cardNode(2);
        ui::ScrollController* scroll = list()->controller()->scrollController;
        for (int expected : {24, 30}) {
            BrowseApp::scrollToEnd(scroll);
            QVERIFY(waitFor([&] { return count() == expected; }));
        }
        BrowseApp::scrollToEnd(scroll);
        QVERIFY(!list()->card(2));
        QCOMPARE(flag(), node->hasFocus());
        list()->header()->backButton()->focusNode()->requestFocus();
        QVERIFY(waitFor([&] { return !flag(); }));
        // Built again, the card shows the flag it has now.
        scroll->jumpTo(0);
        app->settle();
        QVERIFY(list()->card(2) && !list()->card(2)->drawnFocused());
    }

    void albumPageWaitsForItsFirstPage() {
        app->svc->holdReplies(kAlbums + "?type=80");
        VideoAlbumShow* page = openAlbum(8001);
        QVERIFY(page);
        VideoAlbumShowController& c = *page->controller();
        QCOMPARE(c.id, QString("8001"));
        QVERIFY(c.loading);
        // Whatever the scroll position says, nothing more is asked for while page 1 is out.
        c.hasMore = true;
        emit c.scrollController->offsetChanged(0);
        app->svc->releaseReplies(kAlbums + "?type=80");
        QVERIFY(shown(page));
        QCOMPARE(pagesOf("80"), QStringList{"1"});
        QCOMPARE(app->sent(kAlbums, "id"), QStringList{"8001"});
    }

    void albumZeroShowsNothing() {
        app->svc->setReply(kAlbums + "?type=80&id=8005",
                           R"({"code":1,"msg":"","data":{"info":{"id":0,"title":"x","content":"",)"
                           R"("thumb":"","total_item":0},"list":[]}})");
        const size_t before = app->history(8).size();
        VideoAlbumShow* page = openAlbum(8005);
        QVERIFY(waitFor([&] { return !page->controller()->loading; }));
        app->settle();
        app->settle();
        QCOMPARE(page->list()->itemCount(), 0);
        QCOMPARE(app->history(8).size(), before);
    }

    // The favourite sends the id of the reply's album, not the route's text.
    void favouriteSendsTheRepliesId() {
        app->svc->setReply(
            kAlbums + "?type=80&id=8006",
            R"({"code":1,"msg":"","data":{"info":{"id":8007,"title":"x","content":"",)"
            R"("thumb":"","total_item":0},"list":[]}})");
        VideoAlbumShow* page = openAlbum(8006);
        QVERIFY(shown(page));
        page->favouriteNode()->requestFocus();
        app->settle();
        app->key(Qt::Key_Return);
        QVERIFY(waitFor([] { return BrowseApp::topContent<LoginPromptSheet>() != nullptr; }));
        QCOMPARE(app->sent(kCollect, "id"), QStringList{"8007"});
        app->click(BrowseApp::topContent<LoginPromptSheet>()->cancelButton());
        BrowseApp::advance(3000);
        QCOMPARE(app->svc->requests(kCollect).size(), size_t(1));
    }

    void albumHistoryRowAndPaging() {
        VideoAlbumShow* page = openAlbum(8001);
        QVERIFY(shown(page));
        VideoAlbumShowController& c = *page->controller();
        QVERIFY(waitFor([&] { return app->rowsOf(8, 8001).size() == 1; }));
        const Video row = app->rowsOf(8, 8001).front();
        QCOMPARE(row.type, int64_t(8));
        QCOMPARE(row.title, c.data().data.info.title);
        QCOMPARE(row.thumb, c.data().data.info.thumb);

        // A grid card keeps the focus while the next page is appended under it.
        app->key(Qt::Key_Down);
        while (BrowseApp::primary() &&
               !dynamic_cast<Recommand6GridItem*>(BrowseApp::primary()->host()))
            app->key(Qt::Key_Down);
        ui::FocusNode* focused = BrowseApp::primary();
        QVERIFY(focused);
        QWidget* card = focused->host();
        app->svc->setDelay(kAlbums + "?type=80&page=2", 300);
        ui::ScrollController* scroll = c.scrollController;
        for (double at : {scroll->maxScrollExtent(), scroll->maxScrollExtent() - 1})
            scroll->jumpTo(at);
        QVERIFY(waitFor([&] { return page->grid() && page->grid()->count() == 36; }));
        QCOMPARE(BrowseApp::primary(), focused);
        QCOMPARE(focused->host(), card);
        BrowseApp::scrollToEnd(scroll);
        QVERIFY(waitFor([&] { return c.data().data.list1.size() == 40; }));
        QVERIFY(!c.hasMore);
        QCOMPARE(pagesOf("80"), (QStringList{"1", "2", "3"}));
        QCOMPARE(app->rowsOf(8, 8001).size(), size_t(1));
    }

    // An album's title and text come from the service and read in their own direction, on the
    // list's card and on the album's page, whichever the interface language.
    void albumTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void albumTextsReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        static qint64 id = 8101;  // an album of each case's own: no earlier page's reply can serve
        const qint64 albumId = id++;
        const std::string t = text.toStdString();
        kit::json::Json albums;
        albums["code"] = 1;
        albums["msg"] = "";
        albums["data"]["list"] =
            kit::json::Json::array({kit::json::Json{{"vid", albumId}, {"title", t}}});
        app->svc->setReply(kAlbums + "?type=8", albums.dump());
        kit::json::Json show;
        show["code"] = 1;
        show["msg"] = "";
        show["data"]["info"] = {{"id", albumId}, {"title", t}, {"content", t}};
        show["data"]["list"] = kit::json::Json::array();
        app->svc->setReply(kAlbums + "?type=80&id=" + std::to_string(albumId), show.dump());
        auto occurrences = [&](QWidget* view) {
            support::TextRecorder recorder(view->size());
            recorder.record(view);
            int n = 0;
            for (const QString& line : recorder.visualLines()) n += int(line.count(visual));
            return n;
        };

        app->open(QStringLiteral("/album-list"));
        QVERIFY(list() && waitFor([&] { return count() == 1 && list()->card(0); }));
        app->frame();
        QCOMPARE(occurrences(list()->card(0)), 1);

        VideoAlbumShow* page = openAlbum(albumId);
        QVERIFY(page &&
                waitFor([&] { return page->controller()->hasAlbum() && page->albumHeader(); }));
        app->frame();
        QCOMPARE(occurrences(page->albumHeader()), 2);
    }
};

QTEST_MAIN(AlbumPagesTest)
#include "test_album_pages.moc"
