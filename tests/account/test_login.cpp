// The login page and its controller against the local content service, with a fake browser:
// the three ways a login completes and what each outcome leaves behind, the guards against a
// second completion, the Android channel, the phone form's checks and countdown, the QR-connect
// address and which redirects log in.

#include "account_fixture.h"

#include "screens/login/painted_button.h"

#include "engine/method_channel.h"

#include <unistd.h>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <cstdio>

using account::App;
using account::FakePage;

namespace {

// A Qt message handler is a plain function and carries no state of its own, so the list it fills
// is reached through this pointer. It is null except while nothingSecretLogged() runs, which
// points it at a local list and must clear it before that list goes.
QStringList* captured = nullptr;
// Takes the place of Qt's own output while installed: a message goes to the list and is not passed
// on, and with no list set it is dropped.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (captured) captured->append(message);
}

// Paths as the service records them, so without the "/api.php" that the redirect address carries.
// The redirect also ends in "loginWeb", not "login": the page only watches for that address, then
// sends the code it finds there to this path.
const std::string kWebPath = "/app_tv_v1/WechatWebLogin/login";
const std::string kScanPath = "/app_tv_v1/wechat_scan_login/login";
const std::string kSmsPath = "/app_tv_v1/login/app_sms_login";
const std::string kInfoPath = "/app_tv_v1/user/info";
const std::string kGetCodePath = "/app_tv_v1/sms/get_code";

// A null string leaves its parameter out, while an empty one keeps it with no value:
// redirectWith("", state) gives "?code=&state=...", redirectWith(QString(), state) only
// "?state=...". The rows "no code" and "empty code" rest on that difference.
QUrl redirectWith(const QString& code, const QString& state) {
    QUrl url = LoginScreenState::redirectUri();
    QUrlQuery q;
    if (!code.isNull()) q.addQueryItem(QStringLiteral("code"), code);
    if (!state.isNull()) q.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(q);
    return url;
}

}  // namespace

