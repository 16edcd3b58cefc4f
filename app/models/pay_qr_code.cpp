/*
 * Converts the payment code reply to and from JSON, with code and msg outside and the code's text
 * and order number inside "data".
 */
#include "models/pay_qr_code.h"

using namespace kit::json;

PayQRCodeData PayQRCodeData::fromJson(const Json& json) {
    expectObject(json);
    PayQRCodeData out;
    // Kept as text; no image is made here.
    out.codeUrl = optText(json, "code_url");
    out.outTradeNo = optText(json, "out_trade_no");
    return out;
}

Json PayQRCodeData::toJson() const {
    Json out = Json::object();
    out["code_url"] = write(codeUrl);
    out["out_trade_no"] = write(outTradeNo);
    return out;
}

PayQRCode PayQRCode::fromJson(const Json& json) {
    expectObject(json);
    PayQRCode out;
    // The reply's own number, not the payment code, which is in data.codeUrl.
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<PayQRCodeData>(json, "data");
    return out;
}

Json PayQRCode::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
