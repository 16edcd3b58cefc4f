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

// The six keys of a title's card, which search results (`SearchListItem`) and a detail's cast
// (`ActorList`) carry as the card item does: read and written alike, in this order, by each.
template <class Item>
void readTitleCardKeys(const kit::json::Json& json, Item& out) {
    using namespace kit::json;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.isVip = optInteger(json, "is_vip");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
}

template <class Item>
void writeTitleCardKeys(const Item& item, kit::json::Json& out) {
    using kit::json::write;
    out["vid"] = write(item.vid);
    out["title"] = write(item.title);
    out["describe"] = write(item.describe);
    out["is_vip"] = write(item.isVip);
    out["item_type"] = write(item.itemType);
    out["thumb"] = write(item.thumb);
}
