// The watch-history list: its tab row, the rows of a kind newest first, the pages its cards
// open, the cell shape by tab, the grid by keys, and what a focus move draws again.

#include "user_fixture.h"

#include "../support/bidi_cases.h"

#include "models/home_top_title_entity.h"
#include "screens/user/history_video_list_screen.h"
#include "service/catalogue.h"
#include "service/replies.h"
#include "views/poster_grid.h"

#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QScopeGuard>

#include <map>

namespace {

// The type stays unset unless one is given, which forces tabsFor to match such a tab by its
// caption alone.
Navbar tab(const char* title, const char* type = nullptr) {
    Navbar n;
    n.title = QString::fromUtf8(title);
    if (type) n.type = QString::fromLatin1(type);
    return n;
}

// The home tab list as the local content service sends it in a language.
std::vector<Navbar> serviceTabs(service::Lang lang) {
    // Builds the replies in process, with no server running; the address is only an argument of
    // the constructor.
    const service::Catalogue catalogue = service::Catalogue::build();
    const service::Replies replies(catalogue, "http://127.0.0.1");
    std::vector<Navbar> out;
    // Kept in a named value because the loop below walks a part of it, which has to live as long
    // as the loop does.
    const service::Json data = replies.navbar(lang);
    for (const auto& entry : data.at("navbar")) out.push_back(Navbar::fromJson(entry));
    return out;
}

// Joins label and code as "label:code", so one list comparison covers the names, the codes and the
// order of the tabs.
QStringList labels(const std::vector<std::pair<QString, int>>& tabs) {
    QStringList out;
    for (const auto& [label, code] : tabs) out << label + ":" + QString::number(code);
    return out;
}

}  // namespace

// Makes the vector known to Qt's type system, which the data table needs to carry it as a column
// and QFETCH needs to take it out again.
Q_DECLARE_METATYPE(std::vector<Navbar>)

class HistoryTest : public QObject {
    Q_OBJECT
    user_fixture::App app;

    // The time is counted back from now, so a larger minutesAgo means an older entry. The list's
    // order rests on this value.
    void save(qint64 vid, qint64 type, const QString& title, int minutesAgo) {
        VideosCompanion c;
        c.vid = Value<int64_t>::of(vid);
        c.type = Value<int64_t>::of(type);
        c.title = Value<QString>::of(title);
        c.thumb = Value<QString>::of(QStringLiteral("file:///etc/passwd"));
        c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
        fixture::run(kit::find<AppDb>()->saveVideo(c));
    }
    // An entry without a title gives an empty string, so positions in the result still match those
    // in the data.
    QStringList titles(const HistoryVideoListController& c) {
        QStringList out;
        for (const Video& v : c.data()) out << v.title.value_or(QString());
        return out;
    }

  private slots:
    void initTestCase() {
        // The routes that cards lead to are blank pages: the tests only check which route was
        // opened, with its arguments.
        app.start({user_fixture::blank("/"), user_fixture::page<HistoryVideoList>("/history"),
                   user_fixture::blank("/star-show"), user_fixture::blank("/album-show"),
                   user_fixture::blank("/video-detail")});
        // Seven named entries and the thirteen below make 20, the count many tests wait for. They
        // are saved out of order by age, "film old" before "film new", so a list in order of
        // saving would fail the newest-first checks.
        save(11, 1, "film old", 30);
        save(12, 2, "series", 20);
        save(13, 1, "film new", 10);
        save(70, 7, "star", 5);
        save(80, 8, "album", 3);
        save(90, 0, "unknown kind", 1);
        save(50, 5, "music video", 99);
        // These are 100 to 112 minutes old, older than the named entries, so they fill up the grid
        // without disturbing its start. Their ids run from 100 to 112.
        for (int i = 0; i < 13; ++i) save(100 + i, 2, QStringLiteral("older %1").arg(i), 100 + i);
    }
    void cleanupTestCase() { app.stop(); }

