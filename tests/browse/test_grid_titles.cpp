// Every grid's cards at 1280 x 720 and at 1920 x 1080, each page opened with the local content
// service's data and in each of its kinds: a card's title lies inside the card, and the card
// inside what holds it (its grid row, or the grid), since both clip what the card draws.

#include "star_album_fixture.h"
#include "titled_cards.h"

#include "providers/all_category_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "screens/hot/hot_screen.h"
#include "screens/user/personal_list_page.h"

#include "kit/navigator.h"

#include <QTest>

using star_album::BrowseApp;
using support::waitFor;

class GridTitlesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowseApp> app;
    QStringList cuts;  // every title found cut, with its page and kind
    int looked = 0;    // the cards looked at on the current page

    // A fresh page of that route with its first cards shown, or nullptr.
    template <class Page = QWidget>
    Page* open(const QString& name, const kit::Params& params = {}) {
        BrowseApp::navigator().clearAndPush(QStringLiteral("/"));
        BrowseApp::settle();
        kit::Route* route = BrowseApp::navigator().push(name, params);
        if (!route) return nullptr;
        QWidget* content = route->content();
        // The category page sends its first request 200 ms after it opened.
        BrowseApp::advance(500);
        looked = 0;
        if (!waitFor([&] { return !support::titledCards(content).isEmpty(); })) return nullptr;
        shown();
        return qobject_cast<Page*>(content);
    }
    // Lets the replies in flight land and the page lay out and draw what they brought.
    void shown() {
        support::waitIdle();
        app->frame();
    }
    void look(QWidget* page, const QString& what) {
        cuts << support::cutTitles(page, what, &looked);
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<BrowseApp>();
        // What start-up registers for the category page.
        kit::put(std::make_shared<AllCategoryProvider>());
        kit::put(std::make_shared<AllCategoryScreenController>());
        // Enough history of each kind its tabs show for several rows.
        for (int i = 0; i < 14; ++i) {
            for (const int kind : {1, 2, 7, 8}) {
                VideosCompanion c;
                c.vid = Value<int64_t>::of(1000 * kind + i);
                c.type = Value<int64_t>::of(kind);
                c.title = Value<QString>::of(QStringLiteral("history %1 %2").arg(kind).arg(i));
                c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime().addSecs(-60 * i));
                fixture::run(app->db->saveVideo(c));
            }
        }
        app->login();
    }
    void cleanupTestCase() { app.reset(); }

    void everyTitleLiesInsideItsCard_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }
    void everyTitleLiesInsideItsCard() {
        QFETCH(QSize, size);
        app->root->resize(size);
        BrowseApp::settle();
        cuts.clear();

        if (auto* hot = open<HotScreen>(QStringLiteral("/hot"))) {
            for (const HotScreen::Choice& choice : HotScreen::typeRow()) {
                hot->controller()->chooseType(choice.type);
                QVERIFY(waitFor([&] { return !hot->controller()->loading(); }));
                shown();
                look(hot, QStringLiteral("/hot, type %1").arg(choice.type));
            }
            QVERIFY2(looked > 0, "/hot");
        } else {
            QFAIL("no card on /hot");
        }

        for (const QString& name : {QStringLiteral("/history"), QStringLiteral("/collect")}) {
            auto* list = open<PersonalListPage>(name);
            QVERIFY2(list, qPrintable(name));
            for (KindTab* tab : list->tabs()) {
                tab->focusNode()->requestFocus();
                BrowseApp::settle();
                shown();
                look(list, QStringLiteral("%1, %2").arg(name, tab->label()));
            }
            QVERIFY2(looked > 0, qPrintable(name));
        }

        const std::vector<std::pair<QString, kit::Params>> pages = {
            {QStringLiteral("/all-category"), {}},
            {QStringLiteral("/search"), {}},
            {QStringLiteral("/star-list"), {}},
            {QStringLiteral("/album-list"), {}},
            {QStringLiteral("/star-show"), {{"id", "5001"}, {"tag", "5001"}}},
            {QStringLiteral("/album-show"), {{"id", "8001"}}},
        };
        for (const auto& [name, params] : pages) {
            QWidget* page = open(name, params);
            QVERIFY2(page, qPrintable(QStringLiteral("no card on %1").arg(name)));
            look(page, name);
        }

        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.mid(0, 8).join(u'\n')));
    }
};

QTEST_MAIN(GridTitlesTest)
#include "test_grid_titles.moc"
