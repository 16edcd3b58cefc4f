#pragma once

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// The card item: one title, star, album or music video of a list, as the section cards show it.
struct CommonItemVideo {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};  // overlay at the card's foot; none or empty shows none
    std::optional<qint64> isVip{};      // 1 shows the VIP mark
    std::optional<QString> itemType{};  // "movie", "tv", "comic", "mtv", "tvshow", "star", "toplam"
    std::optional<QString> thumb{};
    std::optional<QString> url{};  // for an album entry, the album's id as text

    static CommonItemVideo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
