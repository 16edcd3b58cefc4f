#pragma once
// The membership plans, the payment code and the order poll. The two form POSTs copy the stored
// token into their query exactly as read (a logged-out viewer sends the bare key "auth"); the
// payment code always asks in Uyghur, and the order poll sends no language at all.

#include "providers/base_provider.h"

class VipProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getVipInfo();
    // The price is the caller's to show; the service knows it from the plan.
    QCoro::Task<kit::HttpReply> getQRCode(qint64 id, const QString& price);
    // `code` 1 means paid; read without the 2xx test.
    QCoro::Task<kit::HttpReply> getOrderQuery(const QString& outTradeNo);
};
