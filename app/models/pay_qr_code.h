#pragma once
// The payment code of a chosen plan.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

struct PayQRCodeData {
    std::optional<QString> codeUrl{};     // rendered as the payment QR code
    std::optional<QString> outTradeNo{};  // the order number the order poll sends

    static PayQRCodeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct PayQRCode {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    PayQRCodeData data{};

    static PayQRCode fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