    // The rule under test: codes 8 and 7 open the row and 0 closes it, whatever the home page has.
    // Between them stand the home tabs that match a known kind, in the home order; the others are
    // left out.
    void tabRow_data() {
        QTest::addColumn<std::vector<Navbar>>("navbar");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no home tabs")
            << std::vector<Navbar>{} << QStringList{"توپلام:8", "چولپانلار:7", "بارلىق:0"};
        // The first home tab matches no kind and leaves no trace, so three home tabs add only two.
        QTest::newRow("three home tabs")
            << std::vector<Navbar>{tab("تەۋسىيە"), tab("قىسىملىق"), tab("كىنو")}
            << QStringList{"توپلام:8", "چولپانلار:7", "قىسىملىق:2", "كىنو:1", "بارلىق:0"};
        // The codes come out as 1, 5, 3, 10, which shows that the home order is kept and the kinds
        // are not sorted by number.
        QTest::newRow("every kind, home order")
            << std::vector<Navbar>{tab("كىنو"), tab("ناخشىلار MV"), tab("كارتونلار"),
                                   tab("پروگرامما")}
            << QStringList{"توپلام:8",    "چولپانلار:7",  "كىنو:1",  "ناخشىلار MV:5",
                           "كارتونلار:3", "پروگرامما:10", "بارلىق:0"};
        // Captions in another language match by the feed type, and are named by the Uyghur key.
        QTest::newRow("Chinese captions, by type")
            << std::vector<Navbar>{tab("推荐", "recommend"), tab("电视剧", "tv"),
                                   tab("电影", "movie"),     tab("动漫", "cartoon"),
                                   tab("综艺", "ZongYi"),    tab("音乐", "Mv"),
                                   tab("全部", "all")}
            << QStringList{"توپلام:8",    "چولپانلار:7",  "قىسىملىق:2",    "كىنو:1",
                           "كارتونلار:3", "پروگرامما:10", "ناخشىلار MV:5", "بارلىق:0"};
        // By its type the first tab would be 2, by its caption it is 1, and the caption decides.
        // The second tab is known by neither and is dropped.
        QTest::newRow("a known caption wins over its type")
            << std::vector<Navbar>{tab("كىنو", "tv"), tab("other", "other")}
            << QStringList{"توپلام:8", "چولپانلار:7", "كىنو:1", "بارلىق:0"};
        // Both languages of the service must lead to this same row, since labels are taken from
        // the matched kind and not from the caption received.
        const QStringList everyKind{"توپلام:8",    "چولپانلار:7",  "قىسىملىق:2",    "كىنو:1",
                                    "كارتونلار:3", "پروگرامما:10", "ناخشىلار MV:5", "بارلىق:0"};
        QTest::newRow("the content service's tabs, Uyghur")
            << serviceTabs(service::Lang::Ug) << everyKind;
        QTest::newRow("the content service's tabs, Chinese")
            << serviceTabs(service::Lang::Zh) << everyKind;
        // Its Uyghur captions are the ones the row knows, without the types' help.
        std::vector<Navbar> captionsOnly = serviceTabs(service::Lang::Ug);
        // With the types gone, a match can only come from the caption.
        for (Navbar& n : captionsOnly) n.type.reset();
        QTest::newRow("the content service's Uyghur captions") << captionsOnly << everyKind;
    }
    void tabRow() {
        QFETCH(std::vector<Navbar>, navbar);
        QFETCH(QStringList, expected);
        QCOMPARE(labels(HistoryVideoListController::tabsFor(navbar)), expected);
    }

    void withoutTheHomeControllerThePageHasTheFixedTabs() {
        // The premise of this test: the app started here has no home controller, so there are no
        // home tabs and only the three fixed ones remain.
        QVERIFY(HistoryVideoListController::homeTabs().empty());
        auto* page = app.open<HistoryVideoList>("/history");
        QVERIFY(page);
        QCOMPARE(page->tabs().size(), size_t(3));
        QTRY_COMPARE(page->controller()->data().size(), size_t(20));
        // The three youngest entries, 1, 3 and 5 minutes old, in that order.
        QCOMPARE(titles(*page->controller()).mid(0, 3),
                 (QStringList{"unknown kind", "album", "star"}));
    }

    // The tab row follows the window's scale: in a larger window every tab has its label's
    // room, with the scale's gap to the next.
    void tabsKeepTheirLabelsRoomInALargerWindow() {
        auto* page = app.open<HistoryVideoList>("/history");
        // Set up before the resize so that the window gets its size back even when a check below
        // fails and returns early. The later tests use the same window.
        const auto restore = qScopeGuard([this] {
            app.root->resize(1280, 720);
            app.frame();
        });
        app.root->resize(1920, 1080);
        app.frame();
        const auto& tabs = page->tabs();
        for (size_t i = 0; i < tabs.size(); ++i) {
            QVERIFY2(tabs[i]->width() >= tabs[i]->sizeHint().width(), qPrintable(tabs[i]->label()));
            // QRect::right() is the last pixel inside the tab, not the first one after it, hence
            // the extra 1. A tab at 0 with a width of 100 has right() 99; if the next stands at
            // 120, the gap is 120 - 99 - 1 = 20.
            if (i > 0) QCOMPARE(tabs[i]->x() - tabs[i - 1]->geometry().right() - 1, int(ui::w(20)));
        }
    }

