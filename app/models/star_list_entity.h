/*
 * Models a reply with a list of stars as three nested value types. Fields that may be absent are
 * optionals; the nested record and the list are plain members, so they exist even before anything
 * is parsed.
 */
#pragma once
// A page of the star list.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One star.
struct StarMoreInfo {
    std::optional<qint64> id{};
    std::optional<QString> title{};
    std::optional<QString> occupation{};
    // Its JSON key is total_item, so the two names must be matched by hand in both conversions.
    std::optional<qint64> totalItem{};
    std::optional<QString> thumb{};

    static StarMoreInfo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct StarListData {
    std::vector<StarMoreInfo> moreInfo{};

    static StarListData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct StarListEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    StarListData data{};

    static StarListEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
