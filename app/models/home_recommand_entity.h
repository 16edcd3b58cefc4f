/*
 * Holds the main feed in two levels, the reply with its code and msg and the data with its section
 * titles and lists. The recommended items are kept twice, as the flat list received and as rows of
 * at most six. HomeRecommandData::fromJson fills both, and after that addRecommandItem grows only
 * the rows.
 */
#pragma once
// The main feed (tab type "recommend").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

// A default object has unset titles, empty lists and no rows.
struct HomeRecommandData {
    std::vector<MySliderDate> slider{};
    std::optional<QString> recommendCatTitle{};
    std::vector<CommonItemVideo> recommend{};
    std::optional<QString> hotTvCatTitle{};
    std::vector<CommonItemVideo> hotTv{};
    std::optional<QString> tvplayCatTitle{};
    std::vector<CommonItemVideo> tvplayList{};
    std::optional<QString> hotMovieCatTitle{};
    std::vector<CommonItemVideo> hotMovie{};
    std::optional<QString> movieCatTitle{};
    std::vector<CommonItemVideo> movieList{};
    std::vector<HomeRecommendStar> homeRecommendStar{};
    std::optional<QString> kartonCatTitle{};
    std::vector<CommonItemVideo> kartonList{};
    std::optional<QString> programmaCatTitle{};
    std::vector<CommonItemVideo> programmaList{};
    std::optional<QString> mvCatTitle{};
    std::vector<CommonItemVideo> mvList{};
    std::optional<QString> recommendForyouCatTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    // The rows hold copies, so a later change to recommendForyou does not reach them. A short row
    // can stand in the middle, as in 6, 2, 6, 1.
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static HomeRecommandData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct HomeRecommandEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    HomeRecommandData data{};

    static HomeRecommandEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
