/*
 * Loads the VIP plans, orders the plan the viewer points at and asks on a timer whether that order
 * has been paid. onInit starts the timer and onReady requests the plans, after which the first
 * plan is ordered without waiting for the viewer. Focus and activation both lead to
 * updateSelected, where a ticket from orders_ decides whether a reply still counts. payQrCode
 * joins the two halves: updateSelected fills it, and poll reads its order number.
 */
#include "screens/user/vip_buy_screen_controller.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "providers/vip_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"

#include "kit/config.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"

#include <QLoggingCategory>
#include <QPointer>

// The warning threshold keeps the debug lines of logBody out of the log until a logging rule
// enables them for this category.
Q_LOGGING_CATEGORY(lcVip, "velmor.app.vip", QtWarningMsg)

namespace {

const QString kError = QStringLiteral("خاتالىق كۆرۈلدى");

void logBody(const kit::HttpReply& reply) {
    if (reply.bodyText)
        qCDebug(lcVip).noquote() << QString::fromUtf8(kit::config::redactedBody(reply));
}

// The state before the first reply. list1 gets no plans here, so planFocusChanged and
// planActivated turn down every index until getVipInfo has delivered.
VipListEntity emptyPlans() {
    VipListEntity e;
    e.code = 200;
    e.msg = QString();
    e.data.info.uid = QStringLiteral("0");
    e.data.info.vipStatus = QStringLiteral("0");
    e.data.info.nickname = QString();
    e.data.info.thumb = QString();
    e.data.info.vipEndTime = QString();
    return e;
}

PayQRCode emptyOrder() {
    PayQRCode q;
    q.code = 200;
    q.msg = QString();
    q.data.codeUrl = QString();
    q.data.outTradeNo = QString();
    return q;
}

VipPlanItem emptyPlan() {
    VipPlanItem p;
    p.id = 0;
    p.title = p.infos = p.infosMin = p.infosMax = p.orgPrice = p.price = QString();
    p.check = 0;
    return p;
}

}  // namespace

VipBuyScreenController::VipBuyScreenController() : vipProvider(kit::find<VipProvider>()) {
    data.set(emptyPlans());
    payQrCode.set(emptyOrder());
    selectedPlan.set(emptyPlan());
}

VipBuyScreenController::~VipBuyScreenController() = default;

void VipBuyScreenController::onInit() {
    _timer = new kit::Timer(this);
    _timer->setInterval(kPollMs);
    connect(_timer, &kit::Timer::timeout, this,
            [this] { kit::spawn(poll(), QStringLiteral("VipBuyScreenController.poll")); });
    _timer->start();
}

void VipBuyScreenController::onReady() {
    kit::spawn(getVipInfo(), QStringLiteral("VipBuyScreenController.getVipInfo"));
}

// Stopping the timer does not recall a query already sent; poll drops that reply through its
// isClosed check.
void VipBuyScreenController::onClose() {
    if (_timer) _timer->stop();
}

bool VipBuyScreenController::pollActive() const {
    return _timer && _timer->isActive();
}

// With order 1 shown, a move to another plan issues ticket 2: ticket 1 is no longer current and
// the result is empty until reply 2 is stored. payQrCode itself keeps order 1 meanwhile.
QString VipBuyScreenController::shownCodeUrl() const {
    if (!shownOrder_ || !orders_.isCurrent(*shownOrder_)) return {};
    return payQrCode().data.codeUrl.value_or(QString());
}

QCoro::Task<> VipBuyScreenController::poll() {
    // A slow service must not pile up queries: a tick while one is out sends nothing.
    if (pollInFlight_ || paid_ || isClosed()) co_return;
    // The controller may be destroyed while the query is out, so self is tested before any member
    // is touched again.
    QPointer<VipBuyScreenController> self(this);
    pollInFlight_ = true;
    std::shared_ptr<VipProvider> provider = vipProvider;
    const QString number = payQrCode().data.outTradeNo.value_or(QString());
    const kit::HttpReply reply =
        co_await kit::ownedBy(this, [&] { return provider->getOrderQuery(number); });
    if (!self) co_return;
    // Cleared ahead of the other exits: if one of them left it set, every later tick would return
    // at the top.
    pollInFlight_ = false;
    logBody(reply);
    if (paid_ || isClosed() || !reply.hasCode(1)) co_return;
    paid_ = true;
    _timer->stop();
    ShowSuccessDialog(kit::tr("پۇل تۆلەش ئۇتۇقلۇق بولدى"));
    kit::Navigator::instance().back();
    // The page leaves with the notice's time; the event outlives it on the bus's clock.
    leavePageAfter(QStringLiteral("/vip-center"), SuccessNoticeView::kBackAfterMs);
    EventBus* bus = &EventBusUtils::_getInstance().bus;
    kit::singleShot(kLoginEventMs, bus, [bus] { bus->fire(LoginEvent{QStringLiteral("login")}); });
}

