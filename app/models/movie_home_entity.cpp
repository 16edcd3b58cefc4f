/*
 * Reads the film feed into structs and writes it back. The entity handles code and msg, and its
 * data struct handles the banner, category buttons, sections and recommended items. Once the
 * recommended list is read, it is cut into rows of six, and addRecommandItem appends more rows for
 * further pages. The rows stay out of the JSON, so a write followed by a read rebuilds them from
 * recommendForyou alone.
 */
#include "models/movie_home_entity.h"

using namespace kit::json;

void MovieHomeData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    // A short last row is not topped up: 13 items give rows of 6, 6 and 1, and 5 more add a row of
    // 5 after them.
    appendRecommandRows(loadMoreRecommandItems, items);
}

MovieHomeData MovieHomeData::fromJson(const Json& json) {
    expectObject(json);
    MovieHomeData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    out.cattur = requiredList<Cattur>(json, "cattur");
    out.recommendCatTitle = optText(json, "recommend_cat_title");
    out.recommend = requiredList<CommonItemVideo>(json, "recommend");
    out.hotMovieCatTitle = optText(json, "hot_movie_cat_title");
    // The key that follows "hot_movie_cat_title" is "movie_tv" here, not "hot_movie" as in the
    // main feed.
    out.movieTv = requiredList<CommonItemVideo>(json, "movie_tv");
    // This list has no title key beside it.
    out.toplam = requiredList<CommonItemVideo>(json, "toplam");
    // The six numbered sections are separate keys, not an array, so one more section needs new
    // fields and new lines in both fromJson and toJson.
    out.moviecatTitle01 = optText(json, "moviecat_title01");
    out.moviecatList01 = requiredList<CommonItemVideo>(json, "moviecat_list01");
    out.moviecatTitle02 = optText(json, "moviecat_title02");
    out.moviecatList02 = requiredList<CommonItemVideo>(json, "moviecat_list02");
    out.moviecatTitle03 = optText(json, "moviecat_title03");
    out.moviecatList03 = requiredList<CommonItemVideo>(json, "moviecat_list03");
    out.moviecatTitle04 = optText(json, "moviecat_title04");
    out.moviecatList04 = requiredList<CommonItemVideo>(json, "moviecat_list04");
    out.moviecatTitle05 = optText(json, "moviecat_title05");
    out.moviecatList05 = requiredList<CommonItemVideo>(json, "moviecat_list05");
    out.moviecatTitle06 = optText(json, "moviecat_title06");
    out.moviecatList06 = requiredList<CommonItemVideo>(json, "moviecat_list06");
    out.recommendForyouTitle = optText(json, "recommend_foryou_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Has to come after recommendForyou is filled; on an empty list it adds no row.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json MovieHomeData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["cattur"] = writeList(cattur);
    out["recommend_cat_title"] = write(recommendCatTitle);
    out["recommend"] = writeList(recommend);
    out["hot_movie_cat_title"] = write(hotMovieCatTitle);
    out["movie_tv"] = writeList(movieTv);
    out["toplam"] = writeList(toplam);
    out["moviecat_title01"] = write(moviecatTitle01);
    out["moviecat_list01"] = writeList(moviecatList01);
    out["moviecat_title02"] = write(moviecatTitle02);
    out["moviecat_list02"] = writeList(moviecatList02);
    out["moviecat_title03"] = write(moviecatTitle03);
    out["moviecat_list03"] = writeList(moviecatList03);
    out["moviecat_title04"] = write(moviecatTitle04);
    out["moviecat_list04"] = writeList(moviecatList04);
    out["moviecat_title05"] = write(moviecatTitle05);
    out["moviecat_list05"] = writeList(moviecatList05);
    out["moviecat_title06"] = write(moviecatTitle06);
    out["moviecat_list06"] = writeList(moviecatList06);
    out["recommend_foryou_title"] = write(recommendForyouTitle);
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

MovieHomeEntity MovieHomeEntity::fromJson(const Json& json) {
    expectObject(json);
    MovieHomeEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    // The code read above does not decide whether data is read, so it is the caller who judges the
    // reply.
    out.data = requiredObject<MovieHomeData>(json, "data");
    return out;
}

Json MovieHomeEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
