#pragma once
// A further page (page 2 and later) of any home feed.

#include "kit/json.h"
#include "models/common_item_video.h"

#include <QString>

#include <optional>
#include <vector>

// Only the items; the page that asked for them adds them to its own rows.
struct HomeRecommandLoadMoreData {
    std::vector<CommonItemVideo> recommendForyou{};

    static HomeRecommandLoadMoreData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct HomeRecommandLoadMore {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    HomeRecommandLoadMoreData data{};

    static HomeRecommandLoadMore fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
