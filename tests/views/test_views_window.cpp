// Every section view in a real X window with the entities and posters of the local content
// service: the posters arrive, the focused card shows the gold frame, and each window is grabbed
// into a PNG beside the test program (views_<name>.png) for a look.

#include "../providers/provider_fixture.h"

#include "models/cartoon_home_entity.h"
#include "models/home_recommand_entity.h"
#include "models/music_home_entity.h"
#include "models/opera_home_entity.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/home_cache_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "views/image_swipper.h"
#include "views/opera3_grid_more.h"
#include "views/opera6_button.h"
#include "views/recommand4_button.h"
#include "views/recommand_grids.h"
#include "views/recommand_small_list.h"
#include "views/view_style.h"

#include "animation_driver.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "titled_cards.h"
#include "ui/focus/focus_manager.h"
#include "ui/image_cache.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr QSize kWindow(1280, 720);

QWidget* page() {
    return kit::Navigator::instance().stack().last()->content();
}

// The cards a view shows now: grid cards, and the built cards of its strips (discarded ones are
// hidden until their deletion).
QList<CardBase*> cardsOf(QWidget* view) {
    QList<CardBase*> out;
    for (CardBase* card : view->findChildren<CardBase*>()) {
        if (card->isVisibleTo(view)) out << card;
    }
    return out;
}

// The window's ground under the views.
const QColor kGround(0x10, 0x10, 0x18);

// The focus gold as the shot shows it: blended with the ground at a frame's smoothed edges, and
// under the white a focused control lays over itself (at most 30 %). The colour is solved for
// its shares of gold and white over the ground; a poster's warm colours leave a remainder.
bool gold(const QColor& c) {
    const QColor g(views::kGold);
    const double a[3] = {double(g.red() - kGround.red()), double(g.green() - kGround.green()),
                         double(g.blue() - kGround.blue())};
    const double b[3] = {255.0 - kGround.red(), 255.0 - kGround.green(), 255.0 - kGround.blue()};
    const double d[3] = {double(c.red() - kGround.red()), double(c.green() - kGround.green()),
                         double(c.blue() - kGround.blue())};
    double aa = 0, bb = 0, ab = 0, ad = 0, bd = 0;
    for (int i = 0; i < 3; ++i) {
        aa += a[i] * a[i];
        bb += b[i] * b[i];
        ab += a[i] * b[i];
        ad += a[i] * d[i];
        bd += b[i] * d[i];
    }
    const double det = aa * bb - ab * ab;
    const double ofGold = (ad * bb - bd * ab) / det, ofWhite = (bd * aa - ad * ab) / det;
    double remainder = 0;
    for (int i = 0; i < 3; ++i)
        remainder = std::max(remainder, std::abs(d[i] - ofGold * a[i] - ofWhite * b[i]));
    const double shown = ofGold + ofWhite;
    return shown >= 0.75 && shown <= 1.05 && ofWhite >= -0.03 && ofWhite <= 0.3 * shown &&
           remainder <= 12;
}
}  // namespace

class ViewsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> root;
    QTemporaryDir dir;
    fixture::Service svc;
    HomeRecommandEntity recommend;
    OperaHomeEntity opera;
    CartoonHomeEntity cartoon;
    MusicHomeEntity music;
    QImage shot;  // the last grab

    // Shows view on the root page at its own height, waits for its posters, focuses the card or
    // button `focus` and grabs the window.
    void shoot(const QString& name, QWidget* view, ui::FocusNode* focus) {
        root->resize(kWindow.width(), std::max(view->height(), 50));
        view->move(0, 0);
        view->show();
        QCoreApplication::processEvents();
        for (CardBase* card : cardsOf(view)) {
            if (!card->picture().url().isEmpty()) {
                QTRY_VERIFY2_WITH_TIMEOUT(card->picture().hasImage(),
                                          qPrintable(card->picture().url()), 10000);
            }
        }
        if (focus) {
            // The 50 ms delay on the kit's clock, then the 100 ms growth to its end.
            kit::Time::setManual(true);
            focus->requestFocus();
            QCoreApplication::processEvents();
            kit::Time::advance(CardBase::kFocusDelayMs);
            kit::Time::setManual(false);
        }
        // New cards settle at 0.97, the focused one grows to 1.0.
        support::animationDriver().finish();
        shot = root->grab().toImage();
        const QString file =
            QDir(QCoreApplication::applicationDirPath()).filePath("views_" + name + ".png");
        QVERIFY(shot.save(file));
    }
    // How many gold pixels the node's rectangle holds in the shot.
    static int goldIn(const QImage& shot, ui::FocusNode* node) {
        const QRect r = node->rect().toAlignedRect().intersected(shot.rect());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) n += gold(shot.pixelColor(x, y));
        }
        return n;
    }
    // The focused node shows a gold frame, the other one none.
    static void checkFrame(const QImage& shot, ui::FocusNode* focused, ui::FocusNode* other) {
        QVERIFY2(goldIn(shot, focused) > 100, "no gold frame on the focused item");
        if (other) QCOMPARE(goldIn(shot, other), 0);
    }

  private slots:
    void initTestCase() {
        support::animationDriver();
        QFont::insertSubstitutions(
            QStringLiteral("VelMorUgFont"),
            {QStringLiteral("UKIJ Tuz"), QStringLiteral("WenQuanYi Micro Hei")});
        fixture::freshSettings(dir);
        svc.start();
        kit::Registry::instance().reset();
        ui::Screen::setWindowSize(kWindow);
        auto observer = navicateObserver();
        kit::put(observer);
        kit::put(std::make_shared<AllCategoryProvider>());
        kit::put(std::make_shared<AllCategoryScreenController>());
        HomeCacheProvider feeds;
        recommend = HomeRecommandEntity::fromJson(fixture::run(feeds.getRecommand(1)));
        opera = OperaHomeEntity::fromJson(fixture::run(feeds.getOpera(1)));
        cartoon = CartoonHomeEntity::fromJson(fixture::run(feeds.getCartoon(1)));
        music = MusicHomeEntity::fromJson(fixture::run(feeds.getMusic(1)));
        QVERIFY(!recommend.data.slider.empty() && !recommend.data.hotTv.empty());
        QVERIFY(!opera.data.cattur.empty() && !opera.data.toplam.empty());

        root = std::make_unique<QWidget>();
        root->setStyleSheet(QStringLiteral("background: %1;").arg(kGround.name()));
        root->setAttribute(Qt::WA_StyledBackground);
        root->resize(kWindow);
        auto& nav = kit::Navigator::instance();
        nav.setHost(root.get());
        std::vector<kit::RouteDef> routes;
        for (const char* name :
             {"/", "/video-detail", "/star-show", "/album-show", "/album-list"}) {
            routes.push_back({QString::fromLatin1(name), [] { return new QWidget; }, {}});
        }
        nav.setRoutes(routes);
        nav.addObserver(observer.get());
        ui::FocusManager::instance().bind(root.get(), &nav);
        nav.start("/");
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
    void cleanupTestCase() { ui::FocusManager::instance().unbind(); }
    void cleanup() {
        for (QWidget* w : page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    }

    void banner() {
        auto* view = new ImageSwipper(recommend.data.slider, page());
        shoot("banner", view, view->getFocusNode(0));
        checkFrame(shot, view->getFocusNode(0), view->getFocusNode(1));
    }

    void posterRow() {
        auto* view = new RecommandSmallList(
            recommend.data.hotTvCatTitle, recommend.data.hotTv, true, [] {}, page());
        shoot("poster_row", view, view->cardNode(1));
        checkFrame(shot, view->cardNode(1), view->cardNode(0));
    }

    void musicRow() {
        auto* view =
            new RecommandSmallMvList(recommend.data.mvCatTitle, recommend.data.mvList, page());
        shoot("music_row", view, view->cardNode(0));
        checkFrame(shot, view->cardNode(0), view->cardNode(1));
    }

    void starRow() {
        auto* view =
            new RecommandSmallIconList(std::nullopt, recommend.data.homeRecommendStar, page());
        shoot("star_row", view, view->cardNode(0));
        checkFrame(shot, view->cardNode(0), view->cardNode(1));
    }

    void grid4() {
        auto* view =
            new Recommand4Grid(recommend.data.recommend, recommend.data.recommendCatTitle, page());
        shoot("grid4", view, view->cards()[0]->focusNode());
        checkFrame(shot, view->cards()[0]->focusNode(), view->cards()[1]->focusNode());
    }

    void grid6() {
        auto* view =
            new Recommand6Grid(recommend.data.tvplayCatTitle, recommend.data.tvplayList, page());
        shoot("grid6", view, view->cards()[1]->focusNode());
        checkFrame(shot, view->cards()[1]->focusNode(), view->cards()[0]->focusNode());
    }

    void loadMoreRows() {
        std::vector<CommonItemVideo> six(
            recommend.data.recommendForyou.begin(),
            recommend.data.recommendForyou.begin() +
                std::min<size_t>(6, recommend.data.recommendForyou.size()));
        auto* view = new Recommand6GridLoadMore(recommend.data.recommendForyouCatTitle, six, true,
                                                false, page());
        shoot("load_more", view, view->cards()[0]->focusNode());
        delete view;
        std::vector<CommonItemVideo> mv(music.data.recommendForyou.begin(),
                                        music.data.recommendForyou.begin() +
                                            std::min<size_t>(6, music.data.recommendForyou.size()));
        auto* musicView = new Recommand6GridLoadMore(QStringLiteral("mv"), mv, true, true, page());
        shoot("load_more_music", musicView, nullptr);
    }

    void albumGrid() {
        auto* view = new Opera3GridMore(cartoon.data.toplam, true, page());
        shoot("album_grid", view, view->moreNode());
        checkFrame(shot, view->moreNode(), view->cards()[0]->focusNode());
    }

    void categoryButtons() {
        auto* view = new Opera6Button(opera.data.cattur, 0xCC2163E9, 2, page());
        shoot("category_buttons", view, view->focusNode(0));
        checkFrame(shot, view->focusNode(0), view->focusNode(1));
    }

    void entryButtons() {
        auto* view = new Recommand4Button(page());
        shoot("entry_buttons", view, view->focusNode(0));
        checkFrame(shot, view->focusNode(0), view->focusNode(1));
    }

    void loading() {
        auto* view = new HomeLoading(page());
        // The ring turns while it can be seen, and only then: made or hidden, it wakes nothing.
        auto* spin = view->findChild<QAbstractAnimation*>();
        QVERIFY(spin);
        QCOMPARE(spin->state(), QAbstractAnimation::Stopped);
        shoot("loading", view, nullptr);
        QCOMPARE(spin->state(), QAbstractAnimation::Running);
        view->hide();
        QCOMPARE(spin->state(), QAbstractAnimation::Stopped);
        view->show();
        QCOMPARE(spin->state(), QAbstractAnimation::Running);
    }

    // The home rows' grids at both window sizes: every card's title inside its card, and the
    // card inside its grid.
    void gridTitlesLieInsideTheirCards_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }
    void gridTitlesLieInsideTheirCards() {
        QFETCH(QSize, size);
        ui::Screen::setWindowSize(size);
        root->resize(size);
        const std::vector<std::pair<QString, QWidget*>> grids = {
            {"grid4", new Recommand4Grid(recommend.data.recommend, recommend.data.recommendCatTitle,
                                         page())},
            {"grid6",
             new Recommand6Grid(recommend.data.tvplayCatTitle, recommend.data.tvplayList, page())},
            {"load more",
             new Recommand6GridLoadMore(recommend.data.recommendForyouCatTitle,
                                        recommend.data.recommendForyou, true, false, page())},
            {"load more, music",
             new Recommand6GridLoadMore(QStringLiteral("mv"), music.data.recommendForyou, true,
                                        true, page())},
        };
        QStringList cuts;
        for (const auto& [name, view] : grids) {
            view->show();
            QCoreApplication::processEvents();
            int looked = 0;
            cuts << support::cutTitles(view, name, &looked);
            QVERIFY2(looked > 0, qPrintable(name));
        }
        ui::Screen::setWindowSize(kWindow);
        root->resize(kWindow);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.mid(0, 8).join(u'\n')));
    }
};

QTEST_MAIN(ViewsWindowTest)
#include "test_views_window.moc"
