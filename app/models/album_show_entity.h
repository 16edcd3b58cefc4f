#pragma once
// A page of an album's titles, with the album itself.

#include "kit/json.h"
#include "models/common_item_video.h"

#include <QString>

#include <optional>
#include <vector>

// The album of an album page.
struct AlbumShowInfo {
    std::optional<qint64> id{};
    std::optional<QString> title{};
    std::optional<QString> content{};
    std::optional<QString> thumb{};
    std::optional<qint64> totalItem{};

    static AlbumShowInfo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AlbumShowData {
    AlbumShowInfo info{};  // without "info", a record holding no values
    std::vector<CommonItemVideo> list1{};

    static AlbumShowData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct AlbumShowEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    AlbumShowData data{};

    static AlbumShowEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