// One App serves all the tests, and reset() before each of them gives back an empty stack, cleared
// settings and a service without overrides. Two kinds of time are in play: App::until() waits in
// real time for replies from the service's thread, and App::advance() moves the manual clock that
// timers run on. So a test first waits for a reply's effect and then advances to see what its
// timers do.
class LoginTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

    // Returns null when the login page is not on top, so callers check the result first. The clock
    // has moved by kLoadDelayMs on return, which means the page has already made its first load; a
    // test of the time before that must push the route itself.
    LoginScreen* openLogin() {
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        auto* page = account::pageOf<LoginScreen>(App::top());
        if (!page) return nullptr;
        // The QR page loads 2 s after the browser is ready.
        App::advance(LoginScreenState::kLoadDelayMs);
        return page;
    }
    std::shared_ptr<LoginScreenController> controller() {
        return kit::find<LoginScreenController>();
    }
    QString wechatCode() const { return fixture::q(app->svc->wechatCode()); }

    // Starts one completion of the given path with a code the service accepts.
    void start(const QString& path, LoginScreen* page) {
        // The web path is driven from outside, by reporting the redirect as the engine would, so
        // the page's own filter for addresses and its state check are part of what is tested.
        if (path == QLatin1String("web")) {
            QVERIFY(FakePage::live());
            FakePage::live()->navigate(redirectWith(wechatCode(), kit::config::wechatState()));
        } else if (path == QLatin1String("scan")) {
            // Spawned and not awaited: completions() holds the reply back, so waiting here would
            // block before the spinner could be seen.
            kit::spawn(controller()->loginByCode(wechatCode()), QStringLiteral("test"));
        } else {
            // The phone form must be showing first. The values are set on the controller directly,
            // which skips the on-screen keyboards but still goes through the login button's own
            // checks.
            page->phoneButton()->press();
            controller()->phone.set(fixture::q(app->svc->phone()));
            controller()->code.set(fixture::q(app->svc->smsCode()));
            page->loginButton()->press();
        }
        App::settle();
    }
    // Falls through to SMS for any other name, just as start() does; a new path needs a branch in
    // both, or it would drive one endpoint and watch another.
    static std::string pathOf(const QString& path) {
        return path == QLatin1String("web")    ? kWebPath
               : path == QLatin1String("scan") ? kScanPath
                                               : kSmsPath;
    }

  private slots:
    void initTestCase() { app = std::make_unique<App>(); }
    void cleanupTestCase() { app.reset(); }
    // QtTest calls this before each data row as well as each plain test, so a row may leave pages,
    // overrides or the Android switches set without undoing them.
    void init() { app->reset(); }

    // Crosses three paths with four outcomes into 12 rows, named like "web/dropped". Only "code1"
    // is a success; the other three must be indistinguishable to the viewer.
    void completions_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");
        for (const char* path : {"web", "scan", "sms"})
            for (const char* outcome : {"dropped", "500", "code2", "code1"})
                QTest::newRow((QByteArray(path) + "/" + outcome).constData())
                    << QString::fromLatin1(path) << QString::fromLatin1(outcome);
    }
    void completions() {
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        const std::string endpoint = pathOf(path);
        // The user centre below the login page, its first (logged-out) reply already handled.
        App::navigator().push(QStringLiteral("/user-center"));
        app->frame();
        QVERIFY(app->waitRequests(kInfoPath, 1));
        // Logged out: the service answers code 2, the page announces the logout.
        QVERIFY(App::until([this] { return !app->events.empty(); }));
        App::settle();
        LoginScreen* page = openLogin();
        QVERIFY(page);
        // Cleared only now that the first logout event and info request have come in. Either one
        // arriving later would be taken for an effect of the login and break the exact counts
        // below.
        app->events.clear();
        app->svc->clearRequests();

        // At most one of these applies. "code1" sets no override, so the service handles the code
        // as usual and accepts it.
        if (outcome == QLatin1String("dropped")) app->svc->setDrop(endpoint, -1);
        if (outcome == QLatin1String("500")) app->svc->setFailStatus(endpoint, 500);
        if (outcome == QLatin1String("code2")) app->svc->setCode2(endpoint);
        app->svc->holdReplies(endpoint);  // the spinner stands until the reply is let go
        start(path, page);
        QCOMPARE(App::names().last(), QStringLiteral("waiting"));
        app->svc->releaseReplies(endpoint);
        // Waits for the spinner to go and not for a certain notice, so that a wrong outcome fails
        // at once in the comparisons below with the real stack shown, instead of running into the
        // timeout.
        QVERIFY(App::until([] { return App::names().last() != QLatin1String("waiting"); }));
        App::settle();

        if (outcome != QLatin1String("code1")) {
            // The whole stack is compared, so a spinner left beneath the notice, or a login page
            // closed by a failure, would show here as well.
            QCOMPARE(App::names(), (QStringList{"/", "/user-center", "/login", "error"}));
            QCOMPARE(App::noticeText(), kit::tr("خاتالىق كۆرۈلدى"));
            // A missing key and an empty text both count as no token here; successWithoutToken()
            // is stricter and wants no key at all.
            QVERIFY(App::setting("auth").value_or(QString()).isEmpty());
            QVERIFY(!App::flag("isLogin").value_or(false));
            QVERIFY(app->events.empty());
            // No request at all means the user centre was not told to refresh, which is the
            // visible sign that no login was announced to it.
            QCOMPARE(app->svc->requests(kInfoPath).size(), size_t(0));
            return;
        }
        QCOMPARE(App::names(), (QStringList{"/", "/user-center", "/login", "success"}));
        QCOMPARE(App::noticeText(), kit::tr("كىرىش ئۇتۇقلۇق بولدى"));
        QCOMPARE(App::setting("auth"), fixture::q(app->svc->validToken()));
        QCOMPARE(App::flag("isLogin"), true);
        QVERIFY(App::setting("nickName") && !App::setting("nickName")->isEmpty());
        QVERIFY(services::SettingsStore::instance().contains(QStringLiteral("uid")));
        App::settle();
        // Compares the full list, so a login announced twice, or a logout sent along with it,
        // fails too.
        QCOMPARE(app->events, std::vector<QString>{QStringLiteral("login")});
        // The open user centre asks again at once and once more on the event.
        QVERIFY(app->waitRequests(kInfoPath, 2));
        QVERIFY(App::until([] { return kit::find<UserCenterScreenController>()->loggedIn(); }));

        // The notice goes at 1 s (the native scan at once), the login page at 3 s.
        App::advance(path == QLatin1String("scan") ? 1 : 1000);
        QCOMPARE(App::names(), (QStringList{"/", "/user-center", "/login"}));
        // Both branches add up to 3000 ms after the success: 1 + 2999 for the scan, 1000 + 2000
        // for the others. The login page's closing time is therefore the same, whichever moment
        // the notice went.
        App::advance(path == QLatin1String("scan") ? 2999 : 2000);
        QCOMPARE(App::names(), (QStringList{"/", "/user-center"}));
        // Looks for a second, late close. With the login page gone, one more step back would take
        // away the user centre, and the stack would be down to "/".
        App::advance(5000);
        QCOMPARE(App::names(), (QStringList{"/", "/user-center"}));
    }

    // Two reports of one redirect, or two "getCode" calls, send one request; presses during a
    // completion are ignored.
    void oneCompletionAtATime() {
        LoginScreen* page = openLogin();
        QVERIFY(page);
        // The delay keeps the first completion open while the second report of the address comes
        // in, which is the moment the guard has to cover.
        app->svc->setDelay(kWebPath, 300);
        const QUrl address = redirectWith(wechatCode(), kit::config::wechatState());
        FakePage::live()->navigate(address);
        FakePage::live()->navigate(address);
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }));
        FakePage::live()->navigate(address);  // the same code once more, after the login
        App::settle();
        QCOMPARE(app->svc->requests(kWebPath).size(), size_t(1));
        // Runs past the 3 s at which the login page closes itself, so only home is left even
        // though the redirect was reported three times.
        App::advance(5000);
        QCOMPARE(App::names(), QStringList{"/"});
    }

    void oneScanCompletion() {
        // Set before the page is opened, so that it comes up with its Android channel;
        // noChannelOnDesktop() shows the same call going unanswered by any handler when this is
        // off.
        LoginScreenController::androidBranches = true;
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        App::advance(LoginScreenController::kScanParamsDelayMs);
        QVERIFY(App::until([] { return App::names().last() != QLatin1String("waiting"); }));
        App::settle();
        app->svc->setDelay(kScanPath, 300);
        // Drops the record of the opening parameter request, once its spinner is gone, so that
        // what is counted below comes from the channel calls.
        app->svc->clearRequests();
        const QString channel = LoginScreenController::kLoginChannel;
        engine::simulateIncomingCall(channel, QStringLiteral("getCode"), wechatCode(), {});
        // The second call carries a different code on purpose. A guard that merely compared codes
        // would let it through; one request in total shows that a running completion blocks any
        // other.
        engine::simulateIncomingCall(channel, QStringLiteral("getCode"), QStringLiteral("other"),
                                     {});
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }));
        App::settle();
        QCOMPARE(app->svc->requests(kScanPath).size(), size_t(1));
    }

    // The viewer closed the spinner before the reply: its close removes nothing else.
    void spinnerClosedFirst() {
        LoginScreen* page = openLogin();
        QVERIFY(page);
        // Holding the reply gives the test time to close the spinner by hand, and the code 2
        // answer makes the completion end in an error notice that can be told from the spinner.
        app->svc->holdReplies(kWebPath);
        app->svc->setCode2(kWebPath);
        FakePage::live()->navigate(redirectWith(wechatCode(), kit::config::wechatState()));
        App::settle();
        QCOMPARE(App::names(), (QStringList{"/", "/login", "waiting"}));
        App::navigator().back();
        App::settle();
        app->svc->releaseReplies(kWebPath);
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("error"); }));
        // If the completion closed whatever lay on top instead of its own spinner, the login page
        // would be gone and the stack would read "/", "error".
        QCOMPARE(App::names(), (QStringList{"/", "/login", "error"}));
    }

    void successWithoutToken() {
        LoginScreen* page = openLogin();
        QVERIFY(page);
        // The reply claims success with code 1 but has no "auth" in its data. Without a token
        // nobody is logged in, so it must end as a failure and store neither the token nor the
        // login flag.
        app->svc->setReply(kWebPath, R"({"code":1,"msg":"ok","data":{"uid":"7","nickname":"n"}})");
        FakePage::live()->navigate(redirectWith(wechatCode(), kit::config::wechatState()));
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("error"); }));
        QVERIFY(!App::setting("auth"));
        QVERIFY(!App::flag("isLogin"));
    }

    // The expected text is written out per language and not passed through tr(), so the rows prove
    // that the translation takes place. The last row shows that an argument with no translation is
    // displayed as it came.
    void channel_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rejected ug") << "ug"
                                     << "rejected"
                                     << "رەت قىلىنىدى";
        QTest::newRow("rejected zh") << "zh"
                                     << "rejected"
                                     << "扫描被拒绝";
        QTest::newRow("no key") << "ug"
                                << "not a key"
                                << "not a key";
    }
    void channel() {
        QFETCH(QString, lang);
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        LoginScreenController::androidBranches = true;
        kit::Translations::instance().setLocale(lang, QStringLiteral("CN"));
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        App::advance(LoginScreenController::kScanParamsDelayMs);
        QVERIFY(App::until([] { return App::names().last() != QLatin1String("waiting"); }));
        App::settle();
        // The parameters went out once, with refresh 0.
        const auto params = app->svc->requests("/app_tv_v1/wechat_scan_login/param_for_code");
        QCOMPARE(params.size(), size_t(1));
        QCOMPARE(params[0].queryValue("refresh"), std::optional<std::string>("0"));
        const QString channel = LoginScreenController::kLoginChannel;

        // Turns the callback style of the channel into a plain call that returns its result. It
        // waits in real time only, so a notice raised by the call is still up when the caller
        // looks at it.
        auto call = [&](const char* method, QVariant arg) {
            engine::MethodResult out;
            bool done = false;
            engine::simulateIncomingCall(channel, QString::fromLatin1(method), arg,
                                         [&](const engine::MethodResult& r) {
                                             out = r;
                                             done = true;
                                         });
            App::until([&] { return done; });
            return out;
        };
        auto r = call("showError", argument);
        QVERIFY(r.isSuccess());
        QCOMPARE(App::noticeText(), shown);
        // Lets this notice close before the next call. noticeText() reads the top of the stack, so
        // an old notice still standing could be mistaken for the new one.
        App::advance(3000);

        const QString image = LoginScreenController::placeholderImage();
        r = call("showImage", image);
        QVERIFY(r.isSuccess());
        QCOMPARE(controller()->qrImage(), image);

        // The method name is matched as text and must be spelt exactly so on both sides; any other
        // spelling would get the "not implemented" answer that "nonsense" gets below.
        r = call("snanning", {});
        QCOMPARE(App::noticeText(), kit::tr("سىكانىرلاندى"));
        App::advance(3000);

        r = call("regetParams", {});
        QVERIFY(r.isSuccess());
        QVERIFY(app->waitRequests("/app_tv_v1/wechat_scan_login/param_for_code", 2));
        // The request list was not cleared since the page opened, so index 0 is the opening
        // request with refresh 0 and index 1 is the one caused by "regetParams".
        QCOMPARE(app->svc->requests("/app_tv_v1/wechat_scan_login/param_for_code")[1].queryValue(
                     "refresh"),
                 std::optional<std::string>("1"));
        App::settle();
        QVERIFY(!App::names().contains(QStringLiteral("waiting")));

        r = call("nonsense", {});
        QVERIFY(r.isNotImplemented());
    }

    void noChannelOnDesktop() {
        QVERIFY(openLogin());
        engine::MethodResult out;
        bool done = false;
        engine::simulateIncomingCall(LoginScreenController::kLoginChannel,
                                     QStringLiteral("getCode"), wechatCode(),
                                     [&](const engine::MethodResult& r) {
                                         out = r;
                                         done = true;
                                     });
        // An answer arrives even though no handler is registered, so the calling side is not left
        // waiting; it is told that the method is not implemented.
        QVERIFY(App::until([&] { return done; }));
        QVERIFY(out.isNotImplemented());
        QVERIFY(app->svc->requests("/app_tv_v1/wechat_scan_login/param_for_code").empty());
        QVERIFY(app->svc->requests(kScanPath).empty());
    }

    // The rows follow the order of the checks: phone untouched, phone one digit short (10 of 11),
    // phone complete but code untouched, code too short. Each stops at the first check that fails,
    // so a phone error hides a code error.
    void fieldChecks_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("codeMessage");   // the get-code button's answer
        QTest::addColumn<QString>("loginMessage");  // the login button's answer
        const QString wrongPhone = QStringLiteral("تېلىفۇن نۇمۇرىڭىزدا خاتالىق بار");
        const QString shortPhone = QStringLiteral("تېلىفۇن نۇمۇرىڭىزنى تولۇق كىرگۈزۈڭ");
        QTest::newRow("hint") << ""
                              << "" << wrongPhone << wrongPhone;
        QTest::newRow("ten digits") << "1380013800"
                                    << "" << shortPhone << shortPhone;
        QTest::newRow("code hint") << "13800138000"
                                   << ""
                                   << ""
                                   << "تەستىق كودىدا خاتالىق بار";
        QTest::newRow("three digits") << "13800138000"
                                      << "246"
                                      << ""
                                      << "تەستىق كودىنى تولۇق كىرگۈزۈڭ";
    }
    void fieldChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, codeMessage);
        QFETCH(QString, loginMessage);
        LoginScreen* page = openLogin();
        QVERIFY(page);
        page->phoneButton()->press();
        auto c = controller();
        // An empty column leaves the field as the page set it up, which is the state of a form
        // nobody has typed in; setting an empty string would be a different case.
        if (!phone.isEmpty()) c->phone.set(phone);
        if (!code.isEmpty()) c->code.set(code);
        app->frame();
        // An empty message means that the phone number passes, and then pressing the get-code
        // button would really send a request and break the check at the end that none went out.
        if (!codeMessage.isEmpty()) {
            page->codeButton()->press();
            App::settle();
            QCOMPARE(App::noticeText(), kit::tr(codeMessage));
            App::advance(3000);
        }
        page->loginButton()->press();
        App::settle();
        QCOMPARE(App::noticeText(), kit::tr(loginMessage));
        QVERIFY(app->svc->requests(kGetCodePath).empty());
        QVERIFY(app->svc->requests(kSmsPath).empty());
    }

    void countdown() {
        LoginScreen* page = openLogin();
        QVERIFY(page);
        page->phoneButton()->press();
        auto c = controller();
        c->phone.set(QStringLiteral("13800138000"));
        page->codeButton()->press();
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }));
        QCOMPARE(App::noticeText(), kit::tr("ئۇچۇر يوللاش ئۇتۇقلۇق بولدى"));
        // The first second: label and button as before.
        QCOMPARE(c->codeButtonText(), kit::tr("تەستىق كودى"));
        QVERIFY(page->codeButton()->enabledState());
        // 999 ms and then 1 ms pin the first tick to exactly one second after the start: nothing
        // counts before it, and it shows 59 at once.
        App::advance(999);
        QVERIFY(!c->countdownRunning());
        App::advance(1);
        QVERIFY(c->countdownRunning());
        QCOMPARE(c->codeButtonText(), QStringLiteral("59 ") + kit::tr("سىكونىت"));
        app->frame();
        QVERIFY(!page->codeButton()->enabledState());
        // A second start restarts the one countdown instead of adding a second.
        page->state()->initTimer();
        App::advance(1000);
        // A restart followed by one tick gives 59. Had the old timer gone on beside the new one,
        // or the count not been set back, the value would be 58 or lower.
        QCOMPARE(c->countdown, 59);
        // 58 more ticks take 59 down to 1, the last number shown; the tick after that ends the
        // countdown and changes the label to the one for sending again.
        App::advance(58000);
        QCOMPARE(c->codeButtonText(), QStringLiteral("1 ") + kit::tr("سىكونىت"));
        App::advance(1000);
        QVERIFY(!c->countdownRunning());
        QCOMPARE(c->codeButtonText(), kit::tr("قايتا يوللاش"));
        app->frame();
        QVERIFY(page->codeButton()->enabledState());

        // Closing the page while it runs stops it.
        page->state()->initTimer();
        App::advance(1000);
        // A guarded pointer, because the timer may be deleted with the page; both a deleted timer
        // and a stopped one satisfy the check below, and only one that still runs fails it.
        QPointer<kit::Timer> timer = c->timer;
        QVERIFY(timer && timer->isActive());
        App::navigator().clearAndPush(QStringLiteral("/"));
        App::settle();
        QVERIFY(!timer || !timer->isActive());
    }

    // Enter on "get code" sends it; the counting button takes no focus, and the focus, lost
    // to nothing before, goes to the code field: there when the notice closes, and still there
    // once the countdown disables the button.
    void theCodeFieldTakesTheFocusAfterGetCode() {
        LoginScreen* page = openLogin();
        QVERIFY(page);
        page->phoneButton()->press();
        app->settle();
        auto c = controller();
        c->phone.set(QStringLiteral("13800138000"));
        page->codeButton()->focusNode()->requestFocus();
        app->settle();
        QVERIFY(page->codeButton()->isFocused());
        app->key(Qt::Key_Return);
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }));
        // By the time the notice closes itself the first tick has passed, so the button that had
        // the focus is already disabled. Handing the focus back to it would leave the remote or
        // keyboard with nothing to act on.
        App::advance(SuccessNoticeView::kBackAfterMs);
        app->frame();
        QCOMPARE(App::names().last(), QStringLiteral("/login"));
        QVERIFY(c->countdownRunning());
        QVERIFY(!page->codeButton()->enabledState());
        QCOMPARE(ui::FocusManager::instance().primaryFocus(), page->codeField()->focusNode());
        QVERIFY(c->codeFocused());
        // Enter there opens the code's keyboard.
        app->key(Qt::Key_Return);
        QVERIFY(App::top()->isDialog());
        app->key(Qt::Key_Escape);
    }

    void qrConnectAddress() {
        const QString origin = fixture::q(app->svc->origin());
        // A plain http address is accepted here only because it is on loopback, which lets a test
        // point the page at the local service; the next override shows that another http host is
        // ignored.
        qputenv("VELMOR_WECHAT_QRCONNECT", (origin + "/connect/qrconnect").toUtf8());
        QCOMPARE(LoginScreenState::qrConnectAddress(),
                 origin + "/connect/qrconnect?appid=" + kit::config::wechatAppId() +
                     "&response_type=code&scope=snsapi_login&state=" + kit::config::wechatState() +
                     "&redirect_uri=" + QString(origin).replace(":", "%3A").replace("/", "%2F") +
                     "%2Fapi.php%2Fapp_tv_v1%2FWechatWebLogin%2FloginWeb#wechat_redirect");
        // Not https and not loopback: WeChat's own page.
        qputenv("VELMOR_WECHAT_QRCONNECT", "http://example.com/connect/qrconnect");
        QVERIFY(LoginScreenState::qrConnectAddress().startsWith(
            "https://open.weixin.qq.com/connect/qrconnect?appid="));
        qunsetenv("VELMOR_WECHAT_QRCONNECT");
        QVERIFY(LoginScreenState::qrConnectAddress().startsWith(
            "https://open.weixin.qq.com/connect/qrconnect?appid="));
        QCOMPARE(kit::config::wechatState().size(), 28);

        // The page loads it 2 s after the browser is ready, and not before.
        App::navigator().push(QStringLiteral("/login"));
        // openLogin() is not used because it would already have moved the clock by the 2 s
        // measured here.
        app->frame();
        QVERIFY(FakePage::live());
        QVERIFY(FakePage::live()->loads.empty());
        App::advance(1999);
        QVERIFY(FakePage::live()->loads.empty());
        App::advance(1);
        QCOMPARE(FakePage::live()->loads.size(), size_t(1));
        QCOMPARE(FakePage::live()->loads[0].toString(QUrl::FullyEncoded),
                 LoginScreenState::qrConnectAddress());
        // The WeChat button loads a fresh one; the phone mode hides the view.
        auto* page = account::pageOf<LoginScreen>(App::top());
        page->weChatButton()->press();
        App::settle();
        // The clock was not advanced after the press, so a load asked for by the button goes out
        // at once, without the opening delay.
        QCOMPARE(FakePage::live()->loads.size(), size_t(2));
        page->phoneButton()->press();
        app->frame();
        QVERIFY(!page->browserBox()->isVisible());
        QVERIFY(page->phoneField()->isVisible());
    }

    // A controller that goes while its page loads ends the wait as a failure, on a later turn, so
    // whoever awaits the load runs to its end; the page's late report then reaches nobody.
    void aLoadEndsWithItsController() {
        FakePage::holdLoads() = true;
        auto controller = std::make_unique<browser::BrowserController>();
        QVERIFY(QCoro::waitFor(controller->initialize()));
        // Shared with the task: a wait that ended too late must not write into a finished test.
        const auto loaded = std::make_shared<std::optional<bool>>();
        auto load = [](browser::BrowserController* c,
                       std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await c->loadUrl(QUrl(QStringLiteral("http://127.0.0.1:9/qr")));
        };
        kit::spawn(load(controller.get(), loaded), QStringLiteral("load"));
        // The spawned task has already run up to the held load, so the switch can go back now,
        // before the checks below could end the test and leave it on for later ones.
        FakePage::holdLoads() = false;
        QVERIFY(FakePage::live() && FakePage::live()->held);
        const std::function<void(bool)> late = FakePage::live()->held;
        controller.reset();
        // Nothing is written yet right after the controller is destroyed: the waiting task must
        // not resume inside the destructor. QTRY_VERIFY then turns the event loop until the
        // failure is delivered.
        QVERIFY(!*loaded);
        QTRY_VERIFY(loaded->has_value());
        QCOMPARE(**loaded, false);
        // The page reports success after all; the result must stay false, since the wait it
        // belonged to is over.
        late(true);
        App::settle();
        QCOMPARE(**loaded, false);
    }

    void browserMissing() {
        app->browserAvailable = false;
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        // Well past the 2 s at which the page would have loaded, so the spinner seen below is a
        // lasting state, and the phone form has to remain usable beside it.
        App::advance(5000);
        auto* page = account::pageOf<LoginScreen>(App::top());
        QVERIFY(page);
        QVERIFY(page->showsSpinner());
        page->phoneButton()->press();
        app->frame();
        QVERIFY(page->loginButton()->isVisible());
    }

    // Every log category on, and standard output caught: a whole web login and an SMS login
    // print neither the token nor the WeChat code nor the SMS code.
    void nothingSecretLogged() {
        QStringList messages;
        captured = &messages;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        QTemporaryFile out;
        QVERIFY(out.open());
        // Flushed before the swap so that text buffered earlier goes to the real output, and again
        // before the swap back so that text printed during the logins reaches the file.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(out.handle(), STDOUT_FILENO);
        // The replies echo the code they were sent, as a service's message may.
        for (const auto& [path, code] : {std::pair{kWebPath, app->svc->wechatCode()},
                                         std::pair{kSmsPath, app->svc->smsCode()}})
            app->svc->setReply(path, R"({"code":1,"msg":"code )" + code +
                                         R"( accepted","data":{"auth":")" + app->svc->validToken() +
                                         R"(","uid":7,"nickname":"n"}})");

        LoginScreen* page = openLogin();
        // No QVERIFY between the redirection and its undoing: it would return from the test with
        // standard output and the message handler still replaced. The page is checked once
        // everything is restored.
        if (page) {
            FakePage::live()->navigate(redirectWith(wechatCode(), kit::config::wechatState()));
            App::until([] { return App::names().last() == QLatin1String("success"); });
            // Lets the first login page close itself at 3 s, so that openLogin() brings up a new
            // one for the SMS login.
            App::advance(5000);
            page = openLogin();
            if (page) start(QStringLiteral("sms"), page);
            App::until([] { return App::names().last() == QLatin1String("success"); });
            App::advance(5000);
        }

        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        captured = nullptr;
        QVERIFY(page);
        // The writes through the duplicated descriptor moved the file position they share, so
        // reading has to start again from the front.
        out.seek(0);
        const QString all = QString::fromUtf8(out.readAll()) + messages.join(QLatin1Char('\n'));
        // Keeps the test from passing on silence: the replies' message must have been logged, or
        // the absence of secrets would prove nothing.
        QVERIFY(all.contains(QStringLiteral("code ")));
        QVERIFY(!all.isEmpty());
        // The SMS code is left out of this search, as a bare run of digits could match unrelated
        // numbers; the checks below look for it in the places where it would appear.
        for (const std::string& secret : {app->svc->validToken(), app->svc->wechatCode()})
            QVERIFY2(!all.contains(fixture::q(secret)), secret.c_str());
        QVERIFY(!all.contains(QStringLiteral("code=")));
        QVERIFY(!all.contains(QStringLiteral("\"code\":\"") + fixture::q(app->svc->smsCode())));
        QVERIFY(all.contains(QStringLiteral("code *** accepted")));
        QVERIFY(
            !all.contains(QStringLiteral("code %1 accepted").arg(fixture::q(app->svc->smsCode()))));
    }

    void redirects_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("logsIn");
        const QString state = kit::config::wechatState();
        const QUrl good = redirectWith(QStringLiteral("abc"), state);
        QUrl otherPort = good;
        otherPort.setPort(good.port() + 1);
        QUrl suffixed = good;
        suffixed.setPath(good.path() + "X");
        QUrl encoded = good;
        // "%57" is the escape for "W", so this is the same path written differently and must still
        // log in. Tolerant mode keeps the escape; the default mode would take the "%" literally
        // and encode it again.
        encoded.setPath(good.path().replace("loginWeb", "login%57eb"), QUrl::TolerantMode);
        QTest::newRow("good") << good.toString() << true;
        QTest::newRow("encoded path") << encoded.toString(QUrl::FullyEncoded) << true;
        // The expected path and a valid code and state all occur in this address, but on another
        // host. Searching the text for the marker would accept it; only comparing the parts of the
        // parsed address turns it down.
        QTest::newRow("marker in another host's query")
            << "https://evil.example/?u=" + QUrl::toPercentEncoding(good.toString()) +
                   "&code=abc&state=" + state + "&x=app_tv_v1/WechatWebLogin/loginWeb"
            << false;
        QTest::newRow("other port") << otherPort.toString() << false;
        QTest::newRow("loginWebX") << suffixed.toString() << false;
        QTest::newRow("no code") << redirectWith(QString(), state).toString() << false;
        QTest::newRow("empty code") << redirectWith(QStringLiteral(""), state).toString() << false;
        QTest::newRow("wrong state")
            << redirectWith(QStringLiteral("abc"), state + "x").toString() << false;
        QTest::newRow("no state") << redirectWith(QStringLiteral("abc"), QString()).toString()
                                  << false;
    }
    void redirects() {
        QFETCH(QString, address);
        QFETCH(bool, logsIn);
        QCOMPARE(LoginScreenState::loginCodeOf(QUrl(address)).has_value(), logsIn);
        if (logsIn) QCOMPARE(*LoginScreenState::loginCodeOf(QUrl(address)), QStringLiteral("abc"));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(LoginTest)
#include "test_login.moc"
