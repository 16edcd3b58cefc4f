#pragma once
// Login, logout, the viewer's information and the help topics. The two JSON POSTs carry no
// query at all: neither `auth` nor `lang`.

#include "providers/base_provider.h"

class UserProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getInfo();
    QCoro::Task<kit::HttpReply> getUserHelp();
    QCoro::Task<kit::HttpReply> userLogout();
    // `refresh` is 0 on the first load of the QR code.
    QCoro::Task<kit::HttpReply> getParamsForLogin(qint64 refresh);
    QCoro::Task<kit::HttpReply> postLoginForScan(const QString& code);
    // `code` comes from the QR-login page's redirect.
    QCoro::Task<kit::HttpReply> postLoginWebForScan(const QString& code);
    QCoro::Task<kit::HttpReply> getCode(const QString& phone);
    QCoro::Task<kit::HttpReply> postLogin(const QString& phone, const QString& code);
};
