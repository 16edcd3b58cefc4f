// The fault table of the personal pages: the membership page's plans, order and payment poll,
// the help page and the favourites.

#include "fault_table.h"

#include "screens/user/collect_video_list_screen.h"
#include "screens/user/user_help_screen.h"
#include "screens/user/vip_buy_screen.h"
#include "screens/user/vip_buy_screen_controller.h"
#include "tools/dialogs/success_dialog.h"

using faults::Branch;
using faults::Fault;
using faults::Row;

namespace {

// Covers five requests of the membership, help and favourites pages, three of them sent by opening
// a page, one by choosing a plan and one by moving the clock to the next payment poll. The rows
// share pageBranch() or expect silence, and read their page afresh through lookups that allow for
// its absence. Once all rows are in the table, a last loop wraps each send so that it returns only
// when the client has really sent the request. The application must exist before the rows are
// built and outlive them.
std::shared_ptr<VipBuyScreenController> vip() {
    auto* p = faults::page<VipBuyScreen>();
    return p ? p->controller() : nullptr;
}
// "0" is an open page without plans, "-" no page at all.
QString plans() {
    auto c = vip();
    return c ? QString::number(c->data().data.list1.size()) : QStringLiteral("-");
}
// "none" is a page whose order has no number yet, "-" no page.
QString orderNumber() {
    auto c = vip();
    return c ? c->payQrCode().data.outTradeNo.value_or(QStringLiteral("none"))
             : QStringLiteral("-");
}

// The membership page and the favourites: a request without a reply or outside 2xx ends in the
// error dialog, `code` 2 in the login-required dialog, an unreadable reply in nothing.
Branch pageBranch(Fault f) {
    switch (f) {
        case Fault::Code2:
            return Branch::Login;
        case Fault::Malformed:
            return Branch::Nothing;
        // Late and dropped replies come here along with the failed statuses. A new kind of fault
        // would also be expected to show the error dialog until it gets a case of its own.
        default:
            return Branch::Error;
    }
}

}  // namespace

class FaultsUserTest : public faults::TableTest {
    Q_OBJECT
    int pollsAnswered = 0;

    void buildRows() {
        faults::App* a = app.get();
        // Returns a closure and does not push yet, so it can serve as a row's send step; openVip
        // calls the result at once. The closure keeps only the pointer to the name, so pass string
        // literals.
        const auto push = [a](const char* name) {
            return [a, name] {
                a->navigator().push(QString::fromLatin1(name));
                a->frame();
                a->frame();
            };
        };
        const auto login = [a] { a->login(); };
        // Waits until a payment code is shown, so the plans and the first order are in place
        // before a row chooses another plan or lets the poll run.
        const auto openVip = [a, push] {
            a->login();
            push("/vip-center")();
            support::waitFor([] { return vip() && !vip()->shownCodeUrl().isEmpty(); });
        };

        rows.push_back(Row{QStringLiteral("vip: getVipInfo (opening the membership page)"),
                           "/app_tv_v1/Vip/index", login, push("/vip-center"), pageBranch, plans,
                           QStringLiteral("0"),
                           [] { return vip() && !vip()->data().data.list1.empty(); }, true});

        rows.push_back(Row{QStringLiteral("vip: getQRCode (Enter on the second plan)"),
                           "/app_tv_v1/TvVip/add", openVip,
                           [a] {
                               // The index counts from 0, so 1 is the second plan. The state text
                               // joins plans and order, as in "3|none" for three plans and no
                               // order number, so a change to either one shows.
                               vip()->planActivated(1);
                               a->settle();
                           },
                           pageBranch, [] { return plans() + QLatin1Char('|') + orderNumber(); },
                           std::nullopt, [] { return vip() && !vip()->shownCodeUrl().isEmpty(); }});

        rows.push_back(
            Row{QStringLiteral("vip: getOrderQuery (the 5 s payment poll)"),
                "/app_tv_v1/tv_vip/order_query", openVip,
                [a, this] {
                    // Counted before the clock moves, since openVip may already have had polls
                    // answered. With 2 answered so far, only a third reply is success.
                    pollsAnswered = a->replies("/app_tv_v1/tv_vip/order_query");
                    // Advances by one poll interval, which makes the poll due without real
                    // waiting.
                    a->advance(VipBuyScreenController::kPollMs);
                },
                [](Fault) { return Branch::Nothing; },
                [] { return plans() + QLatin1Char('|') + orderNumber(); }, std::nullopt,
                [a, this] { return a->replies("/app_tv_v1/tv_vip/order_query") > pollsAnswered; }});

        rows.push_back(Row{
            QStringLiteral("help: getUserHelp (opening the help page)"), "/app_tv_v1/Help/App_help",
            [] {}, push("/user-help"), [](Fault) { return Branch::Nothing; },
            [] {
                // Unlike the membership rows, this one needs no login, and its faults leave no
                // dialog: the list simply stays at 0.
                auto* p = faults::page<UserHelpScreen>();
                return p ? QString::number(p->state()->helpItems.size()) : QStringLiteral("-");
            },
            QStringLiteral("0"),
            [] {
                auto* p = faults::page<UserHelpScreen>();
                return p && !p->state()->helpItems.empty();
            },
            true});

        rows.push_back(Row{QStringLiteral("favourites: collectVideoList (opening the favourites)"),
                           "/app_tv_v1/user2/video_collection_list", login, push("/collect"),
                           pageBranch,
                           [] {
                               // The list size is read from the controller of the page now open,
                               // so "-" tells a missing page from an empty list.
                               auto* p = faults::page<CollectVideoList>();
                               return p ? QString::number(p->controller()->data().data.list1.size())
                                        : QStringLiteral("-");
                           },
                           QStringLiteral("0"),
                           [] {
                               auto* p = faults::page<CollectVideoList>();
                               return p && !p->controller()->data().data.list1.empty();
                           },
                           true});

        // The membership page's 5 s poll moves the clock in steps while a late reply is timed
        // out: the client must have its request out before that, or its limit starts late.
        for (Row& row : rows) {
            // The old send is copied into the closure before the assignment replaces it; calling
            // row.send from inside would make the closure call itself. The path is copied too, as
            // the loop's reference to the row is not kept.
            row.send = [this, send = row.send, path = faults::App::bare(row.path)] {
                send();
                // On failure QVERIFY2 records it and returns from this closure only, not from the
                // code that called send().
                QVERIFY2(support::waitFor([&] { return app->watch.allSent(path); }),
                         qPrintable(path + QStringLiteral(": the client never sent it")));
            };
        }
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<faults::App>(
            QStringList{"/", "/common-home", "/login", "/video-detail", "/user-help-detail"});
        buildRows();
    }
    void cleanupTestCase() {
        // The wrapped sends use the application as well, so the rows are cleared before it is
        // destroyed.
        rows.clear();
        app.reset();
    }
};

QTEST_MAIN(FaultsUserTest)
#include "test_faults_user.moc"
