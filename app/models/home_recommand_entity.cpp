/*
 * Turns the main feed's reply into structs and back. HomeRecommandEntity takes the outer code and
 * msg and leaves "data" to HomeRecommandData, which reads the section titles and lists and then
 * cuts the last list into rows of six. Later pages reach those rows through addRecommandItem.
 * Writing uses the same keys but leaves the rows out.
 */
#include "models/home_recommand_entity.h"

using namespace kit::json;

void HomeRecommandData::addRecommandItem(const std::vector<CommonItemVideo>& items) {
    // Each call starts a new row: after a first batch of 8 (rows of 6 and 2), a batch of 7 adds
    // rows of 6 and 1 and leaves the row of 2 alone.
    appendRecommandRows(loadMoreRecommandItems, items);
}

HomeRecommandData HomeRecommandData::fromJson(const Json& json) {
    expectObject(json);
    HomeRecommandData out;
    out.slider = requiredList<MySliderDate>(json, "slider");
    out.recommendCatTitle = optText(json, "recommend_cat_title");
    out.recommend = requiredList<CommonItemVideo>(json, "recommend");
    out.hotTvCatTitle = optText(json, "hot_tv_cat_title");
    out.hotTv = requiredList<CommonItemVideo>(json, "hot_tv");
    out.tvplayCatTitle = optText(json, "tvplay_cat_title");
    out.tvplayList = requiredList<CommonItemVideo>(json, "tvplay_list");
    out.hotMovieCatTitle = optText(json, "hot_movie_cat_title");
    out.hotMovie = requiredList<CommonItemVideo>(json, "hot_movie");
    out.movieCatTitle = optText(json, "movie_cat_title");
    out.movieList = requiredList<CommonItemVideo>(json, "movie_list");
    // This section has no title key, and its entries are link items with text ids, not cards.
    out.homeRecommendStar = requiredList<HomeRecommendStar>(json, "home_recommend_star");
    out.kartonCatTitle = optText(json, "karton_cat_title");
    out.kartonList = requiredList<CommonItemVideo>(json, "karton_list");
    out.programmaCatTitle = optText(json, "programma_cat_title");
    out.programmaList = requiredList<CommonItemVideo>(json, "programma_list");
    out.mvCatTitle = optText(json, "mv_cat_title");
    out.mvList = requiredList<CommonItemVideo>(json, "mv_list");
    // The key has "cat" in it here; the film, series and music-video feeds use
    // "recommend_foryou_title".
    out.recommendForyouCatTitle = optText(json, "recommend_foryou_cat_title");
    out.recommendForyou = requiredList<CommonItemVideo>(json, "recommend_foryou");
    // Must follow the read above, since the rows are cut from that list; called earlier, it would
    // find the list empty and add nothing.
    out.addRecommandItem(out.recommendForyou);
    return out;
}

Json HomeRecommandData::toJson() const {
    Json out = Json::object();
    out["slider"] = writeList(slider);
    out["recommend_cat_title"] = write(recommendCatTitle);
    out["recommend"] = writeList(recommend);
    out["hot_tv_cat_title"] = write(hotTvCatTitle);
    out["hot_tv"] = writeList(hotTv);
    out["tvplay_cat_title"] = write(tvplayCatTitle);
    out["tvplay_list"] = writeList(tvplayList);
    out["hot_movie_cat_title"] = write(hotMovieCatTitle);
    out["hot_movie"] = writeList(hotMovie);
    out["movie_cat_title"] = write(movieCatTitle);
    out["movie_list"] = writeList(movieList);
    out["home_recommend_star"] = writeList(homeRecommendStar);
    out["karton_cat_title"] = write(kartonCatTitle);
    out["karton_list"] = writeList(kartonList);
    out["programma_cat_title"] = write(programmaCatTitle);
    out["programma_list"] = writeList(programmaList);
    out["mv_cat_title"] = write(mvCatTitle);
    out["mv_list"] = writeList(mvList);
    out["recommend_foryou_cat_title"] = write(recommendForyouCatTitle);
    // Items added later through addRecommandItem are only in the rows, so they are not written and
    // do not come back when this JSON is read again.
    out["recommend_foryou"] = writeList(recommendForyou);
    return out;
}

HomeRecommandEntity HomeRecommandEntity::fromJson(const Json& json) {
    expectObject(json);
    HomeRecommandEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    // Read whatever code holds; a caller that depends on the reply's result must look at code
    // itself.
    out.data = requiredObject<HomeRecommandData>(json, "data");
    return out;
}

Json HomeRecommandEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
