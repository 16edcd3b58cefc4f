#include "models/search_entity.h"

using namespace kit::json;

SearchListItem SearchListItem::fromJson(const Json& json) {
    expectObject(json);
    SearchListItem out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.isVip = optInteger(json, "is_vip");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
    return out;
}

Json SearchListItem::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["describe"] = write(describe);
    out["is_vip"] = write(isVip);
    out["item_type"] = write(itemType);
    out["thumb"] = write(thumb);
    return out;
}

SearchData SearchData::fromJson(const Json& json) {
    expectObject(json);
    SearchData out;
    out.list = requiredList<SearchListItem>(json, "list");
    return out;
}

Json SearchData::toJson() const {
    Json out = Json::object();
    out["list"] = writeList(list);
    return out;
}

SearchEntity SearchEntity::fromJson(const Json& json) {
    expectObject(json);
    SearchEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<SearchData>(json, "data");
    return out;
}

Json SearchEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
