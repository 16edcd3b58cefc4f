/*
 * Converts a star page between JSON and structs: the entity leads to the data, and the data to one
 * star record and a list of CommonItemVideo, the item type that the title detail also uses for its
 * relevant_list. Keys are repeated by hand in fromJson and toJson, so the two must stay in step.
 */
#include "models/star_show_entity.h"

using namespace kit::json;

StarShowInfo StarShowInfo::fromJson(const Json& json) {
    expectObject(json);
    StarShowInfo out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.cityName = optText(json, "city_name");
    out.totalItem = optInteger(json, "total_item");
    out.thumb = optText(json, "thumb");
    return out;
}

Json StarShowInfo::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["describe"] = write(describe);
    out["city_name"] = write(cityName);
    out["total_item"] = write(totalItem);
    out["thumb"] = write(thumb);
    return out;
}

StarShowData StarShowData::fromJson(const Json& json) {
    expectObject(json);
    StarShowData out;
    // The fallback builds a StarShowInfo whose six optionals are empty, so callers can use info
    // without checking for its presence; movie has no such fallback.
    out.info = objectOr<StarShowInfo>(json, "info", [] { return StarShowInfo{}; });
    out.movie = requiredList<CommonItemVideo>(json, "movie");
    return out;
}

Json StarShowData::toJson() const {
    Json out = Json::object();
    // A page parsed without "info" still gets an "info" object here, so a round trip does not keep
    // its absence.
    out["info"] = info.toJson();
    out["movie"] = writeList(movie);
    return out;
}

StarShowEntity StarShowEntity::fromJson(const Json& json) {
    expectObject(json);
    StarShowEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<StarShowData>(json, "data");
    return out;
}

Json StarShowEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