    void titleAndTabsInTheLanguageOfTheirMaking_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("allKinds");
        QTest::newRow("Uyghur") << "ug"
                                << "كۆرگەنلىرىم"
                                << "بارلىق";
        QTest::newRow("Chinese") << "zh"
                                 << "观看记录"
                                 << "全部";
    }
    void titleAndTabsInTheLanguageOfTheirMaking() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, allKinds);
        // The locale belongs to the whole process, so it is put back however the test ends; the
        // other tests expect Uyghur labels.
        const auto restore = qScopeGuard([] {
            kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        });
        // The language is set before the page opens, because title and tab labels are the ones in
        // force when the page is made.
        kit::Translations::instance().setLocale(language, QStringLiteral("CN"));
        auto* page = app.open<HistoryVideoList>("/history");
        QCOMPARE(page->title(), title);
        // The tab for all kinds is the last in each row, so it can be found without knowing how
        // many tabs there are.
        QCOMPARE(page->tabs().back()->label(), allKinds);
    }

    void aKindNewestFirst() {
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        // The type is set first and the data loaded after it, since getData filters by the type
        // selected at that moment.
        c->selectedType.set(1);
        user_fixture::run(c->getData());
        QCOMPARE(titles(*c), (QStringList{"film new", "film old"}));
        // Zero means no filter. It does not select the entry saved with type 0, which would give a
        // list of one.
        c->selectedType.set(0);
        user_fixture::run(c->getData());
        QCOMPARE(c->data().size(), size_t(20));
    }

    // Stars and albums have pages of their own, and a type that is not known falls back to the
    // video page. The album route carries no tag; in the other two the tag repeats the id.
    void cardsOpenByType_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("route");
        QTest::newRow("star") << "star"
                              << "/star-show?id=70&tag=70";
        QTest::newRow("album") << "album"
                               << "/album-show?id=80";
        QTest::newRow("unknown kind") << "unknown kind"
                                      << "/video-detail?id=90&tag=90";
    }
    void cardsOpenByType() {
        QFETCH(QString, title);
        QFETCH(QString, route);
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        // The grid can only have cells once the data is there, so the wait comes before the frame
        // and the search for the card.
        QTRY_COMPARE(c->data().size(), size_t(20));
        app.frame();
        // The position depends on the age of the entries, so the card is found by its title, which
        // is unique in this data.
        int index = -1;
        for (int i = 0; i < int(c->data().size()); ++i)
            if (c->data()[size_t(i)].title == title) index = i;
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(index));
        QVERIFY(card);
        card->focusNode()->requestFocus();
        app.key(Qt::Key_Return);
        QCOMPARE(app.nav().current()->name(), route);
    }

    // Albums and music videos get square cells, while stars and the unfiltered list share the tall
    // shape. The function is static and depends on the type alone, so no page is opened.
    void squareCellsForAlbumsAndMusic_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("aspect");
        QTest::newRow("album") << 8 << 1.0;
        QTest::newRow("music") << 5 << 1.0;
        QTest::newRow("star") << 7 << 0.5527522935779816;
        QTest::newRow("all") << 0 << 0.5527522935779816;
    }
    void squareCellsForAlbumsAndMusic() {
        QFETCH(int, type);
        QFETCH(double, aspect);
        QCOMPARE(HistoryVideoList::cellAspectFor(type), aspect);
    }

    // The frames are 200 units high under the album and the music-video tabs, 380 elsewhere.
    void frameHeightByTab_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("frame");
        QTest::newRow("album") << 8 << "album" << 200.0;
        QTest::newRow("music video") << 5 << "music video" << 200.0;
        QTest::newRow("film") << 1 << "film new" << 380.0;
    }
    void frameHeightByTab() {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(double, frame);
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        QTRY_COMPARE(c->data().size(), size_t(20));
        c->selectedType.set(type);
        user_fixture::run(c->getData());
        // Makes sure the filtered list is in place before a card is measured; a card of the old
        // list would have the wrong frame. value(0) gives an empty string for an empty list, so
        // the comparison fails in the normal way.
        QCOMPARE(titles(*c).value(0), title);
        app.frame();
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(0));
        QVERIFY(card);
        // The heights in the table are design units; ui::h converts them to the scale of the
        // current window.
        QCOMPARE(card->frameRect().height(), ui::h(frame));
    }

    void theAlbumTabByKeysFiltersAndSquaresTheGrid() {
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        QTRY_COMPARE(c->data().size(), size_t(20));
        // Focus alone selects a tab: no Enter follows, yet the type, the list and the cell shape
        // below have all changed.
        page->tabs().front()->focusNode()->requestFocus();  // "توپلام"
        app.settle();
        QCOMPARE(c->selectedType(), 8);
        QCOMPARE(titles(*c), QStringList{"album"});
        app.frame();
        QCOMPARE(page->grid()->cellAspect(), 1.0);
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(0));
        QVERIFY(card);
        QCOMPARE(card->frameRect().height(), ui::h(200));
        // A focus given back as the route above closes reloads nothing.
        app.key(Qt::Key_Right);
        QCOMPARE(c->selectedType(), 7);
        app.nav().push("/video-detail?id=1&tag=1");
        app.settle();
        // Changed behind the covered page so that a reload would be noticed. Going back returns
        // the focus to the tab of type 7; if that counted as a new selection, the type would be 7
        // again and not 0.
        c->selectedType.set(0);
        app.nav().back();
        app.settle();
        QCOMPARE(c->selectedType(), 0);
    }

    void theDownArrowFindsTheNextRow() {
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        QTRY_COMPARE(c->data().size(), size_t(20));
        app.frame();
        auto* first = qobject_cast<PosterGridCard*>(page->grid()->cell(0));
        QVERIFY(first);
        first->focusNode()->requestFocus();
        app.settle();
        const int columns = page->grid()->columns();
        const int rows = page->grid()->rowCount();
        // Three rows or more, so that the loop makes at least two moves down, one of them starting
        // from a row other than the first.
        QVERIFY(rows >= 3);
        for (int row = 1; row < rows; ++row) {
            app.key(Qt::Key_Down);
            // Ends a running scroll before the next press, so that the search for the row below
            // starts from cards in their final places.
            app.animations.finish();
            app.settle();
            // Each press must keep to the first column. With six columns, for instance, the
            // focused indexes would be 6, 12 and 18.
            QCOMPARE(c->focusedIndex(), row * columns);
        }
        app.key(Qt::Key_Left);  // right to left: the next card stands to the left
        QCOMPARE(c->focusedIndex(), (rows - 1) * columns + 1);
    }

    // A focus move draws again only the two cards whose frame changed; the others repaint from
    // their kept pixels.
    void aMoveDrawsOnlyTheCardsItChanged() {
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        QTRY_COMPARE(c->data().size(), size_t(20));
        app.frame();
        auto* first = qobject_cast<PosterGridCard*>(page->grid()->cell(0));
        QVERIFY(first);
        // The first card gets the focus and is drawn with it before the counts are taken.
        // Otherwise that drawing would be counted as part of the move.
        first->focusNode()->requestFocus();
        app.settle();
        app.frame();
        std::map<PosterGridCard*, int> before;
        const int twoRows = 2 * page->grid()->columns();
        for (int i = 0; i < twoRows; ++i)
            if (auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(i)))
                before[card] = card->paintCache().draws();
        // Guards the comparison below: each cell of the first two rows must have given a card, and
        // the first must have been drawn, or the loop could pass with little or nothing to
        // compare.
        QVERIFY(int(before.size()) == twoRows && before[first] > 0);
        app.key(Qt::Key_Left);
        app.frame();
        QCOMPARE(c->focusedIndex(), 1);
        // The comparison works both ways. Cards 0 and 1, which lose and gain the focus, must have
        // been drawn again, and the count of each other card must not have risen.
        for (auto [card, draws] : before) {
            const bool changed = card->index() == 0 || card->index() == 1;
            QVERIFY2((card->paintCache().draws() > draws) == changed,
                     qPrintable(QStringLiteral("card %1").arg(card->index())));
        }
    }

    // A title from the history reads in its own direction, whichever the interface language.
    void titlesReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void titlesReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        // Static because this function runs once for each data row and each title needs an id of
        // its own. It starts at 200, clear of the ids saved in initTestCase.
        static qint64 vid = 200;
        // Adds an entry per row to the shared database, so the list grows past 20. Qt Test runs
        // the functions in the order they are declared, and this one stands last, after those that
        // expect exactly 20.
        save(vid++, 2, text, 0);
        auto* page = app.open<HistoryVideoList>("/history");
        auto c = page->controller();
        // Searches afresh at each call, because the retrying check below repeats it while the data
        // is still loading.
        auto indexOf = [&] {
            for (int i = 0; i < int(c->data().size()); ++i)
                if (c->data()[size_t(i)].title == text) return i;
            return -1;
        };
        QTRY_VERIFY(indexOf() >= 0);
        app.frame();
        auto* card = qobject_cast<PosterGridCard*>(page->grid()->cell(indexOf()));
        QVERIFY(card);
        // Records the text the card paints, in a space of the card's own size, so the check sees
        // the characters in their order on screen and not as stored. Exactly one line is expected.
        support::TextRecorder recorder(card->size());
        recorder.record(card);
        QCOMPARE(recorder.visualLines(), QStringList{visual});
    }
};

QTEST_MAIN(HistoryTest)
#include "test_history.moc"
