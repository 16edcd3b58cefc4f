#pragma once
// The programme tab's feed (tab type "ZongYi").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

struct ProgramHomeData {
    std::vector<MySliderDate> slider{};
    std::optional<QString> hotProgrammaCatTitle{};
    std::vector<CommonItemVideo> hotProgramma{};
    std::optional<QString> recommendForyouTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static ProgramHomeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct ProgramHomeEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    ProgramHomeData data{};

    static ProgramHomeEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
