#include "models/common_item_video.h"

using namespace kit::json;

CommonItemVideo CommonItemVideo::fromJson(const Json& json) {
    expectObject(json);
    CommonItemVideo out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.isVip = optInteger(json, "is_vip");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
    out.url = optText(json, "url");
    return out;
}

Json CommonItemVideo::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["describe"] = write(describe);
    out["is_vip"] = write(isVip);
    out["item_type"] = write(itemType);
    out["thumb"] = write(thumb);
    out["url"] = write(url);
    return out;
}
