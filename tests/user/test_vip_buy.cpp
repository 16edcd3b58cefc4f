// The VIP purchase page against the local content service, with manual time: the order poll
// (empty number, one query in flight, the paid path), the sequencing of order replies, the QR
// code shown, failures and the login prompt, and the plans' highlights.

#include "user_fixture.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "providers/vip_provider.h"
#include "screens/user/vip_buy_screen.h"
#include "tools/dialogs/login_dialog.h"
#include "views/login_button.h"

#include "kit/translations.h"
#include "ui/focus/focusable_widget.h"
#include "ui/qr_view.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Drives the purchase page against a local service that can hold, fail or replace its replies,
// while the page's timers move only through advance(). Replies still arrive in real time, so the
// cases alternate exact clock steps with QTRY waits. Results are read from the requests the
// service recorded, from the controller's state, and from the widgets and route names. init() and
// cleanup() bring login, service and stack back to a known state around each case.
const char* kPoll = "/app_tv_v1/tv_vip/order_query";
// Cases append ?id=N to this path to hold or fail the order of a single plan; the bare path counts
// the orders of all plans.
const char* kOrder = "/app_tv_v1/TvVip/add";
const char* kPlans = "/app_tv_v1/Vip/index";

// Searches this process's memory map for the library's name. Where /proc cannot be read the answer
// is false.
bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// One flag per plan, in list order. Two can be set at once, for the chosen plan and the focused
// one.
std::vector<bool> highlights(const VipBuyScreenController& c) {
    std::vector<bool> out;
    for (const auto& p : c.data().data.list1) out.push_back(p.selected);
    return out;
}
}  // namespace

class VipBuyTest : public QObject {
    Q_OBJECT
    user_fixture::App app;
    int loginEvents = 0;
    QObject eventContext;

    VipBuyScreen* open() {
        auto* page = app.open<VipBuyScreen>("/vip-center");
        return page;
    }
    // The plans have arrived and the first plan's order is shown.
    bool orderShown(VipBuyScreen* page) {
        // Waits in real time while the manual clock stands still, so no poll tick falls due
        // meanwhile.
        return QTest::qWaitFor([&] { return !page->controller()->shownCodeUrl().isEmpty(); },
                               10000);
    }
    // Counts since init() cleared the recorded requests.
    size_t polls() const { return app.svc->requests(kPoll).size(); }
    // Tells three cases apart: no poll yet, a poll without the field, and a poll whose number may
    // be the empty string.
    std::string lastPolledNumber() const {
        auto r = app.svc->requests(kPoll);
        return r.empty()                             ? "<none>"
               : r.back().form.count("out_trade_no") ? r.back().form.at("out_trade_no")
                                                     : "<absent>";
    }

  private slots:
    void initTestCase() {
        // The encoder is loaded by the first code drawn, not with the program.
        QVERIFY(!mapped("/libqrencode"));
        app.start({user_fixture::blank("/"), user_fixture::page<VipBuyScreen>("/vip-center"),
                   user_fixture::blank("/login")});
        // Subscribed once for the whole class; a subscription per case would count each event
        // several times.
        EventBusUtils::_getInstance().bus.on<LoginEvent>(&eventContext,
                                                         [this](const LoginEvent& e) {
                                                             if (e.action == QLatin1String("login"))
                                                                 ++loginEvents;
                                                         });
    }
    void cleanupTestCase() { app.stop(); }
    // Runs before every case. The login is renewed because one case logs out.
    void init() {
        app.svc->clearOverrides();
        app.svc->clearRequests();
        app.login();
        loginEvents = 0;
    }
    // The first reset removes the case's page and dialogs, the 10 s let leftover timers fire, and
    // the second reset restores the stack whatever those timers popped.
    void cleanup() {
        app.nav().clearAndPush("/");
        app.advance(10000);  // the notices' timed backs of this case land on a fresh stack
        app.nav().clearAndPush("/");
        app.settle();
    }

    void noPlansNoOrderAndTheEmptyNumberIsPolled() {
        app.svc->setReply(kPlans, R"({"code":1,"msg":"","data":{"info":{},"list":[]}})");
        auto* page = open();
        QVERIFY(page);
        QTRY_COMPARE(app.svc->requests(kPlans).size(), size_t(1));
        // The first tick comes 5 s after the page opened, the next 5 s after that.
        const auto noPollYet = [&](size_t before) {
            // A query may have left the page without being recorded by the service yet, so both
            // the flag and the count are checked.
            return !page->controller()->pollInFlight() && polls() == before;
        };
        // 4999 ms and then 1 ms pin the tick to exactly 5000 ms.
        app.advance(4999);
        QVERIFY(noPollYet(0));
        app.advance(1);
        QTRY_COMPARE(polls(), size_t(1));
        // An empty string, not <absent>: the field is sent even when there is no order.
        QCOMPARE(lastPolledNumber(), std::string(""));
        // A tick that finds a query in flight sends nothing, so the reply must be in before the
        // next interval is measured.
        QTRY_VERIFY(!page->controller()->pollInFlight());
        QVERIFY(page->planCards().empty());
        QVERIFY(app.svc->requests(kOrder).empty());
        QCOMPARE(page->qrView()->text(), QString());
        app.advance(4999);
        QVERIFY(noPollYet(1));
        app.advance(1);
        QTRY_COMPARE(polls(), size_t(2));
        QCOMPARE(lastPolledNumber(), std::string(""));
    }

