/*
 * Holds the film feed as a reply with code and msg around a data struct of sections. Sections that
 * have a title keep it in a field next to their list. The recommended items start out the same in
 * the flat list and in the rows, and then only the rows take in further pages.
 */
#pragma once
// The film tab's feed (tab type "movie").

#include "kit/json.h"
#include "models/home_feed_items.h"

#include <QString>

#include <optional>
#include <vector>

struct MovieHomeData {
    std::vector<MySliderDate> slider{};
    std::vector<Cattur> cattur{};
    std::optional<QString> recommendCatTitle{};
    std::vector<CommonItemVideo> recommend{};
    std::optional<QString> hotMovieCatTitle{};
    std::vector<CommonItemVideo> movieTv{};
    std::vector<CommonItemVideo> toplam{};  // albums
    // A title and its list are tied only by their number, 01 to 06, and either can be empty
    // without the other.
    std::optional<QString> moviecatTitle01{};
    std::vector<CommonItemVideo> moviecatList01{};
    std::optional<QString> moviecatTitle02{};
    std::vector<CommonItemVideo> moviecatList02{};
    std::optional<QString> moviecatTitle03{};
    std::vector<CommonItemVideo> moviecatList03{};
    std::optional<QString> moviecatTitle04{};
    std::vector<CommonItemVideo> moviecatList04{};
    std::optional<QString> moviecatTitle05{};
    std::vector<CommonItemVideo> moviecatList05{};
    std::optional<QString> moviecatTitle06{};
    std::vector<CommonItemVideo> moviecatList06{};
    std::optional<QString> recommendForyouTitle{};
    std::vector<CommonItemVideo> recommendForyou{};
    // Fill this only through addRecommandItem, so that no row is longer than six.
    RecommandRows loadMoreRecommandItems{};  // not JSON: filled from recommendForyou

    static MovieHomeData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Appends `items` to loadMoreRecommandItems in new rows of six; recommendForyou stays as it is.
    void addRecommandItem(const std::vector<CommonItemVideo>& items);
};

struct MovieHomeEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    MovieHomeData data{};

    static MovieHomeEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
