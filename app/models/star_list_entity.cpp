/*
 * Converts a page of stars between JSON and structs. Reading runs from the entity through "data"
 * and "more_info" to the single star, and writing returns along the same path. Each level checks
 * that it was given an object before it looks up keys.
 */
#include "models/star_list_entity.h"

using namespace kit::json;

StarMoreInfo StarMoreInfo::fromJson(const Json& json) {
    expectObject(json);
    StarMoreInfo out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    out.occupation = optText(json, "occupation");
    out.totalItem = optInteger(json, "total_item");
    out.thumb = optText(json, "thumb");
    return out;
}

Json StarMoreInfo::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["occupation"] = write(occupation);
    out["total_item"] = write(totalItem);
    out["thumb"] = write(thumb);
    return out;
}

StarListData StarListData::fromJson(const Json& json) {
    expectObject(json);
    StarListData out;
    // Read as required, while a star's own fields are optional: moreInfo is a plain vector and
    // could not tell an absent list from an empty one.
    out.moreInfo = requiredList<StarMoreInfo>(json, "more_info");
    return out;
}

Json StarListData::toJson() const {
    Json out = Json::object();
    out["more_info"] = writeList(moreInfo);
    return out;
}

StarListEntity StarListEntity::fromJson(const Json& json) {
    expectObject(json);
    StarListEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<StarListData>(json, "data");
    return out;
}

Json StarListEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
