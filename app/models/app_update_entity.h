#pragma once
// The update information: one entry per platform.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One parameter of an update entry.
struct Param {
    std::optional<QString> name{};   // "1" lets the viewer put the update off
    std::optional<QString> value{};  // the installer's download address

    static Param fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// The update of one platform.
struct AppUpdateData {
    std::optional<QString> title{};
    std::optional<QString> vCode{};  // three dotted numbers
    QString versionCode{};           // build number; an empty text reads as "0"
    std::vector<Param> param{};

    static AppUpdateData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AppUpdateEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    std::vector<AppUpdateData> data{};

    static AppUpdateEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
