/*
 * Holds what the login page shows and collects, and completes a login whichever way its code
 * arrived. The browser redirect, the native scan and the SMS form all end in complete(), which
 * runs one login at a time, checks the reply, stores the account, announces it and closes the
 * page. With androidBranches set, a method channel joins in: getScanLoginParams passes the
 * server's parameters to the native side, which calls back with a picture, a code or an error.
 */
#include "screens/login/login_screen_controller.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "providers/user_provider.h"
#include "screens/user/user_center_screen_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/global_storage.h"

#include "kit/config.h"
#include "kit/console.h"
#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "services/settings_store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "velmor.login", QtWarningMsg)

namespace {

using kit::print;

using engine::MethodCall;
using engine::MethodResult;

// The reply's `data` member as a value the settings store keeps: a text, a number or a boolean
// as it came; anything else has no value.
QVariant storedValue(const kit::json::Json* body, const char* key) {
    // A missing body, missing data, data that is no object and a missing key all end the same way,
    // in an invalid QVariant, which callers test with isValid().
    if (!body) return {};
    const auto data = body->find("data");
    if (data == body->end() || !data->is_object()) return {};
    const auto it = data->find(key);
    if (it == data->end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Integers are tested before floats so that an id keeps all its digits: 42 is stored as a
    // qint64, while "42" stays a text.
    if (it->is_number_integer()) return QVariant::fromValue<qint64>(it->get<qint64>());
    if (it->is_number_float()) return it->get<double>();
    if (it->is_boolean()) return it->get<bool>();
    return {};
}

// Numbers are not turned into text: an auth of 5 gives an empty string, which complete() treats as
// a failed login.
QString bodyText(const kit::json::Json* body, const char* key) {
    const QVariant v = storedValue(body, key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

// A white 9 by 9 PNG in base64, the same form showImage delivers, so the page can decode qrImage
// before a real code has arrived.
QString LoginScreenController::placeholderImage() {
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// The fields start out holding their hints, and the page takes a value equal to the hint as
// nothing typed. Members are initialised in the order the class declares them, so each hint must
// be declared before the field that copies it.
LoginScreenController::LoginScreenController()
    : userProvider(kit::find<UserProvider>()),
      codeButtonText(kit::tr("تەستىق كودى")),
      phoneHint(kit::tr("يانفۇن نۇمۇرىڭىزنى كىرگۈزۈڭ")),
      phone(phoneHint),
      codeHint(kit::tr("تەستىق كودىنى كىرگۈزۈڭ")),
      code(codeHint),
      qrImage(placeholderImage()) {}

LoginScreenController::~LoginScreenController() {
    delete timer.data();
}

// The handler is installed before the parameters are requested, so the native side finds a
// receiver when it calls back.
void LoginScreenController::onInit() {
    if (!androidBranches) return;
    QPointer<LoginScreenController> self(this);
    engine::MethodChannel(kLoginChannel).setMethodCallHandler([self](MethodCall call) {
        if (!self || self->isClosed()) {
            // The lambda captures nothing on purpose: it is gone once the call returns, and a
            // coroutine reading its captures later would read freed memory.
            return
                []() -> QCoro::Task<MethodResult> { co_return MethodResult::notImplemented(); }();
        }
        return self->_platformCallHandler(std::move(call));
    });
    kit::singleShot(kScanParamsDelayMs, this, [this] {
        kit::spawn(getScanLoginParams(), QStringLiteral("getScanLoginParams"));
    });
}

// Stops the countdown and removes the channel handler, so neither reaches a closed controller.
void LoginScreenController::onClose() {
    if (timer) timer->stop();
    if (androidBranches) engine::MethodChannel(kLoginChannel).setMethodCallHandler({});
}

// The first change comes with the first tick, a second after the start. Counting from 3, the
// button shows 2, then 1, and the third tick stops the timer and offers sending again.
void LoginScreenController::startCountdown() {
    // One countdown only: a second start in the first second must not add a second timer.
    delete timer.data();
    countdown = kCountdownSeconds;
    timer = new kit::Timer(this);
    timer->setInterval(1000);
    connect(timer, &kit::Timer::timeout, this, [this] {
        countdown -= 1;
        if (countdown > 0) {
            countdownRunning.set(true);
            codeButtonText.set(QString::number(countdown) + QLatin1Char(' ') + kit::tr("سىكونىت"));
        } else {
            timer->stop();
            countdownRunning.set(false);
            codeButtonText.set(kit::tr("قايتا يوللاش"));
        }
    });
    timer->start();
}

QCoro::Task<> LoginScreenController::loginWebByCode(QString code) {
    return complete(Path::Web, std::move(code), {});
}

QCoro::Task<> LoginScreenController::loginByCode(QString code) {
    return complete(Path::Scan, std::move(code), {});
}

// The phone goes first and the code second; complete() relies on this order when it picks the
// value to mask in the log.
QCoro::Task<> LoginScreenController::loginBySms(QString phone, QString code) {
    return complete(Path::Sms, std::move(phone), std::move(code));
}

// Sends the request for the given path, then stores the account and leaves the page. Locals and
// parameters live in the coroutine frame, so the lambdas may capture them by reference across the
// await, while members are reached through self afterwards.
QCoro::Task<> LoginScreenController::complete(Path path, QString first, QString second) {
    if (completing_ || isClosed()) co_return;
    if (path != Path::Sms) {
        // A WeChat code is good for one login: a second report of it is not sent again.
        if (first.isEmpty() || usedCodes_.contains(first)) co_return;
        // Recorded before the request goes out, so a code whose login failed is not sent again
        // either.
        usedCodes_.insert(first);
    }
    // Set before the first await, so a second call arriving during the request finds it and
    // returns.
    completing_ = true;
    // The typed SMS code, or the WeChat code, is a credential: whatever echoes it while the login
    // runs is masked in the developer log and the prints.
    const kit::config::ScopedLogSecret loginCode(QStringLiteral("login code"),
                                                 path == Path::Sms ? second : first);
    QPointer<LoginScreenController> self(this);
    auto provider = userProvider;

    const QPointer<kit::Route> waiting = ShowWaitingDialog();
    kit::HttpReply reply;
    // Its page closing takes the request off the wire: no login completes behind the viewer.
    switch (path) {
        case Path::Web:
            reply =
                co_await kit::ownedBy(this, [&] { return provider->postLoginWebForScan(first); });
            break;
        case Path::Scan:
            reply = co_await kit::ownedBy(this, [&] { return provider->postLoginForScan(first); });
            break;
        case Path::Sms:
            reply = co_await kit::ownedBy(this, [&] { return provider->postLogin(first, second); });
            break;
    }
    // Closed before the check on self, so the dialog disappears even if the controller went away
    // during the request.
    CloseWaitingDialog(waiting);
    if (reply.bodyText)
        qCDebug(lcLogin).noquote() << QString::fromUtf8(kit::config::redactedBody(reply));
    // The page that asked is gone: its login is not completed behind the viewer's back.
    if (!self || self->isClosed()) co_return;

    const kit::json::Json* body = reply.map();
    const QString auth = bodyText(body, "auth");
    // A reply without a text auth counts as failed even with code 1, since nothing could be stored
    // to log in with. Clearing the flag lets the viewer try again.
    if (!reply.isOk() || !reply.hasCode(1) || auth.isEmpty()) {
        self->completing_ = false;
        ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
        co_return;
    }

    auto& store = services::SettingsStore::instance();
    const QVariant uid = storedValue(body, "uid");
    const QString nickname = bodyText(body, "nickname");
    store.setValue(QLatin1String(SettingsKeys::auth), auth);
    if (uid.isValid())
        store.setValue(QLatin1String(SettingsKeys::uid), uid);
    else
        store.remove(QLatin1String(SettingsKeys::uid));
    // The two branches differ in the order of notice and event. In both, the auth, uid, name and
    // login flag are stored before the event fires, so a listener reading the store finds the new
    // account.
    if (path == Path::Sms) {
        store.setValue(QLatin1String(SettingsKeys::nickName), nickname);
        store.setValue(QLatin1String(SettingsKeys::isLogin), true);
        EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("login")});
        ShowSuccessDialog(kit::tr("كىرىش ئۇتۇقلۇق بولدى"));
    } else {
        store.setValue(QLatin1String(SettingsKeys::isLogin), true);
        store.setValue(QLatin1String(SettingsKeys::nickName), nickname);
        ShowSuccessDialog(kit::tr("كىرىش ئۇتۇقلۇق بولدى"));
        EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("login")});
    }

    if (kit::isRegistered<UserCenterScreenController>()) {
        try {
            auto center = kit::find<UserCenterScreenController>();
            // Spawned, not awaited: the page closes on time however long the user data take.
            kit::spawn(center->getUserInfo(), QStringLiteral("getUserInfo"));
        } catch (const std::exception&) {
            // The user centre is not open: nothing to refresh.
        }
    }

    // The page leaves with its notice's time, unless the viewer has left it already.
    leavePageAfter(QStringLiteral("/login"), SuccessNoticeView::kBackAfterMs);
    // The native scan closes its notice as soon as the timer runs; the others after 1 s. The
    // back is tied to this controller: a page the viewer already left closes nothing more.
    const qint64 delay = path == Path::Scan ? 0 : 1000;
    // completing_ stays set until this runs, so no second login starts while the notice is
    // showing. self is tested after back(1), so the flag is touched only if the controller still
    // stands.
    kit::singleShot(delay, self.data(), [self] {
        kit::Navigator::instance().back(1);
        if (self) self->completing_ = false;
    });
}

// Fetches the scan parameters and hands them to the native side. With refresh 0 a waiting dialog
// is shown; any other value works silently, as when the native side asks for new parameters.
QCoro::Task<> LoginScreenController::getScanLoginParams(qint64 refresh) {
    if (!androidBranches) co_return;
    QPointer<LoginScreenController> self(this);
    auto provider = userProvider;
    QPointer<kit::Route> waiting;
    if (refresh == 0) waiting = ShowWaitingDialog();
    const kit::HttpReply reply =
        co_await kit::ownedBy(this, [&] { return provider->getParamsForLogin(refresh); });
    if (reply.bodyText)
        qCDebug(lcLogin).noquote()
            << QString::fromUtf8(kit::config::redactedBody(reply.bodyBytes()));
    if (refresh == 0) CloseWaitingDialog(waiting);
    if (!self || self->isClosed()) co_return;
    const kit::json::Json* body = reply.map();
    if (!reply.isOk() || !reply.hasCode(1) || !body || !body->contains("data")) {
        ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
        co_return;
    }
    const kit::json::Json& data = body->at("data");
    // The parameters are signed values: printed by their keys only.
    QStringList keys;
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
    print(QStringLiteral("scan params: ") + keys.join(QLatin1Char(',')));
    // The data are carried from one JSON library to the other as text. The array around them lets
    // a value that is no object through as well: "abc" becomes ["abc"], and first() takes it out
    // again.
    const QVariant argument =
        QJsonDocument::fromJson(QByteArray::fromStdString(kit::json::Json::array({data}).dump()))
            .array()
            .first()
            .toVariant();
    const MethodResult answer =
        co_await engine::MethodChannel(kLoginChannel)
            .invokeMethod(QStringLiteral("getLocalAuthCodeByParam"), argument);
    print(QStringLiteral("getLocalAuthCodeByParam: ") +
          (answer.isSuccess() ? answer.value.toString() : QStringLiteral("<no answer>")));
}

// Answers calls from the native side. A known method returns the greeting, an unknown one
// notImplemented.
QCoro::Task<MethodResult> LoginScreenController::_platformCallHandler(MethodCall call) {
    const QString greeting = QString::fromLatin1(kGreeting);
    const QString& method = call.method;
    if (method == QLatin1String("showImage")) {
        const QString image = call.arguments.toString();
        // The page is subscribed to qrImage, so setting it redraws the code; the log gets only the
        // length of the text.
        qrImage.set(image);
        print(QStringLiteral("showImage: ") + QString::number(image.size()));
    } else if (method == QLatin1String("getCode")) {
        print(QStringLiteral("code "));
        // Spawned so that the native side has its answer at once instead of waiting for the whole
        // login.
        kit::spawn(loginByCode(call.arguments.toString()), QStringLiteral("loginByCode"));
    } else if (method == QLatin1String("snanning")) {
        ShowSuccessDialog(kit::tr("سىكانىرلاندى"));
    } else if (method == QLatin1String("showError")) {
        ShowErrorDialog(kit::tr(call.arguments.toString()));
    } else if (method == QLatin1String("regetParams")) {
        // The 1 keeps the refresh silent: no waiting dialog covers the page while the code is
        // renewed.
        kit::spawn(getScanLoginParams(1), QStringLiteral("getScanLoginParams"));
    } else {
        print(QStringLiteral("Unknowm method ") + method);
        co_return MethodResult::notImplemented();
    }
    co_return MethodResult::success(greeting);
}
