/*
 * Converts a page of favourites between JSON and structs, from CollectListEntity through
 * CollectListData down to the single favourites. Two values get special handling: the score is
 * forced into a plain integer, and the filter is carried as raw JSON without being interpreted.
 * The remaining fields of a favourite are optional and stay empty when nothing was read.
 */
#include "models/collect_list_entity.h"

using namespace kit::json;

CollectListItem CollectListItem::fromJson(const Json& json) {
    expectObject(json);
    CollectListItem out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    {
        // Kind::Any accepts a value of whatever JSON type, leaving the conversion to
        // truncatedInteger. A score of 7.9 becomes 7, and a missing key takes the 0 branch.
        const auto v = at(json, "score", Kind::Any);
        out.score = v ? truncatedInteger(**v) : 0;
    }
    out.isVip = optInteger(json, "is_vip");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
    return out;
}

Json CollectListItem::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["describe"] = write(describe);
    // score is not optional, so a favourite read without one is written with 0; absent and zero
    // can't be told apart afterwards.
    out["score"] = write(score);
    out["is_vip"] = write(isVip);
    out["item_type"] = write(itemType);
    out["thumb"] = write(thumb);
    return out;
}

CollectListData CollectListData::fromJson(const Json& json) {
    expectObject(json);
    CollectListData out;
    // Optional, unlike "list" below: a page is read whether or not it carries a filter.
    out.filter = optArray(json, "filter");
    out.list1 = requiredList<CollectListItem>(json, "list");
    return out;
}

Json CollectListData::toJson() const {
    Json out = Json::object();
    out["filter"] = write(filter);
    out["list"] = writeList(list1);
    return out;
}

CollectListEntity CollectListEntity::fromJson(const Json& json) {
    expectObject(json);
    CollectListEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<CollectListData>(json, "data");
    return out;
}

Json CollectListEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
