/*
 * Converts a search reply between JSON and structs level by level: the entity passes "data" down,
 * and the data passes "list" on to the items. Writing follows the same path with the same keys.
 */
#include "models/search_entity.h"

#include "models/common_item_video.h"

using namespace kit::json;

SearchListItem SearchListItem::fromJson(const Json& json) {
    expectObject(json);
    SearchListItem out;
    // The six fields go through a helper shared with ActorList, which has fields of the same
    // names, so renaming one here affects that shared code.
    readTitleCardKeys(json, out);
    return out;
}

Json SearchListItem::toJson() const {
    Json out = Json::object();
    writeTitleCardKeys(*this, out);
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
