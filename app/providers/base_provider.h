#pragma once
// The common base of every provider of the content service except the home-feed client.
//
// It fixes once for all its subclasses the base address (the service origin + "/api.php"), the
// 30 s connect and reply-head limits, and the fixed `Authorization` header on every request.
// `MyGet` adds the stored login token as `auth` (when there is one and `shouldAuth`) and always
// the interface language as `lang`; POSTs get neither unless the provider puts them into the
// query itself.
//
// Reading a reply, the rule every caller follows:
//   1. reply.isOk(): the status lies in 200..299 (a reply without status fails);
//   2. reply.hasCode(2): the request failed or the login is invalid or missing;
//   3. reply.hasCode(1): success, parse reply.map() or read single fields of `data`;
//   4. any other `code`, a text "1" included, changes nothing.

#include "kit/http_client.h"

#include <QString>
#include <optional>

class BaseProvider : public kit::HttpProvider {
    Q_OBJECT
  public:
    static constexpr qint64 kTimeoutMs = 30'000;

    // The service origin followed by "/api.php".
    static QString baseAddress();
    // The stored login token as read: none when absent (an empty text means logged out too).
    static std::optional<QString> storedToken();
    // The interface language, "ug" unless "zh" (or another value) is stored.
    static QString storedLang();

    void onInit() override;

    QCoro::Task<kit::HttpReply> MyGet(const QString& path,
                                      std::optional<kit::QueryMap> query = std::nullopt,
                                      bool shouldAuth = true);
};
