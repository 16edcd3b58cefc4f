// The search page and its keyboards in a window, driven by real key events and clicks, checked
// against the focus and the requests the service received.

#include "search_fixture.h"

#include "../support/bidi_cases.h"
#include "../support/io_wait.h"

#include "providers/search_provider.h"

#include "service/catalogue_ids.h"
#include "ui/network_image.h"
#include "ui/scroll/scroll_view.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include <QAbstractNetworkCache>
#include <QDir>
#include <QNetworkAccessManager>
#include <QSet>

using search_fixture::SearchApp;

namespace {

const QString kA = QStringLiteral("ئا");

QStringList enabledTexts(KeyPad* pad) {
    QStringList out;
    for (KeyboardKey* key : pad->keys())
        if (key->isEnabledKey()) out << key->text();
    return out;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QRgb colourAt(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, 4).rgb();
}

}  // namespace

class SearchPageTest : public QObject {
    Q_OBJECT
    SearchApp app;

    SearchScreen* page() const { return app.page(); }
    std::shared_ptr<SearchScreenController> controller() const { return page()->controller(); }
    KeyPad* keyboard() const { return page()->keyboard(); }
    bool focused(const QString& focusName) const {
        return keyboard() && keyboard()->getTopTitleFocus(focusName)->hasFocus();
    }
    // Writes the window to $SEARCH_SHOTS/<name>.png when that folder is given (manual checks).
    void shot(const char* name) {
        const QString folder = qEnvironmentVariable("SEARCH_SHOTS");
        if (folder.isEmpty()) return;
        // Posters load from the service; only this manual path waits for them.
        QTest::qWait(800);
        app.frame();
        app.root->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
    }
    void waitFirstResults() {
        QTRY_COMPARE_WITH_TIMEOUT(controller()->results->data.list.size(), size_t(16), 10000);
        app.frame();
    }

  private slots:
    void initTestCase() { app.open(); }
    void cleanupTestCase() { app.close(); }

    // The page opens on the full keyboard with "ئا" focused and the empty query's results.
    void opening() {
        SearchScreen* p = app.openSearch();
        QVERIFY(p);
        QCOMPARE(p->keyboardKind(), QString("ug_32"));
        QTRY_VERIFY(focused(kA));
        QCOMPARE(search_fixture::primaryLabel(), kA);
        waitFirstResults();
        QCOMPARE(app.searches(), QStringList{""});
        QVERIFY(p->card(0));
        // The first result stands at the right of its row.
        QVERIFY(p->card(0)->x() > p->card(1)->x());
        QVERIFY(p->backButton()->isVisible());
        shot("ug32");
    }

