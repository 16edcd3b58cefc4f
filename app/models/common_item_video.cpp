/*
 * Converts a card item to and from JSON, sharing six keys with other card types and adding "url"
 * itself.
 */
#include "models/common_item_video.h"

using namespace kit::json;

CommonItemVideo CommonItemVideo::fromJson(const Json& json) {
    expectObject(json);
    CommonItemVideo out;
    readTitleCardKeys(json, out);
    out.url = optText(json, "url");
    return out;
}

Json CommonItemVideo::toJson() const {
    Json out = Json::object();
    writeTitleCardKeys(*this, out);
    out["url"] = write(url);
    return out;
}
