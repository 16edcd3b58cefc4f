#pragma once
// The cartoon tab's feed (tab type "cartoon").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

struct CartoonHomeData {
    std::vector<MySliderDate> slider{};
    std::vector<CommonItemVideo> recommend{};
    std::optional<QString> hotKartonCatTitle{};
    std::vector<CommonItemVideo> hotKarton{};
    std::vector<CommonItemVideo> toplam{};  // albums
    std::optional<QString> recommendForyouTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static CartoonHomeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct CartoonHomeEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    CartoonHomeData data{};

    static CartoonHomeEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
