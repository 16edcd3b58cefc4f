// The fault table of the login page and the user centre: the SMS code and login, the WeChat
// completions, the scan parameters, the user information, the logout and the update check.

#include "fault_table.h"

#include "../account/account_fixture.h"

#include "providers/recommand_provider.h"
#include "screens/login/login_screen.h"
#include "screens/login/login_screen_controller.h"
#include "screens/login/painted_button.h"
#include "screens/user/user_center_screen.h"
#include "screens/user/user_center_screen_controller.h"
#include "tools/dialogs/success_dialog.h"

using faults::Branch;
using faults::Fault;
using faults::Row;

namespace {

const std::string kInfo = "/app_tv_v1/user/info";

// Looked up afresh on each call, so a row that opens a new login page works on that page and not
// on an old one. The button lambdas dereference the result unchecked and so count on `phoneMode`
// having opened the page first.
LoginScreen* login() {
    return faults::page<LoginScreen>();
}
// Null when there is no login page. The state lambda of the getCode row tests for that, while the
// lambdas that send need the page open.
std::shared_ptr<LoginScreenController> loginController() {
    LoginScreen* p = login();
    return p ? p->state()->controller() : nullptr;
}
std::shared_ptr<UserCenterScreenController> centre() {
    auto* p = faults::page<UserCenterScreen>();
    return p ? p->c : nullptr;
}

// Goes by the widget's type, so an error dialog on show does not pass for success.
bool successShown() {
    return faults::App::dialogOf(
        [](QWidget* w) { return dynamic_cast<SuccessNoticeView*>(w) != nullptr; });
}

// Reduces the login to one of two fixed phrases. A token replaced by another one while logged in
// therefore reads as no change.
QString token() {
    return faults::App::loggedIn() ? QStringLiteral("logged in") : QStringLiteral("logged out");
}

}  // namespace

// The class fills the inherited `rows` with one Row per request. Each holds the service path,
// lambdas that bring the app to the starting point and send the request, the branch expected for
// each fault, the state as text and a check for success. The lambdas run long after `buildRows()`
// has returned, so they capture by value and look pages up when called.
class FaultsAccountTest : public faults::TableTest {
    Q_OBJECT

