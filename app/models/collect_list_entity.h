#pragma once
// A page of the viewer's favourites.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One favourite: a title, a star or an album.
struct CollectListItem {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    qint64 score = 0;  // an integer, a real truncated toward zero, anything else 0
    std::optional<qint64> isVip{};
    std::optional<QString> itemType{};  // "star" for a star
    std::optional<QString> thumb{};

    static CollectListItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct CollectListData {
    std::optional<kit::json::Json> filter{};  // kept as received; nothing reads it
    std::vector<CollectListItem> list1{};

    static CollectListData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct CollectListEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    CollectListData data{};

    static CollectListEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
