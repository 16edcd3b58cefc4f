#pragma once
// The VIP purchase's state and requests: the plans, the order of the plan the viewer points at,
// and the 5 s poll that asks whether that order has been paid.
//
// Every focus gain and activation of a plan creates an order; their replies may come back in
// any order, so each order request takes a ticket and only the newest counts. The code shows
// `payQrCode` only while it answers the newest request (a pending or failed newer order shows a
// blank square under the new plan's title and price); the poll keeps asking for `payQrCode`'s
// order number. One poll query is in flight at a time, and the first paid reply
// ends the purchase: later replies are ignored.

#include "models/pay_qr_code.h"
#include "models/vip_list_entity.h"

#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class VipProvider;
namespace kit {
class Timer;
}

class VipBuyScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr qint64 kPollMs = 5000;
    static constexpr qint64 kLoginEventMs = 3000;
    static constexpr qint64 kNoLoginBackMs = 300;

    VipBuyScreenController();
    ~VipBuyScreenController() override;

    std::shared_ptr<VipProvider> vipProvider;
    kit::Rx<VipListEntity> data;
    kit::Rx<PayQRCode> payQrCode;
    kit::Rx<VipPlanItem> selectedPlan;

    void onInit() override;
    void onReady() override;
    void onClose() override;

    QCoro::Task<> getVipInfo();
    QCoro::Task<> updateSelected(int index);

    // What the QR view shows: `payQrCode`'s address while it answers the newest order request,
    // else nothing.
    QString shownCodeUrl() const;
    bool isPaid() const { return paid_; }
    bool pollActive() const;
    bool pollInFlight() const { return pollInFlight_; }

    // The plan cards' events.
    void planFocusChanged(int index, bool focused);
    void planActivated(int index);

  private:
    QCoro::Task<> poll();

    kit::Timer* _timer = nullptr;
    kit::Latest orders_;                             // the newest order request counts
    std::optional<kit::Latest::Ticket> shownOrder_;  // the request whose reply payQrCode holds
    bool pollInFlight_ = false;
    bool paid_ = false;
};
