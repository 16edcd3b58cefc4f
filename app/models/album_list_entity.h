#pragma once
// A page of the album list.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One album.
struct AlbumListItem {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    std::optional<QString> itemType{};
    std::optional<QString> thumb{};
    std::optional<qint64> total{};  // number of titles in the album
    bool focused = false;           // not JSON: the album list draws the focus look from it

    static AlbumListItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AlbumListData {
    std::vector<AlbumListItem> list1{};

    static AlbumListData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AlbumListEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    AlbumListData data{};

    static AlbumListEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