QCoro::Task<> VipBuyScreenController::getVipInfo() {
    QPointer<VipBuyScreenController> self(this);
    std::shared_ptr<VipProvider> provider = vipProvider;
    const auto answer = co_await kit::guarded(this, [&] { return provider->getVipInfo(); });
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    logBody(reply);
    if (!reply.isOk()) {
        ShowErrorDialog(kError);
        co_return;
    }
    // Code 2 asks for a login: success repeats this whole load, refusal leaves the page. The retry
    // holds a QPointer because the dialog may outlast the controller.
    if (reply.hasCode(2)) {
        ShowLoginDialog(
            [self] {
                if (self && !self->isClosed())
                    kit::spawn(self->getVipInfo(),
                               QStringLiteral("VipBuyScreenController.getVipInfo"));
            },
            [] { kit::Navigator::instance().back(); });
        co_return;
    }
    if (!reply.hasCode(1) || !reply.map()) co_return;
    VipListEntity entity;
    try {
        entity = VipListEntity::fromJson(*reply.map());
    } catch (const std::exception&) {
        co_return;
    }
    data.set(std::move(entity));
    if (data().data.list1.empty()) {
        data.refresh();
        co_return;
    }
    data.update([](VipListEntity& e) { e.data.list1.front().selected = true; });
    co_await updateSelected(0);
}

QCoro::Task<> VipBuyScreenController::updateSelected(int index) {
    const auto& plans = data().data.list1;
    if (index < 0 || index >= int(plans.size())) co_return;
    // A copy, because data may be replaced while the request is out, and the reference into list1
    // would then dangle.
    const VipPlanItem plan = plans[size_t(index)];
    selectedPlan.set(plan);
    const kit::Latest::Ticket order = orders_.next();
    // The older order's code no longer belongs under the newly shown plan.
    payQrCode.refresh();
    std::shared_ptr<VipProvider> provider = vipProvider;
    // A reply to an order that a newer one has replaced is history.
    const auto answer = co_await kit::guarded(this, orders_, order, [&] {
        return provider->getQRCode(plan.id.value_or(0), plan.price.value_or(QString()));
    });
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    logBody(reply);
    if (!reply.isOk()) {
        ShowErrorDialog(kError);
        co_return;
    }
    if (reply.hasCode(2)) {
        QPointer<VipBuyScreenController> self(this);
        ShowLoginDialog(
            [self, index] {
                if (self && !self->isClosed())
                    kit::spawn(self->updateSelected(index),
                               QStringLiteral("VipBuyScreenController.updateSelected"));
            },
            [] {
                kit::singleShot(kNoLoginBackMs, &kit::Navigator::instance(),
                                [] { kit::Navigator::instance().back(); });
            });
        co_return;
    }
    if (!reply.hasCode(1) || !reply.map()) co_return;
    PayQRCode code;
    try {
        code = PayQRCode::fromJson(*reply.map());
    } catch (const std::exception&) {
        co_return;
    }
    // Set before payQrCode, so that a listener reading shownCodeUrl on the change already finds
    // the ticket current. The exits above skip both, which keeps the code blank for an order that
    // failed.
    shownOrder_ = order;
    payQrCode.set(std::move(code));
    payQrCode.refresh();
}

// A move from plan 0 to plan 2 makes two calls: the loss clears flag 0, the gain sets flag 2 and
// orders plan 2. Each call touches only its own flag, so either may come first.
void VipBuyScreenController::planFocusChanged(int index, bool focused) {
    auto& plans = data().data.list1;
    if (index < 0 || index >= int(plans.size())) return;
    data.update([&](VipListEntity& e) { e.data.list1[size_t(index)].selected = focused; });
    if (focused)
        kit::spawn(updateSelected(index), QStringLiteral("VipBuyScreenController.updateSelected"));
}

// Clears every flag first, since the activated plan need not be the one marked so far. A plan
// already ordered on focus is ordered again here, under a new ticket.
void VipBuyScreenController::planActivated(int index) {
    if (index < 0 || index >= int(data().data.list1.size())) return;
    data.update([&](VipListEntity& e) {
        for (auto& p : e.data.list1) p.selected = false;
        e.data.list1[size_t(index)].selected = true;
    });
    kit::spawn(updateSelected(index), QStringLiteral("VipBuyScreenController.updateSelected"));
}
