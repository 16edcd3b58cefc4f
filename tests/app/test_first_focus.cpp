// Where the focus stands when a page has just opened, by the remote: on the lists that give
// their first card the focus, there without a key; on every other page, the first arrow key
// finds the first content item, whatever its direction, and never the back button, so that Down
// then OK never leaves a page just opened. The program's own route table against the local
// content service, in a window driven by real key events.

#include "../dialogs/dialog_fixture.h"
#include "../providers/provider_fixture.h"

#include "db/app_db.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/player_provider.h"
#include "routes.h"
#include "screens/all_category/all_category_screen.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "screens/hot/hot_screen.h"
#include "screens/login/login_screen.h"
#include "screens/login/painted_button.h"
#include "screens/stars/star_list_screen.h"
#include "screens/stars/star_show_screen.h"
#include "screens/user/collect_video_list_screen.h"
#include "screens/user/history_video_list_screen.h"
#include "screens/user/user_help_screen.h"
#include "screens/user/vip_buy_screen.h"
#include "screens/video_album/video_album_list.h"
#include "screens/video_album/video_album_show.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/login_dialog.h"
#include "views/login_button.h"
#include "views/page_back_button.h"
#include "views/page_header.h"
#include "views/recommand_grids.h"

#include "plugins/app_side/browser_controller.h"
#include "service/catalogue_ids.h"
#include "ui/focus/focusable_widget.h"

#include <QScopeGuard>
#include <functional>

namespace {

struct App : fixture::DialogApp {
    fixture::Service svc;

    App() {
        svc.start();
        // No browser here: the WeChat panel keeps its spinner, the rest of the page works.
        browser::setEngineLoaderForTesting([]() -> browser::BrowserEngine* { return nullptr; });
        kit::put(std::make_shared<AppDb>(scratch.filePath(QStringLiteral("db.sqlite"))));
        auto observer = navicateObserver();
        observer->setNavigator(&navigator());
        kit::put(observer);
        navigator().addObserver(observer.get());
        if (!kit::isRegistered<CurrentPlayerController>())
            kit::put(std::make_shared<CurrentPlayerController>());
        if (!kit::isRegistered<PlayerProvider>()) kit::put(std::make_shared<PlayerProvider>());
        if (!kit::isRegistered<AllCategoryProvider>())
            kit::put(std::make_shared<AllCategoryProvider>());
        if (!kit::isRegistered<AllCategoryScreenController>())
            kit::put(std::make_shared<AllCategoryScreenController>());
        std::vector<kit::RouteDef> table = buildRoutes();
        for (auto& def : table) {
            if (def.name != QLatin1String("/") && def.name != QLatin1String("/common-home") &&
                def.name != QLatin1String("/video-detail"))
                continue;
            const QString page = def.name;
            def.builder = [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); };
            def.binding = {};
        }
        navigator().setRoutes(std::move(table));
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }
    ~App() {
        navigator().removeObserver(navicateObserver().get());
        browser::setEngineLoaderForTesting({});
    }

    void login() {
        services::SettingsStore::instance().setValue(QLatin1String(SettingsKeys::auth),
                                                     fixture::q(svc->validToken()));
    }
    void remember(qint64 vid, qint64 type, int minutesAgo) {
        VideosCompanion c;
        c.vid = Value<int64_t>::of(vid);
        c.type = Value<int64_t>::of(type);
        c.title = Value<QString>::of(QStringLiteral("فىلىم %1").arg(vid));
        c.thumb = Value<QString>::of(fixture::q(svc->origin() + "/images/poster/1001.jpg"));
        c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
        fixture::run(kit::find<AppDb>()->saveVideo(c));
    }
    // From now on the pages read a history of no rows (none of the remembered ones), or the
    // remembered one again.
    void useEmptyHistory(bool empty) {
        if (empty) {
            remembered = kit::find<AppDb>();
            kit::Registry::instance().remove<AppDb>();
            kit::put(std::make_shared<AppDb>(scratch.filePath(QStringLiteral("empty.sqlite"))));
        } else if (remembered) {
            kit::Registry::instance().remove<AppDb>();
            kit::put(std::move(remembered));
        }
    }
    std::shared_ptr<AppDb> remembered;
};

template <class Page>
Page* shown() {
    return support::contentOf<Page>(support::top());
}

ui::FocusNode* nodeOf(QWidget* w) {
    auto* f = qobject_cast<ui::FocusableWidget*>(w);
    return f ? f->focusNode() : nullptr;
}