    void buildRows() {
        // A plain pointer copied into the lambdas: it does not keep the App alive, so the rows
        // must be gone before `app` is reset.
        faults::App* a = app.get();
        // `androidBranches` is static and the getParamsForLogin row turns it on, so it is set back
        // before the page is pushed, whichever row ran before.
        const auto openLogin = [a] {
            LoginScreenController::androidBranches = false;
            a->navigator().push(QStringLiteral("/login"));
            a->frame();
            a->advance(LoginScreenState::kLoadDelayMs);  // the QR page loads 2 s after
        };
        // The page must be open before its button can be pressed. The number and the code are read
        // from the service instead of being written out here, so the two cannot drift apart.
        const auto phoneMode = [a, openLogin] {
            openLogin();
            login()->phoneButton()->press();
            a->settle();
            loginController()->phone.set(fixture::q(a->svc->phone()));
            loginController()->code.set(fixture::q(a->svc->smsCode()));
        };
        // Every failure of a login request ends in the error dialog, the page staying.
        const auto loginBranch = [](Fault) { return Branch::Error; };

        rows.push_back(Row{QStringLiteral("login: getCode (phone mode, the code button)"),
                           "/app_tv_v1/sms/get_code", phoneMode,
                           [a] {
                               login()->codeButton()->press();
                               a->settle();
                           },
                           loginBranch,
                           [] {
                               // The countdown shows whether a code counts as sent; "-" stands for
                               // no login page, which keeps that case apart from a countdown at
                               // rest.
                               auto c = loginController();
                               return c ? QString::number(c->countdownRunning())
                                        : QStringLiteral("-");
                           },
                           std::nullopt, successShown});

        rows.push_back(Row{QStringLiteral("login: postLogin (phone mode, the login button)"),
                           "/app_tv_v1/login/app_sms_login", phoneMode,
                           [a] {
                               login()->loginButton()->press();
                               a->settle();
                           },
                           loginBranch, token, std::nullopt, faults::App::loggedIn});

        // Called while the table is built, this only picks the completion; the lambda it returns
        // does the sending.
        const auto wechat = [a](bool web) {
            return [a, web] {
                // Read at each sending, not when the table is built, so an attempt uses the code
                // the service holds at that moment.
                const QString code = fixture::q(a->svc->wechatCode());
                // The local shared pointer keeps the controller alive until `settle()` returns,
                // even if a login closes its page meanwhile.
                auto c = loginController();
                kit::spawn(web ? c->loginWebByCode(code) : c->loginByCode(code),
                           QStringLiteral("login"));
                a->settle();
            };
        };
        Row web{
            QStringLiteral("login: postLoginWebForScan (the QR page's redirect: loginWebByCode)"),
            "/app_tv_v1/WechatWebLogin/login",
            openLogin,
            wechat(true),
            loginBranch,
            token,
            std::nullopt,
            faults::App::loggedIn};
        // A WeChat code is good for one attempt on a page: the retry comes from a new page.
        web.reopenToRetry = true;
        rows.push_back(web);
        // Copied after `reopenToRetry` is set, so the native scan inherits it along with the
        // opening, the branch, the state and the success check.
        Row scan = web;
        scan.name =
            QStringLiteral("login: postLoginForScan (the native scan's getCode: loginByCode)");
        scan.path = "/app_tv_v1/wechat_scan_login/login";
        scan.send = wechat(false);
        rows.push_back(scan);

        rows.push_back(
            Row{QStringLiteral("login: getParamsForLogin (the login page opening, native scan)"),
                "/app_tv_v1/wechat_scan_login/param_for_code",
                [] { LoginScreenController::androidBranches = true; },
                [a] {
                    // Opening the page is itself the sending here: the request goes out once the
                    // scan delay has passed, so the preparation above only sets the flag.
                    a->navigator().push(QStringLiteral("/login"));
                    a->frame();
                    a->advance(LoginScreenController::kScanParamsDelayMs);
                },
                [](Fault) { return Branch::Error; }, [] { return QString(); }, std::nullopt,
                [a] {
                    // No dialog is also true before anything was sent, so an answer from the
                    // service is required as well.
                    return a->dialogCount() == 0 &&
                           a->replies("/app_tv_v1/wechat_scan_login/param_for_code") > 0;
                },
                true});

        rows.push_back(
            Row{QStringLiteral("user centre: getInfo (opening the user centre, logged in)"), kInfo,
                [a] {
                    LoginScreenController::androidBranches = false;
                    a->login();
                },
                [a] {
                    a->login();  // again for the retry, after a logout
                    a->navigator().push(QStringLiteral("/user-center"));
                    a->frame();
                    a->frame();
                },
                [](Fault f) {
                    // A Fault value added later falls into the default and is expected to end in
                    // the error dialog.
                    switch (f) {
                        case Fault::Code2:
                            return Branch::Logout;
                        case Fault::Malformed:
                            return Branch::Nothing;
                        default:
                            return Branch::Error;  // the login stays stored
                    }
                },
                token, std::nullopt, [] { return centre() && centre()->loggedIn(); }, true});

        const auto openCentre = [a] {
            LoginScreenController::androidBranches = false;
            a->login();
            a->navigator().push(QStringLiteral("/user-center"));
            a->frame();
            // `login()` has already stored the login, so the wait is for the controller to learn
            // of it, before the row sends its own request.
            support::waitFor([] { return centre() && centre()->loggedIn(); });
        };
        // The local logout comes 2 s after the press, whatever the service answers.
        const auto loggedOut = [a] {
            // The check itself moves the clock, so it is meant to be polled: from the press, 2000
            // ms / 100 ms makes about 20 calls before the logout shows.
            a->advance(100);
            return !faults::App::loggedIn();
        };
        Row logout{QStringLiteral("user centre: userLogout (the logout button)"),
                   "/app_tv_v1/login/app_out_login",
                   openCentre,
                   [a] {
                       // An earlier attempt ends logged out, so the login is put back before each
                       // press.
                       a->login();
                       centre()->logout();
                       a->settle();
                   },
                   [](Fault) { return Branch::Logout; },
                   token,
                   std::nullopt,
                   loggedOut};
        // Set to the same polling check as success, so each call of this one moves the clock by
        // 100 ms too.
        logout.keptAlive = loggedOut;
        rows.push_back(logout);

        rows.push_back(Row{QStringLiteral("user centre: updateMacWindowsApp (the update button)"),
                           "/app_tv_v1/home/App_winmac_update", openCentre,
                           [a] {
                               kit::spawn(centre()->updateApp(), QStringLiteral("updateApp"));
                               a->settle();
                           },
                           [](Fault) { return Branch::Nothing; }, token, std::nullopt,
                           successShown});
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<faults::App>(
            QStringList{"/", "/common-home", "/vip-center", "/history", "/collect", "/user-help"});
        // The home page under the user centre registers the update check's provider.
        if (!kit::isRegistered<RecommandProvider>())
            kit::put(std::make_shared<RecommandProvider>());
        // Installed before any row opens the login page, so the QR page gets the fake engine.
        browser::setEngineLoaderForTesting(
            []() -> browser::BrowserEngine* { return &account::fakeEngine(); });
        // Comes after `app` is made, because the rows copy its pointer.
        buildRows();
    }
    void cleanupTestCase() {
        // The rows go first, as their lambdas point into the App; the static flag and the engine
        // loader outlive this object and are put back by hand.
        rows.clear();
        LoginScreenController::androidBranches = false;
        browser::setEngineLoaderForTesting({});
        app.reset();
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it, or the meta-object would be missing at link time.
QTEST_MAIN(FaultsAccountTest)
#include "test_faults_account.moc"
