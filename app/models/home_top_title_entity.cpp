/*
 * Converts the home tab list between JSON and structs in three levels: the reply, its "data"
 * object and the "navbar" list of tabs. Each level reads and writes the same keys, so a renamed
 * key must change in both directions.
 */
#include "models/home_top_title_entity.h"

using namespace kit::json;

Navbar Navbar::fromJson(const Json& json) {
    expectObject(json);
    Navbar out;
    out.title = optText(json, "title");
    out.type = optText(json, "type");
    // Only "cat" is tried here; unlike Cattur, a tab has no second key for its id.
    out.cat = optInteger(json, "cat");
    return out;
}

Json Navbar::toJson() const {
    Json out = Json::object();
    out["title"] = write(title);
    out["type"] = write(type);
    out["cat"] = write(cat);
    return out;
}

HomeTopTitleData HomeTopTitleData::fromJson(const Json& json) {
    expectObject(json);
    HomeTopTitleData out;
    out.navbar = requiredList<Navbar>(json, "navbar");
    return out;
}

Json HomeTopTitleData::toJson() const {
    Json out = Json::object();
    out["navbar"] = writeList(navbar);
    return out;
}

HomeTopTitleEntity HomeTopTitleEntity::fromJson(const Json& json) {
    expectObject(json);
    HomeTopTitleEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    // Code and msg are stored untested, and data is read for any code.
    out.data = requiredObject<HomeTopTitleData>(json, "data");
    return out;
}

Json HomeTopTitleEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
