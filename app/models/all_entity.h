#pragma once
// A page of the category view: its filter rows and its titles.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One title of the category view.
struct AllListItem {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    std::optional<QString> itemType{};
    std::optional<QString> thumb{};
    std::optional<qint64> isVip{};

    static AllListItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// One choice of a filter row.
struct AllFilterItem {
    std::optional<QString> title{};  // label shown on the choice
    std::optional<QString> value{};  // what the choice sets; an integer in text for the name "type"
    std::optional<QString> name{};   // the request parameter it sets
    std::optional<QString> check{};  // "1" marks the chosen entry of its row

    static AllFilterItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AllData {
    std::vector<std::vector<AllFilterItem>>
        filter{};  // rows top to bottom, each row's choices in order
    std::vector<AllListItem> list1{};

    static AllData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AllEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    AllData data{};

    static AllEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