    void fullKeyboardLetters() {
        app.openSearch();
        auto* full = qobject_cast<Ug32Btn*>(keyboard());
        QVERIFY(full);
        QStringList letters = enabledTexts(full);
        for (const char* special : {"123", "delete", "بوشلۇق"}) {
            QCOMPARE(letters.count(QString::fromUtf8(special)), 1);
            letters.removeAll(QString::fromUtf8(special));
        }
        QCOMPARE(letters.size(), 32);
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), 32);
        const QStringList table = Ug32Btn::letters();
        QCOMPARE(table.size(), 32);
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()),
                 QSet<QString>(table.begin(), table.end()));
        // "ۋ" and "ي" close the last row, to the right of delete.
        const int del = full->keyView("delete")->x();
        QVERIFY(full->keyView("ي")->x() > del);
        QVERIFY(full->keyView("ۋ")->x() > full->keyView("ي")->x());
        QVERIFY(qAbs(full->keyView("ۋ")->geometry().right() - (full->width() - 1)) <= 1);
    }

    void groupLetters_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("letters");
        const char* texts[] = {"ئا ئە ب پ", "ت ج چ خ",     "د ر ز ژ", "س ش غ ف", "ق ك گ ڭ",
                               "ل م ن ھ",   "ئو ئۈ ئۆ ئۇ", "ئې ئى",   "ۋ ي"};
        for (int i = 0; i < 9; ++i)
            QTest::newRow(qPrintable(QString::number(i + 1))) << i << QString::fromUtf8(texts[i]);
    }
    void groupLetters() {
        QFETCH(int, group);
        QFETCH(QString, letters);
        QCOMPARE(Ug9Keyboard::lettersText(Ug9Keyboard::keyGroups()[group]), letters);
        QCOMPARE(Ug9Keyboard::keyGroups()[group].number, group + 1);
    }

    // Pressed keys keep the focus while the query and the results change under them.
    void typingKeepsTheKey() {
        app.openSearch();
        QTRY_VERIFY(focused(kA));
        KeyPad* shown = keyboard();
        app.key(Qt::Key_Left);
        QVERIFY(focused("ئە"));
        for (int i = 0; i < 3; ++i) app.key(Qt::Key_Return);
        QCOMPARE(controller()->query(), QString("ئەەە"));
        // Requests on parallel connections may reach the service in any order, and a request
        // sent as an idle connection closes is sent again: one request for each of the four
        // queries, counted once each.
        auto asked = [&] {
            QStringList distinct = app.searches();
            distinct.removeDuplicates();
            return distinct.size();
        };
        QTRY_COMPARE(asked(), 4);
        QVERIFY(app.searches().contains(QString("ئەەە")));
        app.frame();
        QCOMPARE(keyboard(), shown);
        QVERIFY(focused("ئە"));
    }

    // Down onto "T9 كونۇپكا" swaps in the nine-key keyboard with group 1 focused; a group opens
    // its cross, whose keys type through the hamza rule and return; the switch colours follow
    // isT9 alone.
    void nineKeys() {
        SearchScreen* p = app.openSearch();
        QTRY_VERIFY(focused(kA));
        QCOMPARE(colourAt(p->fullKeyboardButton()), QColor(views::kGold).rgb());
        QCOMPARE(colourAt(p->t9Button()), QColor(views::kKeyGrey).rgb());
        for (int i = 0; i < 6; ++i) app.key(Qt::Key_Down);
        app.frame();
        QCOMPARE(p->keyboardKind(), QString("ug_9"));
        QVERIFY(controller()->isT9());
        QTRY_VERIFY(focused("s0"));
        shot("ug9");

        // Group 8: a cross of three keys; its digit is typed and the nine keys come back.
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Right);
        QVERIFY(focused("s7"));
        app.key(Qt::Key_Return);
        app.frame();
        QCOMPARE(p->keyboardKind(), QString("detail"));
        QCOMPARE(controller()->keyboardType(), QString("ug_9_detail"));
        auto* cross = qobject_cast<Ug9KeyboardSelected5Btn*>(keyboard());
        QVERIFY(cross);
        QCOMPARE(enabledTexts(cross), (QStringList{"ئې", "ئى", "8"}));
        QTRY_VERIFY(focused("ئى"));
        QCOMPARE(colourAt(p->t9Button()), QColor(views::kGold).rgb());
        QCOMPARE(colourAt(p->fullKeyboardButton()), QColor(views::kKeyGrey).rgb());
        shot("ug9_detail");
        app.key(Qt::Key_Down);
        QVERIFY(focused("8"));
        app.key(Qt::Key_Return);
        app.frame();
        QCOMPARE(controller()->query(), QString("8"));
        QCOMPARE(p->keyboardKind(), QString("ug_9"));
        QTRY_VERIFY(focused("s0"));

        // A cross letter inside a word is the bare vowel, like the full keyboard's key.
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);  // group 7
        app.frame();
        QTRY_VERIFY(focused("ئۇ"));
        app.key(Qt::Key_Right);  // c[2], "ئۈ"
        app.key(Qt::Key_Return);
        QCOMPARE(controller()->query(), QString("8ۈ"));
        QTRY_VERIFY(app.searches().contains(QString("8ۈ")));
    }

    // Back inside a group's cross closes the cross as Back closes a dialog: nothing typed, the
    // page stays, the nine keys come back with the focus on the group key that opened it. Back
    // on the nine keys then leaves the page.
    void backClosesTheCross_data() {
        QTest::addColumn<int>("back");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("the remote's Back") << int(Qt::Key_Back);
    }
    void backClosesTheCross() {
        QFETCH(int, back);
        SearchScreen* p = app.openSearch();
        waitFirstResults();
        app.click(p->t9Button());
        QTRY_VERIFY(focused("s0"));
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Right);
        QVERIFY(focused("s4"));
        app.key(Qt::Key_Return);
        app.frame();
        QCOMPARE(p->keyboardKind(), QString("detail"));
        QTRY_VERIFY(focused(Ug9Keyboard::keyGroups()[4].c.value(0)));
        const QStringList searched = app.searches();

        app.key(Qt::Key(back));
        app.frame();
        QCOMPARE(app.nav.current()->bareName(), QString("/search"));
        QCOMPARE(app.page(), p);
        QCOMPARE(p->keyboardKind(), QString("ug_9"));
        QCOMPARE(controller()->query(), QString());
        QTRY_VERIFY(focused("s4"));
        QCOMPARE(app.searches(), searched);

        app.key(Qt::Key(back));
        QTRY_COMPARE(app.nav.current()->bareName(), QString("/"));
    }

    // Moving onto the switch button of the keyboard shown changes nothing: the focus stays.
    void buttonOfTheShownKeyboard() {
        SearchScreen* p = app.openSearch();
        QTRY_VERIFY(focused(kA));
        KeyPad* shown = keyboard();
        for (int i = 0; i < 5; ++i) app.key(Qt::Key_Left);
        QVERIFY(focused("ج"));
        for (int i = 0; i < 6; ++i) app.key(Qt::Key_Down);
        app.frame();
        QVERIFY(controller()->fullKeyboardButtonFocus->hasFocus());
        QCOMPARE(keyboard(), shown);
        QCOMPARE(p->keyboardKind(), QString("ug_32"));
        app.frame();
        QVERIFY(controller()->fullKeyboardButtonFocus->hasFocus());
    }

    // The digit pad's "ئۇ" goes back to the keyboard the switch buttons chose last.
    void digitPadReturns() {
        SearchScreen* p = app.openSearch();
        app.click(keyboard()->keyView("123"));
        QCOMPARE(p->keyboardKind(), QString("number"));
        QTRY_VERIFY(focused("1"));
        shot("number");
        app.key(Qt::Key_Return);
        app.click(keyboard()->keyView("0"));
        QCOMPARE(controller()->query(), QString("10"));
        // "123" sent nothing; the requests may reach the service in any order.
        // A loaded machine's service can take longer than QTRY's few seconds to see them all.
        QTRY_COMPARE_WITH_TIMEOUT(sorted(app.searches()), (QStringList{"", "1", "10"}),
                                  fixture::ioWaitMs(30000));
        app.click(keyboard()->keyView("ئۇ"));
        QCOMPARE(p->keyboardKind(), QString("ug_32"));
        QTRY_VERIFY(focused(kA));

        app.click(p->t9Button());
        QCOMPARE(p->keyboardKind(), QString("ug_9"));
        app.click(keyboard()->keyView("123"));
        QCOMPARE(p->keyboardKind(), QString("number"));
        app.click(keyboard()->keyView("ئۇ"));
        QCOMPARE(p->keyboardKind(), QString("ug_9"));
        QTRY_VERIFY(focused("s0"));
        // The nine-key keyboard's own keys: a group key types nothing, "0" types.
        app.click(keyboard()->keyView("s1"));
        QCOMPARE(controller()->keyboardType(), QString("ug_9_detail"));
        QCOMPARE(controller()->query(), QString("10"));
        controller()->updateKeyboardType("ug_9");
        app.frame();
        app.click(keyboard()->keyView("0"));
        QCOMPARE(controller()->query(), QString("100"));
        QTRY_VERIFY(app.searches().contains(QString("100")));
    }

    // A reply leaves the focus on the card index it was on; scrolling to the end asks for the
    // next page.
    void resultsGrid() {
        SearchScreen* p = app.openSearch();
        waitFirstResults();
        p->cardNode(1)->requestFocus();
        app.frame();
        QVERIFY(p->cardNode(1)->hasFocus());
        controller()->processKeyEvent("delete");
        QTRY_COMPARE(app.searches().size(), 2);
        QTRY_VERIFY(!controller()->loading);
        app.frame();
        QVERIFY(p->card(1));
        QVERIFY(p->cardNode(1)->hasFocus());

        p->grid()->jumpTo(p->grid()->maxOffset());
        app.frame();
        QTRY_COMPARE(controller()->results->data.list.size(), size_t(32));
        QCOMPARE(
            fixture::q(
                app.svc->requests(search_fixture::kPath).back().queryValue("page").value_or("")),
            QString("2"));
    }

    // A result's title and describe come from the service and read in their own direction,
    // whichever the interface language.
    void resultTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void resultTextsReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        SearchProvider provider;
        provider.onInit();
        kit::json::Json body = *fixture::run(provider.getSearch(QString(), 1)).map();
        body["data"]["list"][0]["title"] = text.toStdString();
        body["data"]["list"][0]["describe"] = text.toStdString();
        app.nav.clearAndPush(QStringLiteral("/"));
        app.settle();
        app.svc->clearOverrides();
        app.svc->setReply(search_fixture::kPath, body.dump());
        app.nav.push(QStringLiteral("/search"));
        app.frame();
        waitFirstResults();
        QWidget* card = page()->card(0);
        QVERIFY(card);
        support::TextRecorder recorder(card->size());
        recorder.record(card);
        const auto lines = recorder.lines();
        int shown = 0;
        for (const support::TextLine& line : lines) shown += line.visual() == visual;
        QVERIFY2(shown == 2, qPrintable(support::describe(lines)));
    }

    // The page follows the window's width: the keyboard panel at the right end, the cards at
    // their scaled size beside it.
    void thePageFollowsTheWindowSize() {
        SearchScreen* p = app.openSearch();
        waitFirstResults();
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            app.root->resize(size);
            app.frame();
            const double s = size.width() / 1920.0;
            const QString at = QStringLiteral(" at %1").arg(size.width());
            QCOMPARE(p->size(), size);
            const QWidget* panel = p->queryLine()->parentWidget();
            QVERIFY2(std::abs(panel->x() - (size.width() - 600 * s)) <= 1, qPrintable(at));
            QVERIFY2(std::abs(panel->width() - 600 * s) <= 1, qPrintable(at));
            QVERIFY2(std::abs(p->queryLine()->width() - 500 * s) <= 1, qPrintable(at));
            ui::FocusableWidget* card = p->card(0);
            QVERIFY(card);
            QVERIFY2(std::abs(card->width() - SearchScreen::kCardWidth * s) <= 1, qPrintable(at));
            QVERIFY2(std::abs(card->height() - SearchScreen::kCardHeight * s) <= 1, qPrintable(at));
            QVERIFY(card->mapTo(p, QPoint(card->width(), 0)).x() <= panel->x());
        }
    }

    // The posters are plain network images: nothing of them lands in the disk cache.
    void postersSkipTheDiskCache() {
        SearchScreen* p = app.openSearch();
        waitFirstResults();
        ui::FocusableWidget* card = p->card(0);
        QVERIFY(card);
        auto* poster = card->findChild<ui::NetworkImage*>();
        QVERIFY(poster && !poster->url().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(poster->hasImage(), 10000);
        QAbstractNetworkCache* cache = ui::NetworkImage::network().cache();
        QVERIFY(cache);
        QVERIFY(!cache->metaData(QUrl(poster->url())).isValid());
    }

    // The star's name typed on the full keyboard finds the star; Enter on its card opens it.
    void starByName() {
        SearchScreen* p = app.openSearch();
        waitFirstResults();
        for (const char* key : service::ids::kStarManyNameKeys)
            app.click(keyboard()->keyView(QString::fromUtf8(key)));
        QCOMPARE(controller()->query(), QString::fromUtf8(service::ids::kStarManyNameUg));
        QTRY_COMPARE_WITH_TIMEOUT(controller()->results->data.list.size(), size_t(1), 10000);
        QCOMPARE(controller()->results->data.list[0].itemType, std::optional<QString>("star"));
        app.frame();
        shot("star");
        QVERIFY(focused(kA));
        for (int i = 0; i < 6; ++i) app.key(Qt::Key_Left);
        QVERIFY(p->cardNode(0)->hasFocus());
        shot("star_focused");
        app.key(Qt::Key_Return);
        QCOMPARE(app.nav.current()->bareName(), QString("/star-show"));
        QCOMPARE(app.nav.current()->name(),
                 QString("/star-show?id=%1&tag=%1").arg(service::ids::kStarMany));
    }
};

QTEST_MAIN(SearchPageTest)
#include "test_search_page.moc"
