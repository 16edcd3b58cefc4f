/*
 * Builds the membership requests: the plans through MyGet, the payment code and the order poll as
 * form posts. The plan id and the trade number travel in the form body, the token in the query.
 */
#include "providers/vip_provider.h"

QCoro::Task<kit::HttpReply> VipProvider::getVipInfo() {
    return MyGet(QStringLiteral("/app_tv_v1/Vip/index"));
}

QCoro::Task<kit::HttpReply> VipProvider::getQRCode(qint64 id, const QString& /*price*/) {
    kit::FormData form;
    form.fields = {{"id", QString::number(id)}};
    return post(QStringLiteral("/app_tv_v1/TvVip/add"), form,
                kit::QueryMap{{"auth", storedToken()}, {"lang", "ug"}});
}

QCoro::Task<kit::HttpReply> VipProvider::getOrderQuery(const QString& outTradeNo) {
    kit::FormData form;
    form.fields = {{"type", "1"}, {"out_trade_no", outTradeNo}};
    return post(QStringLiteral("/app_tv_v1/tv_vip/order_query"), form,
                kit::QueryMap{{"auth", storedToken()}});
}
