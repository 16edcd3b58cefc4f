#pragma once
// The home tab list.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One home tab.
struct Navbar {
    std::optional<QString> title{};
    std::optional<QString> type{};  // selects the feed: "recommend", "tv", "movie", "cartoon",
                                    // "ZongYi", "Mv", or another
    std::optional<qint64> cat{};

    static Navbar fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct HomeTopTitleData {
    std::vector<Navbar> navbar{};

    static HomeTopTitleData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct HomeTopTitleEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    HomeTopTitleData data{};

    static HomeTopTitleEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
