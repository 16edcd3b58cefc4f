/*
 * Reads and writes a further page of recommended items, with code and msg outside and the list
 * inside "data". No rows are cut here, as each feed's addRecommandItem does that.
 */
#include "models/home_recommand_load_more.h"

using namespace kit::json;

HomeRecommandLoadMoreData HomeRecommandLoadMoreData::fromJson(const Json& json) {
    expectObject(json);
    HomeRecommandLoadMoreData out;
    // Same item type as the feeds' own list, so it can be passed straight to addRecommandItem.
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    return out;
}

Json HomeRecommandLoadMoreData::toJson() const {
    Json out = Json::object();
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

HomeRecommandLoadMore HomeRecommandLoadMore::fromJson(const Json& json) {
    expectObject(json);
    HomeRecommandLoadMore out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<HomeRecommandLoadMoreData>(json, "data");
    return out;
}

Json HomeRecommandLoadMore::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
