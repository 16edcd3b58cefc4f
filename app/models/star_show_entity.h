#pragma once
// A page of a star's titles, with the star itself.

#include "kit/json.h"
#include "models/common_item_video.h"

#include <QString>

#include <optional>
#include <vector>

// The star of a star page.
struct StarShowInfo {
    std::optional<qint64> id{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    std::optional<QString> cityName{};
    std::optional<qint64> totalItem{};
    std::optional<QString> thumb{};

    static StarShowInfo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct StarShowData {
    StarShowInfo info{};  // without "info", a record holding no values
    std::vector<CommonItemVideo> movie{};

    static StarShowData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct StarShowEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    StarShowData data{};

    static StarShowEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
