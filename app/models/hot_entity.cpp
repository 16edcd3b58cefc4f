/*
 * Converts a page of the hot list between JSON and structs, going from the reply through "data" to
 * the titles in "more_info". Both directions name their keys separately, so a key changed in a
 * fromJson must also be changed in the matching toJson.
 */
#include "models/hot_entity.h"

using namespace kit::json;

HotMoreInfo HotMoreInfo::fromJson(const Json& json) {
    expectObject(json);
    HotMoreInfo out;
    // These are five of the card item's six keys, without "describe"; readTitleCardKeys cannot be
    // used here, because it assigns out.describe and HotMoreInfo has no such field.
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.thumb = optText(json, "thumb");
    out.isVip = optInteger(json, "is_vip");
    out.itemType = optText(json, "item_type");
    return out;
}

Json HotMoreInfo::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["thumb"] = write(thumb);
    out["is_vip"] = write(isVip);
    out["item_type"] = write(itemType);
    return out;
}

HotData HotData::fromJson(const Json& json) {
    expectObject(json);
    HotData out;
    out.moreInfo = requiredList<HotMoreInfo>(json, "more_info");
    return out;
}

Json HotData::toJson() const {
    Json out = Json::object();
    out["more_info"] = writeList(moreInfo);
    return out;
}

HotEntity HotEntity::fromJson(const Json& json) {
    expectObject(json);
    HotEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<HotData>(json, "data");
    return out;
}

Json HotEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
