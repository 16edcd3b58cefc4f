/*
 * Converts the music-video feed between JSON and structs, with code and msg in the entity and the
 * sections in its data. Reading ends by cutting the recommended list into rows, which
 * addRecommandItem extends later and toJson leaves out.
 */
#include "models/music_home_entity.h"

using namespace kit::json;

void MusicHomeData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    // Rows from an earlier call keep their length: 6 items and then 3 give rows of 6 and 3.
    appendRecommandRows(loadMoreRecommandItems, items);
}

MusicHomeData MusicHomeData::fromJson(const Json& json) {
    expectObject(json);
    MusicHomeData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    // Unlike in the film and series feeds, no "recommend_cat_title" is read for this list.
    out.recommend = requiredList<CommonItemVideo>(json, "recommend");
    out.hotMvCatTitle = optText(json, "hot_mv_cat_title");
    out.hotMv = requiredList<CommonItemVideo>(json, "hot_mv");
    out.recommendForyouTitle = optText(json, "recommend_foryou_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Uses the list filled on the line before, so the two must stay in this order.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json MusicHomeData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["recommend"] = writeList(recommend);
    out["hot_mv_cat_title"] = write(hotMvCatTitle);
    out["hot_mv"] = writeList(hotMv);
    out["recommend_foryou_title"] = write(recommendForyouTitle);
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

MusicHomeEntity MusicHomeEntity::fromJson(const Json& json) {
    expectObject(json);
    MusicHomeEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<MusicHomeData>(json, "data");
    return out;
}

Json MusicHomeEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
