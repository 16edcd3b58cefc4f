// The live policies: what they decide reaches the focus, the scroll views, the sound channel and
// the event bus.

#include "../ui/focus_fixture.h"
#include "animation_driver.h"

#include "events/event_bus_utils.h"
#include "events/home_scroll_to_top_event.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "tools/detail_traversal_policy.h"
#include "tools/my_widget_order_traversal_policy.h"
#include "views/my_focus_node.h"

#include "engine/method_channel.h"
#include "kit/registry.h"
#include "ui/screen_scale.h"

using fixture::App;
using fixture::Card;
using fixture::primaryLabel;
using fixture::route;

namespace {

const QString kSound = QStringLiteral("com.velmor.tv.video/sound");

// Nodes kept by their owner, as the controllers keep them.
struct Owner : QObject {
    MyFocusNode* node(const QString& label, std::optional<QString> tag = std::nullopt,
                      QString index = QStringLiteral("0")) {
        auto* n = new MyFocusNode(std::move(tag), std::move(index), this);
        n->setDebugLabel(label);
        return n;
    }
};

ui::ScrollView* row(QWidget* parent, int height, ui::AxisDirection axis = ui::AxisDirection::Left) {
    auto* r = new ui::ScrollView(axis, parent);
    r->setFixedHeight(height);
    return r;
}

// A tab bar outside every view, a banner strip and a card row inside the page list.
struct HomeLikePage : QWidget {
    ui::ScrollView* list;
    HomeLikePage(Owner& owner) {
        list = new ui::ScrollView(ui::AxisDirection::Down, this);
        list->setGeometry(0, 100, 1280, 400);
        int x = 1180;
        for (const char* type : {"recommend", "movie", "tv"}) {
            auto* tab = new Card(owner.node(type, "home-title-button", type), QSize(100, 50), this);
            tab->move(x, 20);
            x -= 150;
        }
        auto* banners = row(nullptr, 300);
        for (int i = 0; i < 2; ++i)
            banners->addWidget(
                new Card(owner.node(QString("banner%1").arg(i), "scroll-image"), QSize(800, 300)));
        list->addWidget(banners);
        auto* cards = row(nullptr, 200);
        for (int i = 0; i < 3; ++i)
            cards->addWidget(new Card(owner.node(QString("card%1").arg(i)), QSize(200, 200)));
        list->addWidget(cards);
        ui::setTraversalGroup(this, std::make_shared<MyWidgetOrderTraversalPolicy>());
    }
};

// Six cards of 300 in a right-to-left row of 1280 under the detail rules.
struct DetailLikePage : QWidget {
    ui::ScrollView* cards;
    DetailLikePage(Owner& owner) {
        cards = row(this, 300);
        cards->setGeometry(0, 0, 1280, 300);
        for (int i = 0; i < 6; ++i)
            cards->addWidget(new Card(owner.node(QString("card%1").arg(i)), QSize(300, 300)));
        ui::setTraversalGroup(this, std::make_shared<DetailTraversalPolicy>());
    }
};

ui::FocusNode* byLabel(Owner& owner, const QString& label) {
    for (QObject* c : owner.children()) {
        auto* n = qobject_cast<ui::FocusNode*>(c);
        if (n && n->debugLabel() == label) return n;
    }
    return nullptr;
}

}  // namespace

class PolicyAdaptersTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        kit::Registry::instance().reset();
        ui::Screen::setWindowSize(QSize(1280, 720));
        sounds_ = 0;
        engine::setNativeMethodHandler(
            nullptr, kSound, [this](const engine::MethodCall& call, engine::ReplyCallback reply) {
                if (call.method == "playSound") ++sounds_;
                reply(engine::MethodResult::success());
            });
    }
    void cleanup() { engine::setNativeMethodHandler(nullptr, kSound, {}); }

    void homeUpOntoABannerSignalsAndScrollsNothing() {
        Owner owner;
        App app({route("/", [&] { return new HomeLikePage(owner); })});
        app.start();
        QObject listener;
        int tops = 0;
        EventBusUtils::_getInstance().bus.on<HomeScrollToTopEvent>(
            &listener, [&](const HomeScrollToTopEvent&) { ++tops; });

        byLabel(owner, "card0")->requestFocus();
        App::settle();
        auto* list = static_cast<HomeLikePage*>(app.nav->current()->content())->list;
        list->jumpTo(50);
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("banner0"));
        App::settle();
        QCOMPARE(tops, 1);
        QCOMPARE(sounds_, 1);
        QCOMPARE(list->offset(), 50.0);
        QVERIFY(!list->isAnimating());

        // A move that finds nothing makes no sound.
        app.key(Qt::Key_Right);
        App::settle();
        QCOMPARE(primaryLabel(), QString("banner0"));
        QCOMPARE(sounds_, 1);
    }

    void homeUpIntoTheTabBarLandsOnTheCurrentTab() {
        Owner owner;
        App app({route("/", [&] { return new HomeLikePage(owner); })});
        app.start();
        byLabel(owner, "banner0")->requestFocus();
        App::settle();
        // Without a home controller the geometric pick stays.
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("recommend"));
        CommonHomeScreenController::registerProviders();
        auto home = kit::put(std::make_shared<CommonHomeScreenController>());
        home->currentType.set("tv");
        byLabel(owner, "banner0")->requestFocus();
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("tv"));
    }

    void detailCentresThenKeepsTheEdge() {
        support::AnimationDriver driver;
        Owner owner;
        App app({route("/", [&] { return new DetailLikePage(owner); })});
        app.start();
        auto* cards = static_cast<DetailLikePage*>(app.nav->current()->content())->cards;

        // A card fully in view ends centred: the second request has nothing to do and leaves the
        // centring scroll running.
        byLabel(owner, "card1")->requestFocus();
        app.key(Qt::Key_Left);
        QCOMPARE(primaryLabel(), QString("card2"));
        driver.finish();
        QCOMPARE(cards->offset(), 600.0 - (1280.0 - 300.0) / 2);

        // A card partly hidden beyond the edge it moves towards ends aligned to that edge: the
        // second request replaces the centring one.
        cards->jumpTo(0);
        byLabel(owner, "card3")->requestFocus();
        app.key(Qt::Key_Left);
        QCOMPARE(primaryLabel(), QString("card4"));
        driver.finish();
        QCOMPARE(cards->offset(), 1500.0 - 1280.0);
        QCOMPARE(sounds_, 2);
    }

  private:
    int sounds_ = 0;
};

QTEST_MAIN(PolicyAdaptersTest)
#include "test_policy_adapters.moc"
