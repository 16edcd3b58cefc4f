/*
 * Converts the programme feed between JSON and structs. The entity takes code and msg, and the
 * data struct takes a banner, one titled section and the recommended items, with no category
 * buttons or albums. Rows of six are cut at the end of reading and are not written back.
 */
#include "models/program_home_entity.h"

using namespace kit::json;

void ProgramHomeData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    // Adds rows after the existing ones: 7 items give rows of 6 and 1, and 2 more add a row of 2.
    appendRecommandRows(loadMoreRecommandItems, items);
}

ProgramHomeData ProgramHomeData::fromJson(const Json& json) {
    expectObject(json);
    ProgramHomeData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    out.hotProgrammaCatTitle = optText(json, "hot_programma_cat_title");
    out.hotProgramma = requiredList<CommonItemVideo>(json, "hot_programma");
    out.recommendForyouTitle = optText(json, "recommend_foryou_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Runs after the list is read, because it cuts that list.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json ProgramHomeData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["hot_programma_cat_title"] = write(hotProgrammaCatTitle);
    out["hot_programma"] = writeList(hotProgramma);
    out["recommend_foryou_title"] = write(recommendForyouTitle);
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

ProgramHomeEntity ProgramHomeEntity::fromJson(const Json& json) {
    expectObject(json);
    ProgramHomeEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<ProgramHomeData>(json, "data");
    return out;
}

Json ProgramHomeEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    // Written for any code, even from an entity that was never filled.
    out["data"] = data.toJson();
    return out;
}
