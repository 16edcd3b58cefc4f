/*
 * Holds the account state that the user centre shows and runs the actions that change it. onInit
 * starts the version and cache-size tasks and subscribes to login events; onReady and each "login"
 * event start a user-information request. Its reply fills the Rx fields or, on code 2, wipes the
 * stored login keys and announces a logout. The viewer's own logout ends in the same two steps
 * after a delay, and it invalidates requests_ first so that a late reply cannot undo it.
 */
#include "screens/user/user_center_screen_controller.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "models/app_update_entity.h"
#include "providers/recommand_provider.h"
#include "providers/user_provider.h"
#include "tools/cache_util.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/update_dialogs.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/global_storage.h"

#include "kit/config.h"
#include "kit/frame_scheduler.h"
#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "services/app_info.h"
#include "services/settings_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcUserCenter, "velmor.user_center", QtWarningMsg)

namespace {

// A member of the reply's `data` that is not a text reads as empty.
QString dataText(const kit::json::Json& body, const char* key) {
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return {};
    const auto it = data->find(key);
    // A number is not a text either: {"vip_status": 1} reads as empty, and getUserInfo compares
    // with the text "1".
    if (it == data->end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// The login keys of a logged-out viewer.
void clearLoginKeys(bool alsoUuid) {
    // alsoUuid is true when the service answered code 2 and false on the viewer's own logout,
    // which leaves the uuid key in the store.
    auto& store = services::SettingsStore::instance();
    store.setValue(QLatin1String(SettingsKeys::auth), QString());
    store.setValue(QLatin1String(SettingsKeys::isLogin), false);
    store.setValue(QLatin1String(SettingsKeys::nickName), QString());
    if (alsoUuid) store.setValue(QLatin1String(SettingsKeys::uuid), QString());
}

// This controller hears the event too, but its handler acts on "login" only, so a logout starts no
// new request.
void fireLogout() {
    EventBusUtils::_getInstance().bus.fire(LoginEvent{QStringLiteral("logout")});
}

// The context of the work that outlives the page: the application itself.
QObject* appContext() {
    return QCoreApplication::instance();
}

}  // namespace

UserCenterScreenController::UserCenterScreenController()
    : userProvider(kit::find<UserProvider>()) {}

UserCenterScreenController::~UserCenterScreenController() {
    // The event handler captures a bare `this`, so the subscription has to end here even if
    // onClose never ran.
    loginSubscription.cancel();
}

void UserCenterScreenController::onInit() {
    // The focus look is always drawn from the focus state, which is the traditional highlight
    // everywhere already: nothing to switch.
    kit::spawn(getCacheSize(), QStringLiteral("getCacheSize"));
    loginSubscription =
        EventBusUtils::_getInstance().bus.on<LoginEvent>(this, [this](const LoginEvent& e) {
            if (e.action == QLatin1String("login"))
                kit::spawn(getUserInfo(), QStringLiteral("getUserInfo"));
        });
    kit::spawn(initVersion(), QStringLiteral("initVersion"));
}

void UserCenterScreenController::onReady() {
    kit::spawn(getUserInfo(), QStringLiteral("getUserInfo"));
}

void UserCenterScreenController::onClose() {
    loginSubscription.cancel();
}

// Creates the node on the first request for a key and returns that same node afterwards. This lets
// getUserInfo focus a button by its key alone, and a rebuilt view gets back the node it had.
MyFocusNode* UserCenterScreenController::getButton4Focus(const QString& key) {
    if (MyFocusNode* node = focusNodes.value(key)) return node;
    auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
    node->setDebugLabel(key);
    focusNodes.insert(key, node);
    return node;
}

QCoro::Task<> UserCenterScreenController::getUserInfo() {
    QPointer<UserCenterScreenController> self(this);  // for the focus callbacks below
    // After the await this pointer is used in the post-frame callbacks, which may run when the
    // controller is already gone.
    const kit::Latest::Ticket ticket = requests_.next();
    // The lambda takes this local by reference; it lives in the coroutine's frame and keeps the
    // provider alive while the request is pending.
    auto provider = userProvider;
    const auto answer =
        co_await kit::guarded(this, requests_, ticket, [&] { return provider->getInfo(); });
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;

    // A failed request logs out the page's look only: the stored keys stay and no logout event is
    // fired.
    if (!reply.isOk()) {
        ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
        self->loggedIn.set(false);
        co_return;
    }
    const kit::json::Json* body = reply.map();
    if (!body) co_return;
    // Code 2 ends the login everywhere: the keys go first, uuid included, then the event tells the
    // other listeners.
    if (reply.hasCode(2)) {
        self->loggedIn.set(false);
        clearLoginKeys(true);
        fireLogout();
        // The focus moves after the frame, so views that follow loggedIn can be brought up to date
        // before the login button is asked to take it.
        kit::FrameScheduler::instance().addPostFrameCallback(
            [self] {
                if (self) self->getButton4Focus(QStringLiteral("login"))->requestFocus();
            },
            self);
        co_return;
    }
    // With any code other than 1 or 2 the fields keep their earlier values.
    if (reply.hasCode(1)) {
        self->loggedIn.set(true);
        self->vipMember.set(dataText(*body, "vip_status") == QLatin1String("1"));
        self->userId.set(dataText(*body, "uid"));
        self->nickname.set(dataText(*body, "nickname"));
        self->avatar.set(dataText(*body, "thumb"));
        self->vipEndTime.set(dataText(*body, "vip_end_time"));
        kit::FrameScheduler::instance().addPostFrameCallback(
            [self] {
                if (self) self->getButton4Focus(QStringLiteral("vip"))->requestFocus();
            },
            self);
    }
}

QCoro::Task<> UserCenterScreenController::initVersion() {
    // Nothing is awaited here; the co_return makes this a coroutine, so onInit can spawn it like
    // the other tasks.
    version.set(services::app_info::version());
    co_return;
}

QCoro::Task<> UserCenterScreenController::getCacheSize() {
    // With the flag off the cache is never measured and cacheSize is left as it is.
    if (!androidBranches) co_return;
    const auto size = co_await kit::guarded(this, CacheUtil::total());
    if (size) cacheSize.set(*size);
}

QCoro::Task<> UserCenterScreenController::updateApp() {
    const QPointer<kit::Route> waiting = ShowWaitingDialog();
    std::shared_ptr<RecommandProvider> provider;
    try {
        provider = kit::find<RecommandProvider>();
    } catch (const std::exception&) {
        // Every way out after ShowWaitingDialog has to close the notice, this early one included.
        CloseWaitingDialog(waiting);
        co_return;
    }
    const auto answer =
        co_await kit::guarded(this, [&] { return provider->updateMacWindowsApp(); });
    // Closed before the answer is looked at, so the notice goes away even when there is no answer
    // to use.
    CloseWaitingDialog(waiting);
    // The viewer left the user centre meanwhile: its answer would land on another page.
    if (!answer) co_return;
    const kit::json::Json* body = answer->map();
    if (!body) co_return;
    auto parsed = kit::json::tryParse<AppUpdateEntity>(*body);
    if (!parsed) co_return;
    // The desktops take entry 0, as the home page's own check does.
    if (parsed->data.empty() || !parsed->data.front().vCode) co_return;
    bool due = false;
    try {
        // vCode is optional and was checked above, which makes the dereference valid. A version
        // that cannot be compared throws, and the check then ends without a message.
        due = needUpdate(services::app_info::version(), *parsed->data.front().vCode);
    } catch (const VersionError&) {
        co_return;
    }
    if (due)
        showUpdateDialogWindows(*parsed);
    else
        ShowSuccessDialog(kit::tr("ئىشلىتىۋاتقىنىڭىز ئەڭ يېڭى نەشىرىكەن!"));
}

QCoro::Task<> UserCenterScreenController::clearCache() {
    QPointer<UserCenterScreenController> self(this);
    const QPointer<kit::Route> waiting = ShowWaitingDialog();
    try {
        co_await CacheUtil::clear();
    } catch (const CacheUtil::Failure&) {
        // The notice stays until the viewer closes it; nothing is reported as done.
        co_return;
    }
    // The controller may have gone during the await, so from here on only `self`, `waiting` and
    // static members are used. The notice closes after 2000 ms and the size changes 300 ms later,
    // at about 2300 ms; "0 KB" is written directly, not measured again.
    kit::singleShot(kCacheCloseDelayMs, appContext(), [self, waiting] {
        CloseWaitingDialog(waiting);
        ShowSuccessDialog(kit::tr("غەملىك تازىلاش ئۇتۇقلۇق بولدى"));
        kit::singleShot(kCacheSizeDelayMs, appContext(), [self] {
            if (self && !self->isClosed()) self->cacheSize.set(QStringLiteral("0 KB"));
        });
    });
}

void UserCenterScreenController::goToHelp() {
    kit::Navigator::instance().push(QStringLiteral("/user-help"));
}

void UserCenterScreenController::logout() {
    const QPointer<kit::Route> waiting = ShowWaitingDialog();
    // Its reply is never read; only that it is sent.
    kit::spawn(userProvider->userLogout(), QStringLiteral("userLogout"));
    QPointer<UserCenterScreenController> self(this);
    // The local logout follows after the delay whether or not the request succeeded; the stored
    // login keys are still in place when the request is started.
    kit::singleShot(kLogoutDelayMs, appContext(), [self, waiting] { finishLogout(self, waiting); });
}

void UserCenterScreenController::finishLogout(QPointer<UserCenterScreenController> self,
                                              QPointer<kit::Route> waiting) {
    // The controller can be closed but not yet destroyed, so both are checked. The steps below
    // this block run in either case, because the stored login must end even if the page has been
    // left.
    if (self && !self->isClosed()) {
        // A user-information reply still on its way belongs to the login that just ended.
        self->requests_.invalidate();
        self->vipMember.set(false);
        self->loggedIn.set(false);
        self->avatar.set(QString());
    }
    // Cleared before the event is fired, so a listener that reads the store already finds the
    // logged-out state.
    clearLoginKeys(false);
    fireLogout();
    CloseWaitingDialog(waiting);
}
