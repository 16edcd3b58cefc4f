#pragma once
// The music-video tab's feed (tab type "Mv").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

struct MusicHomeData {
    std::vector<MySliderDate> slider{};
    std::vector<CommonItemVideo> recommend{};
    std::optional<QString> hotMvCatTitle{};
    std::vector<CommonItemVideo> hotMv{};
    std::optional<QString> recommendForyouTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static MusicHomeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct MusicHomeEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    MusicHomeData data{};

    static MusicHomeEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