ui::FocusNode* firstTitle(Recommand6Grid* grid) {
    return grid && !grid->cards().isEmpty() ? nodeOf(grid->cards().first()) : nullptr;
}

// The page's first content item once it is there, else nullptr.
using Expected = std::function<ui::FocusNode*()>;

struct Page {
    QString route;
    kit::Params params;
    Expected first;
    // The page gives that item the focus by itself, after its first page's frame.
    bool focusesItself = false;
    // A check after Down, Down from the first item, or empty.
    std::function<QString()> after = {};
    // The row's name when the route alone does not tell it.
    QString name = {};
    // The page reads a history without rows.
    bool emptyHistory = false;
    // Opened logged out.
    bool loggedOut = false;
};

KindTab* tabOfKind(PersonalListPage* page, int code) {
    if (!page) return nullptr;
    for (KindTab* tab : page->tabs())
        if (tab->code() == code) return tab;
    return nullptr;
}

const std::vector<Page>& pages() {
    using ids = int64_t;
    static const std::vector<Page> all = {
        {"/login", {}, [] { return shown<LoginScreen>()->weChatButton()->focusNode(); }, true},
        {"/history",
         {},
         [] {
             auto* p = shown<HistoryVideoList>();
             return p && p->controller()->data().size() == 3 ? p->controller()->getGridFocusNode(0)
                                                             : nullptr;
         },
         true,
         // The way down passes no tab: the kind shown stays all kinds, with every row.
         [] {
             auto c = shown<HistoryVideoList>()->controller();
             return c->selectedType() == 0 && c->data().size() == 3 ? QString()
                                                                    : QStringLiteral("a tab");
         }},
        {"/collect",
         {},
         [] {
             auto* p = shown<CollectVideoList>();
             return p && !p->controller()->data().data.list1.empty()
                        ? p->controller()->getGridFocusNode(0)
                        : nullptr;
         },
         true,
         [] {
             auto c = shown<CollectVideoList>()->controller();
             return c->selectedType() == 0 ? QString() : QStringLiteral("a tab");
         }},
        {"/hot",
         {},
         [] {
             auto* p = shown<HotScreen>();
             return p && p->card(0) ? p->controller()->getGridFocusNode(0) : nullptr;
         },
         true,
         [] {
             auto c = shown<HotScreen>()->controller();
             return c->type() == 1 && c->hot() == QLatin1String("month")
                        ? QString()
                        : QStringLiteral("a selector");
         }},
        {"/all-category",
         {},
         [] {
             auto* p = shown<AllCategoryScreen>();
             return p && p->card(0)
                        ? kit::find<AllCategoryScreenController>()->getResultFocusNode(0)
                        : nullptr;
         },
         true},
        {"/star-list",
         {},
         [] {
             auto* p = shown<StarListScreen>();
             return p && p->card(0) ? p->card(0)->focusNode() : nullptr;
         },
         true},
        {"/star-show",
         {{"id", QString::number(ids(service::ids::kStarMany))},
          {"tag", QString::number(ids(service::ids::kStarMany))}},
         [] {
             auto* p = shown<StarShowScreen>();
             return p ? firstTitle(p->grid()) : nullptr;
         },
         true},
        {"/album-list",
         {},
         [] {
             auto* p = shown<VideoAlbumList>();
             return p && p->card(0) ? p->card(0)->focusNode() : nullptr;
         },
         true},
        {"/album-show",
         {{"id", QString::number(ids(service::ids::kAlbumMany))}},
         [] {
             auto* p = shown<VideoAlbumShow>();
             return p ? firstTitle(p->grid()) : nullptr;
         },
         true},
        {"/vip-center",
         {},
         [] {
             auto* p = shown<VipBuyScreen>();
             return p && !p->planCards().empty() ? p->planCards().front()->focusNode() : nullptr;
         }},
        {"/user-help",
         {},
         [] {
             auto* p = shown<UserHelpScreen>();
             return p && !p->state()->helpItems.empty() ? p->state()->rowNode(0) : nullptr;
         },
         true},
        // Logged out, the login prompt stands over the page.
        {"/vip-center",
         {},
         [] {
             auto* sheet = shown<LoginPromptSheet>();
             return sheet ? sheet->loginButton()->focusNode() : nullptr;
         },
         true,
         {},
         QStringLiteral("/vip-center logged out"),
         false,
         true},
        // No card to go to: the first arrow key finds the tab of the kind shown, not the back
        // button above it, nor a tab that would choose another kind.
        {"/history",
         {},
         [] {
             KindTab* all = tabOfKind(shown<HistoryVideoList>(), 0);
             return all ? all->focusNode() : nullptr;
         },
         false,
         [] {
             auto c = shown<HistoryVideoList>()->controller();
             return c->selectedType() == 0 && c->data().empty() ? QString()
                                                                : QStringLiteral("a tab");
         },
         QStringLiteral("/history without cards"),
         true},
    };
    return all;
}

}  // namespace

class FirstFocusTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

    // Opens the page and lets its first loads (the category's after 200 ms) arrive and be
    // built, without a key; the page's first item, or nullptr when it never came.
    ui::FocusNode* open(const Page& page) {
        kit::Route* route = App::navigator().push(page.route, page.params);
        if (!route) return nullptr;
        app->frame();
        ui::FocusNode* first = nullptr;
        for (int i = 0; i < 3 && !first; ++i) {
            App::advance(250);
            support::waitFor([&] {
                app->frame();
                first = page.first();
                return first && first->isAttached() && fixture::clientIdle();
            });
        }
        app->frame();
        app->frame();
        return first;
    }
    static bool onStack(const QString& route) {
        for (kit::Route* r : App::navigator().stack())
            if (r->bareName() == route) return true;
        return false;
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<App>();
        for (int i = 0; i < 3; ++i) app->remember(service::ids::kFirstMovie + i, 1, 10 - i);
    }
    void cleanupTestCase() { app.reset(); }
    void init() {
        app->reset();
        app->login();
    }

    void theFirstArrowFindsTheContent_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        for (int i = 0; i < int(pages().size()); ++i) {
            const Page& page = pages()[size_t(i)];
            const QByteArray name = (page.name.isEmpty() ? page.route : page.name).toUtf8();
            QTest::newRow(name + " Down") << i << int(Qt::Key_Down);
        }
        // Whatever the first key, the first item: a row of the page reads from its right end.
        for (const char* route : {"/star-list", "/vip-center", "/user-help", "/login"}) {
            for (auto [key, name] : {std::pair{Qt::Key_Up, " Up"}, std::pair{Qt::Key_Left, " Left"},
                                     std::pair{Qt::Key_Right, " Right"}}) {
                for (int i = 0; i < int(pages().size()); ++i)
                    if (pages()[size_t(i)].route == QLatin1String(route))
                        QTest::newRow(QByteArray(route) + name) << i << int(key);
            }
        }
    }
    void theFirstArrowFindsTheContent() {
        QFETCH(int, row);
        QFETCH(int, key);
        const Page& page = pages()[size_t(row)];
        app->useEmptyHistory(page.emptyHistory);
        if (page.loggedOut)
            services::SettingsStore::instance().remove(QLatin1String(SettingsKeys::auth));
        const auto remembered = qScopeGuard([this] { app->useEmptyHistory(false); });
        ui::FocusNode* first = open(page);
        QVERIFY2(first, "the page's first item never came");
        if (page.focusesItself) {
            // On its own, with no key; the back button is reached from there.
            QCOMPARE(App::primary(), first);
            if (key != Qt::Key_Down) return;
        } else {
            QVERIFY2(App::primary() && App::primary()->isScope(),
                     qPrintable(support::primaryLabel()));
            app->key(Qt::Key(key));
            QCOMPARE(App::primary(), first);
        }
        QVERIFY(!App::primary()->reachedFromContent());
        // Down then OK stays on the page (OK may open what the item opens, above it).
        app->key(Qt::Key_Down);
        app->key(Qt::Key_Down);
        QVERIFY2(!App::primary()->reachedFromContent(), qPrintable(support::primaryLabel()));
        if (page.after) QCOMPARE(page.after(), QString());
        app->key(Qt::Key_Return);
        QVERIFY(onStack(page.route));
    }

    // With nothing else on the page yet, the first arrow key may still find the back button:
    // the focus is always somewhere to be seen.
    void theBackButtonAloneTakesTheFocus() {
        svc()->holdReplies("/app_tv_v1/home/star_list");
        App::navigator().push(QStringLiteral("/star-list"));
        app->frame();
        app->key(Qt::Key_Down);
        auto* page = shown<StarListScreen>();
        QVERIFY(page);
        QCOMPARE(App::primary(), page->header()->backButton()->focusNode());
        svc()->clearOverrides();
    }

  private:
    fixture::Service& svc() { return app->svc; }
};

QTEST_MAIN(FirstFocusTest)
#include "test_first_focus.moc"
