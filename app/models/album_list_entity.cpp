/*
 * Turns a page of albums from JSON into structs and back. Reading starts at AlbumListEntity, which
 * has AlbumListData read the "data" object, and that in turn reads the "list" array into
 * AlbumListItem values; writing takes the same path. The key names are spelled out in both
 * directions, so renaming one means changing fromJson and toJson together.
 */
#include "models/album_list_entity.h"

using namespace kit::json;

AlbumListItem AlbumListItem::fromJson(const Json& json) {
    expectObject(json);
    AlbumListItem out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
    out.total = optInteger(json, "total");
    return out;
}

// Leaves out focused, so an item written and read back comes out unfocused.
Json AlbumListItem::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["describe"] = write(describe);
    out["item_type"] = write(itemType);
    out["thumb"] = write(thumb);
    out["total"] = write(total);
    return out;
}

AlbumListData AlbumListData::fromJson(const Json& json) {
    expectObject(json);
    AlbumListData out;
    // The key is "list" although the member is list1; the two names meet only here and in toJson.
    out.list1 = requiredList<AlbumListItem>(json, "list");
    return out;
}

Json AlbumListData::toJson() const {
    Json out = Json::object();
    out["list"] = writeList(list1);
    return out;
}

AlbumListEntity AlbumListEntity::fromJson(const Json& json) {
    expectObject(json);
    AlbumListEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<AlbumListData>(json, "data");
    return out;
}

Json AlbumListEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
