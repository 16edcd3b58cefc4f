/*
 * Turns the series feed's reply into structs and back. The entity keeps code and msg, and its data
 * struct reads the banner, category buttons, sections and recommended items. The recommended list
 * is then cut into rows of six for the grid. Further pages go into the rows through
 * addRecommandItem, while recommendForyou keeps what was first read and is the part that toJson
 * writes.
 */
#include "models/opera_home_entity.h"

using namespace kit::json;

void OperaHomeData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    // An empty batch changes nothing; a batch of 12 adds two full rows, even when the row before
    // them is short.
    appendRecommandRows(loadMoreRecommandItems, items);
}

OperaHomeData OperaHomeData::fromJson(const Json& json) {
    expectObject(json);
    OperaHomeData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    out.cattur = requiredList<Cattur>(json, "cattur");
    out.recommendCatTitle = optText(json, "recommend_cat_title");
    out.recommend = requiredList<CommonItemVideo>(json, "recommend");
    out.hotTvCatTitle = optText(json, "hot_tv_cat_title");
    out.hotTv = requiredList<CommonItemVideo>(json, "hot_tv");
    // Albums come without a title key, and for these entries the card's url is the album's id.
    out.toplam = requiredList<CommonItemVideo>(json, "toplam");
    // Three numbered sections here, against six in the film feed; each is read by its own pair of
    // lines.
    out.tvcatTitle01 = optText(json, "tvcat_title01");
    out.tvcatList01 = requiredList<CommonItemVideo>(json, "tvcat_list01");
    out.tvcatTitle02 = optText(json, "tvcat_title02");
    out.tvcatList02 = requiredList<CommonItemVideo>(json, "tvcat_list02");
    out.tvcatTitle03 = optText(json, "tvcat_title03");
    out.tvcatList03 = requiredList<CommonItemVideo>(json, "tvcat_list03");
    out.recommendForyouTitle = optText(json, "recommend_foryou_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Needs recommendForyou already read, as it copies the items from there into the rows.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json OperaHomeData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["cattur"] = writeList(cattur);
    out["recommend_cat_title"] = write(recommendCatTitle);
    out["recommend"] = writeList(recommend);
    out["hot_tv_cat_title"] = write(hotTvCatTitle);
    out["hot_tv"] = writeList(hotTv);
    out["toplam"] = writeList(toplam);
    out["tvcat_title01"] = write(tvcatTitle01);
    out["tvcat_list01"] = writeList(tvcatList01);
    out["tvcat_title02"] = write(tvcatTitle02);
    out["tvcat_list02"] = writeList(tvcatList02);
    out["tvcat_title03"] = write(tvcatTitle03);
    out["tvcat_list03"] = writeList(tvcatList03);
    out["recommend_foryou_title"] = write(recommendForyouTitle);
    // The flat list is written, not the rows, so pages added later are missing from the result.
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

OperaHomeEntity OperaHomeEntity::fromJson(const Json& json) {
    expectObject(json);
    OperaHomeEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<OperaHomeData>(json, "data");
    return out;
}

Json OperaHomeEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
