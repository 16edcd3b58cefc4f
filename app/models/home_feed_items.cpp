/*
 * Cuts recommended items into rows and converts the small feed records to and from JSON. The
 * feeds' addRecommandItem methods go through appendRecommandRows, which adds rows at the end and
 * leaves earlier ones untouched. The banner item and the star share one pair of templates, so a
 * key changed there changes for both. Cattur has its own pair because it accepts two names for its
 * id.
 */
#include "models/home_feed_items.h"

#include <algorithm>
#include <cstddef>

using namespace kit::json;

void appendRecommandRows(RecommandRows& rows, const std::vector<CommonItemVideo>& items) {
    const std::size_t n = items.size();
    for (std::size_t offset = 0; offset < n; offset += 6) {
        // The end is capped at n so the last row can be short: 14 items give the ranges 0 to 6, 6
        // to 12 and 12 to 14.
        const std::size_t end = std::min(offset + 6, n);
        rows.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(offset),
                          items.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

namespace {

// A banner item and a main-feed star carry the same keys.
template <class Item>
Item linkItemFromJson(const Json& json) {
    expectObject(json);
    Item out;
    out.id = optText(json, "id");
    out.title = optText(json, "title");
    out.url = optText(json, "url");
    out.content = optText(json, "content");
    out.thumb = optText(json, "thumb");
    out.actionType = optText(json, "action_type");
    out.param = optArray(json, "param");
    return out;
}

template <class Item>
Json linkItemToJson(const Item& item) {
    Json out = Json::object();
    out["id"] = write(item.id);
    out["title"] = write(item.title);
    out["url"] = write(item.url);
    out["content"] = write(item.content);
    out["thumb"] = write(item.thumb);
    out["action_type"] = write(item.actionType);
    out["param"] = write(item.param);
    return out;
}

}  // namespace

MySliderDate MySliderDate::fromJson(const Json& json) {
    return linkItemFromJson<MySliderDate>(json);
}

Json MySliderDate::toJson() const {
    return linkItemToJson(*this);
}

HomeRecommendStar HomeRecommendStar::fromJson(const Json& json) {
    return linkItemFromJson<HomeRecommendStar>(json);
}

Json HomeRecommendStar::toJson() const {
    return linkItemToJson(*this);
}

Cattur Cattur::fromJson(const Json& json) {
    expectObject(json);
    Cattur out;
    out.title = optText(json, "title");
    out.type = optText(json, "type");
    out.catId = optInteger(json, "cat_id");
    // Tried only when "cat_id" gave no value; an id of 0 counts as a value and is kept.
    if (!out.catId) out.catId = optInteger(json, "cat");
    return out;
}

Json Cattur::toJson() const {
    Json out = Json::object();
    out["title"] = write(title);
    out["type"] = write(type);
    // Written as "cat_id" even when the id was read from "cat".
    out["cat_id"] = write(catId);
    return out;
}
