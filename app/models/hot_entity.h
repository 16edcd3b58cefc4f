/*
 * Holds one page of hot titles, nested as in the JSON: the reply, its data and the list.
 */
#pragma once
// A page of the hot list.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One title of the hot list.
struct HotMoreInfo {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> thumb{};
    // No value and 0 are different states, so check that a value is present before reading it.
    std::optional<qint64> isVip{};
    std::optional<QString> itemType{};

    static HotMoreInfo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct HotData {
    // Empty until fromJson fills it.
    std::vector<HotMoreInfo> moreInfo{};

    static HotData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct HotEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    HotData data{};

    static HotEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
