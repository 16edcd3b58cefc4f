#pragma once
// The series tab's feed (tab type "tv").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

struct OperaHomeData {
    std::vector<MySliderDate> slider{};
    std::vector<Cattur> cattur{};
    std::optional<QString> recommendCatTitle{};
    std::vector<CommonItemVideo> recommend{};
    std::optional<QString> hotTvCatTitle{};
    std::vector<CommonItemVideo> hotTv{};
    std::vector<CommonItemVideo> toplam{};  // albums
    std::optional<QString> tvcatTitle01{};
    std::vector<CommonItemVideo> tvcatList01{};
    std::optional<QString> tvcatTitle02{};
    std::vector<CommonItemVideo> tvcatList02{};
    std::optional<QString> tvcatTitle03{};
    std::vector<CommonItemVideo> tvcatList03{};
    std::optional<QString> recommendForyouTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static OperaHomeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct OperaHomeEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    OperaHomeData data{};

    static OperaHomeEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