    void aSlowPollSendsOneQueryInThreeTicks() {
        auto* page = open();
        QVERIFY(orderShown(page));
        app.svc->holdReplies(kPoll);
        app.advance(5000);
        QTRY_COMPARE(polls(), size_t(1));
        // Two more ticks pass while the first query is held; the count has to stay at one.
        app.advance(5000);
        app.advance(5000);
        QCOMPARE(polls(), size_t(1));
        app.svc->releaseReplies(kPoll);
        // Once answered, the next tick asks again.
        QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->pollInFlight(), 10000);
        app.advance(5000);
        QTRY_COMPARE(polls(), size_t(2));
    }

    void paidClosesTheNoticeAtOnceThePageAndFiresOneLoginEventAt3s() {
        auto* page = open();
        QVERIFY(orderShown(page));
        const std::string number =
            page->controller()->payQrCode().data.outTradeNo.value_or(QString()).toStdString();
        // Without this, the comparisons in the loop could match an empty number against an empty
        // number.
        QVERIFY(!number.empty());
        // Becomes null when the page is destroyed, so it can be asked safely after the clock
        // moves.
        QPointer<VipBuyScreen> alive(page);
        for (size_t i = 1; i <= 3; ++i) {
            app.advance(5000);
            QTRY_COMPARE(polls(), i);
            QCOMPARE(lastPolledNumber(), number);
            // Each answer is awaited so that the next tick is not skipped; the third answer marks
            // the order paid.
            QTRY_VERIFY(!page->controller()->pollInFlight());
        }
        QTRY_VERIFY(page->controller()->isPaid());
        // The notice was shown and closed again at once.
        QCOMPARE(app.names(), (QStringList{"/", "/vip-center"}));
        QVERIFY(!page->controller()->pollActive());
        // The page must outlive 2999 ms after payment and be gone at 3000 ms.
        app.advance(2999);
        QVERIFY(alive);
        QCOMPARE(loginEvents, 0);
        app.advance(1);
        QCOMPARE(app.names(), QStringList{"/"});
        QTRY_COMPARE(loginEvents, 1);
        // Four poll intervals' worth of time: neither another event nor another query may come.
        app.advance(20000);
        QCOMPARE(loginEvents, 1);
        QCOMPARE(polls(), size_t(3));
    }

    void aLateReplyOfAnOlderOrderIsDropped() {
        auto* page = open();
        QVERIFY(orderShown(page));
        auto c = page->controller();
        // Set after the page's own first order was answered, so it holds only the repeated order
        // for plan 1.
        app.svc->holdReplies(std::string(kOrder) + "?id=1");
        // Index 0 is the plan with id 1. The task is kept unfinished while the newer order for
        // index 1 overtakes it.
        auto older = c->updateSelected(0);
        user_fixture::run(c->updateSelected(1));
        app.svc->releaseReplies(std::string(kOrder) + "?id=1");
        const QString newer = c->shownCodeUrl();
        QVERIFY(!newer.isEmpty());
        QCOMPARE(c->selectedPlan().id, std::optional<qint64>(2));
        // Lets the overtaken order handle its reply; only then do the checks below show that it
        // changed nothing.
        user_fixture::run(std::move(older));
        QCOMPARE(c->shownCodeUrl(), newer);
        QCOMPARE(c->payQrCode().data.codeUrl, std::optional<QString>(newer));
        app.settle();
        QCOMPARE(page->qrView()->text(), newer);
    }

    void aPendingOrFailedOrderShowsABlankCodeUnderTheNewPlan() {
        auto* page = open();
        QVERIFY(orderShown(page));
        auto c = page->controller();
        // Only plan 2 fails, so the first plan's order still succeeds and there is an old code to
        // clear.
        app.svc->setFailStatus(std::string(kOrder) + "?id=2", 500);
        c->planActivated(1);
        app.settle();
        // Pending: the old code is gone, the new title and price are shown.
        QCOMPARE(page->qrView()->text(), QString());
        QVERIFY(page->chosenText().endsWith(c->data().data.list1[1].title.value()));
        QCOMPARE(page->priceText(), QStringLiteral("￥40.00"));
        QTRY_VERIFY(app.names().last().startsWith("dialog:"));
        // After the failure the code stays blank; the former plan's code must not return under the
        // new plan's title.
        QCOMPARE(page->qrView()->text(), QString());
        QCOMPARE(c->shownCodeUrl(), QString());
    }

    void code2OnThePlansAndCancelClosesBoth() {
        // Undoes the login from init() before the page asks for its plans.
        app.logout();
        auto* page = open();
        QVERIFY(page);
        QTRY_VERIFY(app.names().last().startsWith("dialog:"));
        auto* sheet = qobject_cast<LoginPromptSheet*>(app.nav().current()->content());
        QVERIFY(sheet);
        QVERIFY(sheet->cancelButton()->focusNode()->activate());
        app.settle();
        // One cancel removes both the prompt and the page beneath it.
        QCOMPARE(app.names(), QStringList{"/"});
        QVERIFY(app.svc->requests(kOrder).empty());
    }

    // The benefit tiles run from the left in their order, in both languages, under the plans.
    void benefitTilesRunLeftToRight() {
        for (const char* lang : {"zh", "ug"}) {
            // Set before the page opens, so the page is built in this language.
            kit::Translations::instance().setLocale(QString::fromLatin1(lang),
                                                    QStringLiteral("CN"));
            VipBuyScreen* page = open();
            QVERIFY(orderShown(page));
            const std::vector<QRectF> tiles = page->benefitTiles();
            QCOMPARE(tiles.size(), size_t(3));
            for (size_t i = 1; i < tiles.size(); ++i) {
                // Strictly less, so neighbouring tiles may not touch. The language is the message
                // shown on failure.
                QVERIFY2(tiles[i - 1].right() < tiles[i].left(), lang);
                QCOMPARE(tiles[i].top(), tiles[0].top());
            }
            ui::FocusableWidget* lastCard = page->planCards().back();
            // The card's lower edge is mapped into page coordinates to compare it with the tiles.
            QVERIFY(tiles[0].top() > lastCard->mapTo(page, QPoint(0, lastCard->height())).y());
            QCOMPARE(VipBuyScreen::benefitTexts().first(), QStringLiteral("سۈزۈك ھالەتتە كۆرۈش"));
            app.nav().clearAndPush("/");
            app.advance(10000);
        }
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
    }

    void highlightRules() {
        auto* page = open();
        QVERIFY(orderShown(page));
        auto c = page->controller();
        QCOMPARE(page->planCards().size(), size_t(3));
        QCOMPARE(highlights(*c), (std::vector<bool>{true, false, false}));
        // Focus alone lights a second plan while the first stays chosen.
        page->planCards()[1]->focusNode()->requestFocus();
        app.settle();
        QCOMPARE(highlights(*c), (std::vector<bool>{true, true, false}));
        page->planCards()[2]->focusNode()->requestFocus();
        app.settle();
        QCOMPARE(highlights(*c), (std::vector<bool>{true, false, true}));
        app.key(Qt::Key_Return);
        // Activation moves the choice to the third plan, so the first loses its light; chosen and
        // focused are now the same plan.
        QCOMPARE(highlights(*c), (std::vector<bool>{false, false, true}));
        // Each gain and the activation asked for an order: the first plan's, 2, 3 and 3 again.
        QTRY_COMPARE(app.svc->requests(kOrder).size(), size_t(4));
        QTRY_COMPARE(c->selectedPlan().id, std::optional<qint64>(3));
    }

    void theDrawnCodeDecodesToTheOrderAddress() {
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        if (zbarimg.isEmpty()) QSKIP("zbarimg (zbar-tools) is not installed");
        auto* page = open();
        QVERIFY(orderShown(page));
        app.frame();
        const QString url = page->controller()->shownCodeUrl();
        QTemporaryDir dir;
        const QString png = dir.filePath("qr.png");
        // Grabs the widget as drawn, so size and margin are tested along with the content.
        QVERIFY(page->qrView()->grab().save(png));
        QProcess zbar;
        // With --raw zbarimg prints just the decoded text, without the symbol type in front.
        zbar.start(zbarimg, {"--raw", "-q", png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);
        // The counterpart of the check in initTestCase: a code has been drawn, so the encoder is
        // loaded now.
        QVERIFY(mapped("/libqrencode"));
        // Nothing to encode: a blank square.
        const QImage blank = ui::QrView::render(QString(), 64);
        QCOMPARE(blank.pixelColor(32, 32), QColor(Qt::white));
        QCOMPARE(blank.pixelColor(0, 0), QColor(Qt::white));
    }
};

QTEST_MAIN(VipBuyTest)
#include "test_vip_buy.moc"
