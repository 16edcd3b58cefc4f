/*
 * Builds the account requests and returns each reply unread, so callers judge success themselves.
 * Everything goes through MyGet, the scan logins included in spite of their post names, except the
 * two SMS steps: getCode posts a phone number, and postLogin posts a phone number with its code.
 */
#include "providers/user_provider.h"

QCoro::Task<kit::HttpReply> UserProvider::getInfo() {
    return MyGet(QStringLiteral("/app_tv_v1/user/info"));
}

QCoro::Task<kit::HttpReply> UserProvider::getUserHelp() {
    return MyGet(QStringLiteral("/app_tv_v1/Help/App_help"));
}

QCoro::Task<kit::HttpReply> UserProvider::userLogout() {
    return MyGet(QStringLiteral("/app_tv_v1/login/app_out_login"));
}

// The number travels as decimal text, so a first load sends refresh=0 instead of leaving the key
// out.
QCoro::Task<kit::HttpReply> UserProvider::getParamsForLogin(qint64 refresh) {
    return MyGet(QStringLiteral("/app_tv_v1/wechat_scan_login/param_for_code"),
                 kit::QueryMap{{"refresh", QString::number(refresh)}});
}

QCoro::Task<kit::HttpReply> UserProvider::postLoginForScan(const QString& code) {
    return MyGet(QStringLiteral("/app_tv_v1/wechat_scan_login/login"),
                 kit::QueryMap{{"code", code}});
}

QCoro::Task<kit::HttpReply> UserProvider::postLoginWebForScan(const QString& code) {
    return MyGet(QStringLiteral("/app_tv_v1/WechatWebLogin/login"), kit::QueryMap{{"code", code}});
}

QCoro::Task<kit::HttpReply> UserProvider::getCode(const QString& phone) {
    kit::json::Json body = kit::json::Json::object();
    body["phone"] = phone.toStdString();
    return post(QStringLiteral("/app_tv_v1/sms/get_code"), body);
}

QCoro::Task<kit::HttpReply> UserProvider::postLogin(const QString& phone, const QString& code) {
    kit::json::Json body = kit::json::Json::object();
    body["phone"] = phone.toStdString();
    body["code"] = code.toStdString();
    return post(QStringLiteral("/app_tv_v1/login/app_sms_login"), body);
}
