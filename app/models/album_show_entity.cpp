/*
 * Converts a page of one album between JSON and structs. AlbumShowEntity takes the outer code and
 * message and passes "data" on to AlbumShowData, which pairs the album's own record with the
 * titles it holds. The titles are CommonItemVideo values, so their keys are settled by that type
 * and not here.
 */
#include "models/album_show_entity.h"

using namespace kit::json;

AlbumShowInfo AlbumShowInfo::fromJson(const Json& json) {
    expectObject(json);
    AlbumShowInfo out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    out.content = optText(json, "content");
    out.thumb = optText(json, "thumb");
    out.totalItem = optInteger(json, "total_item");
    return out;
}

Json AlbumShowInfo::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["content"] = write(content);
    out["thumb"] = write(thumb);
    out["total_item"] = write(totalItem);
    return out;
}

AlbumShowData AlbumShowData::fromJson(const Json& json) {
    expectObject(json);
    AlbumShowData out;
    // Unlike "list" and "data", this part has a fallback: the lambda supplies a record with empty
    // optionals, so the page's titles can still be read without it.
    out.info = objectOr<AlbumShowInfo>(json, "info", [] { return AlbumShowInfo{}; });
    out.list1 = requiredList<CommonItemVideo>(json, "list");
    return out;
}

Json AlbumShowData::toJson() const {
    Json out = Json::object();
    // Written unconditionally, so a page that was read without "info" gains an "info" object when
    // written.
    out["info"] = info.toJson();
    out["list"] = writeList(list1);
    return out;
}

AlbumShowEntity AlbumShowEntity::fromJson(const Json& json) {
    expectObject(json);
    AlbumShowEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<AlbumShowData>(json, "data");
    return out;
}

Json AlbumShowEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
