#pragma once
// The name and avatar of the logged-in user for the home top bar: from the settings store when a
// nickname is stored, else from the service (and then kept in the store).

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

// {"nickName", "avator"} (the avatar entry may be absent), or nothing. Never fails towards its
// caller: a failure is printed and gives nothing.
QCoro::Task<std::optional<QMap<QString, QString>>> GetUserName();
