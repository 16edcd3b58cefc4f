/*
 * Converts the cartoon tab's feed between JSON and structs, and keeps a second, row-shaped copy of
 * the recommended titles. Reading fills the lists from their keys and then derives the rows from
 * recommendForyou; addRecommandItem is also the way to add further titles later. The rows are left
 * out of the JSON, so they live only as long as the object.
 */
#include "models/cartoon_home_entity.h"

using namespace kit::json;

// Touches the rows alone. Titles added this way after parsing are therefore absent from toJson,
// and a feed read back has rows for recommendForyou only.
void CartoonHomeData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    appendRecommandRows(loadMoreRecommandItems, items);
}

CartoonHomeData CartoonHomeData::fromJson(const Json& json) {
    expectObject(json);
    CartoonHomeData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    out.recommend = requiredList<CommonItemVideo>(json, "recommend");
    out.hotKartonCatTitle = optText(json, "hot_karton_cat_title");
    out.hotKarton = requiredList<CommonItemVideo>(json, "hot_karton");
    out.toplam = requiredList<CommonItemVideo>(json, "toplam");
    out.recommendForyouTitle = optText(json, "recommend_foryou_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Has to follow the read of recommendForyou; placed earlier, it would build the rows from an
    // empty list.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json CartoonHomeData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["recommend"] = writeList(recommend);
    out["hot_karton_cat_title"] = write(hotKartonCatTitle);
    out["hot_karton"] = writeList(hotKarton);
    out["toplam"] = writeList(toplam);
    out["recommend_foryou_title"] = write(recommendForyouTitle);
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

CartoonHomeEntity CartoonHomeEntity::fromJson(const Json& json) {
    expectObject(json);
    CartoonHomeEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<CartoonHomeData>(json, "data");
    return out;
}

Json CartoonHomeEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
