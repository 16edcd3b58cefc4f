/*
 * Turns catalogue records into the JSON bodies of the service's replies. A typical method gathers
 * pointers to titles, stars or albums in catalogue order, filters or sorts those pointers, cuts
 * one page out with pageOf and writes each record as an object in the requested language. The
 * catalogue and the address prefix are set in the constructor and the methods are const, so what
 * varies with the user (viewer, likes, favourites) comes in as arguments. Several methods
 * dereference lookups directly and so rely on a consistent catalogue, in which the ids that
 * records hold resolve. Image addresses written here name a kind and an id, which imageCaption
 * later checks and labels.
 */
#include "service/replies.h"

#include "service/catalogue_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace service {

namespace {

// Cuts out one page, counting pages from 1; a page below 1 is read as 1. With 14 entries and a
// limit of 5, page 3 starts at 10 and ends at 14, so it holds four entries. A limit below 1 or a
// page past the end gives an empty list, not an error.
template <class T>
std::vector<T> pageOf(const std::vector<T>& all, int page, int limit) {
    if (page < 1) page = 1;
    if (limit < 1) return {};
    // Both factors are widened before they are multiplied, because a large page times limit could
    // overflow int.
    const size_t start = static_cast<size_t>(page - 1) * static_cast<size_t>(limit);
    if (start >= all.size()) return {};
    const size_t end = std::min(all.size(), start + static_cast<size_t>(limit));
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(start),
                          all.begin() + static_cast<std::ptrdiff_t>(end));
}

// Keeps the trailing zero, which a JSON number would not: 8 becomes "8.0".
std::string oneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The title's scoreKind decides the JSON type of the score as well as its precision. A score of
// 7.86 goes out as the integer 7 for kind 1, the text "7.9" for kind 2 and the number 7.9 for any
// other kind.
Json scoreJson(const Title& t) {
    const double rounded = std::round(t.score * 10) / 10;
    switch (t.scoreKind) {
        case 1:
            // Truncates the stored score, not the rounded one: 7.96 must give 7 here, while
            // rounding first would make it 8.
            return static_cast<int64_t>(t.score);
        case 2:
            return oneDecimal(rounded);
        default:
            return rounded;
    }
}

Text sectionTitle(const char* ug, const char* zh) {
    return Text{ug, zh};
}

// Label of the "0" entry, meaning no restriction, that opens the genre, region, year and has_type
// rows in category.
const Text kAll{"ھەممىسى", "全部"};

}  // namespace

const char* Replies::kNickname = "ئالىم";

// Wraps a reply body in the common outer object. data is taken by value and moved in, so a caller
// that passes a temporary pays for no deep copy.
Json envelope(int code, const std::string& msg, Json data) {
    Json j;
    j["code"] = code;
    j["msg"] = msg;
    j["data"] = std::move(data);
    return j;
}

// The paths appended to origin begin with a slash, so origin has to come without one at its end.
Replies::Replies(const Catalogue& catalogue, std::string origin)
    : c_(catalogue), origin_(std::move(origin)) {}

// Builds the address from kind and id without checking that either exists. The ending is .jpg even
// where renderImage falls back to PNG. The kinds used by callers have to be known to both
// imageSize and imageCaption.
std::string Replies::imageUrl(const std::string& kind, int64_t id) const {
    return origin_ + "/images/" + kind + "/" + std::to_string(id) + ".jpg";
}

// Titles of kind "mtv" get the landscape picture (480 by 270), the others the upright one (300 by
// 420).
std::string Replies::posterUrl(const Title& t) const {
    return imageUrl(t.kind == "mtv" ? "wide" : "poster", t.id);
}

// The query carries the title's own id, not e.vid, together with the episode's index. For title
// 1003 and index 2 it is "?vid=1003&index=2"; itemPlayer 2 selects the signed path and appends
// "&sign=" to that.
std::string Replies::episodeUrl(const Title& t, const Episode& e) const {
    const std::string q = "?vid=" + std::to_string(t.id) + "&index=" + std::to_string(e.index);
    // The client appends the signature directly to this address, so it ends with "sign=".
    if (e.itemPlayer == 2) return origin_ + "/media/signed/clip.mp4" + q + "&sign=";
    return origin_ + "/media/clip.mp4" + q;
}

std::string Replies::clipUrl() const {
    return origin_ + "/media/clip.mp4";
}

// Entry 0 is the .exe and any other value the .bin; desktopUpdate asks for 0 and 1.
std::string Replies::installerUrl(int entry) const {
    return origin_ + (entry == 0 ? "/download/velmor.exe" : "/download/velmor-desktop.bin");
}

// ---- small records ----

Json Replies::card(const Title& t, Lang lang) const {
    Json j;
    j["vid"] = t.id;
    j["title"] = t.name.in(lang);
    // The key is left out altogether when the ug text is empty, whichever language was asked for.
    if (!t.describe.ug.empty()) j["describe"] = t.describe.in(lang);
    j["is_vip"] = t.vip ? 1 : 0;
    j["item_type"] = t.kind;
    j["thumb"] = posterUrl(t);
    return j;
}

// Has the same keys as a title's card plus "url", so albums can stand in rows beside titles. The
// id goes out twice, as a number in "vid" and as text in "url", and "describe" holds the number of
// titles instead of a description.
Json Replies::albumCard(const Album& a, Lang lang) const {
    Json j;
    j["vid"] = a.id;
    j["title"] = a.name.in(lang);
    j["describe"] = std::to_string(a.titles.size());
    j["is_vip"] = 0;
    j["item_type"] = "toplam";
    j["thumb"] = imageUrl("album", a.id);
    j["url"] = std::to_string(a.id);
    return j;
}

// Keeps the order given and dereferences each pointer, so the list must not hold a null from a
// failed lookup.
Json Replies::cards(const std::vector<const Title*>& titles, Lang lang) const {
    Json arr = Json::array();
    for (const Title* t : titles) arr.push_back(card(*t, lang));
    return arr;
}

// Builds banner entries from ids that may belong to a title, a star or an album. The lookups run
// in that order and the first hit decides the action type; imageCaption resolves banner ids in the
// same order, so picture and entry agree.
Json Replies::slider(const std::vector<int64_t>& targets, Lang lang) const {
    Json arr = Json::array();
    int n = 0;
    for (int64_t target : targets) {
        Json j;
        // The counter moves on before the lookup, so an unknown target leaves a gap: if the second
        // of three is unknown, the ids are "100" and "102".
        j["id"] = std::to_string(100 + n++);
        if (const Title* t = c_.title(target)) {
            j["title"] = t->name.in(lang);
            j["url"] = std::to_string(t->id);
            j["content"] = t->describe.in(lang);
            j["thumb"] = imageUrl("banner", t->id);
            j["action_type"] = "videotmp";
            j["param"] = Json::array();
        } else if (const Star* s = c_.star(target)) {
            j["title"] = s->name.in(lang);
            j["url"] = std::to_string(s->id);
            j["content"] = s->occupation.in(lang);
            j["thumb"] = imageUrl("banner", s->id);
            j["action_type"] = "startmp";  // no "param": the key may be missing
        } else if (const Album* a = c_.album(target)) {
            j["title"] = a->name.in(lang);
            j["url"] = std::to_string(a->id);
            j["content"] = a->content.in(lang);
            j["thumb"] = imageUrl("banner", a->id);
            j["action_type"] = "specialtmp";
            // An album entry names its item type and numeric id here; a title entry sends an empty
            // array in this place.
            j["param"] = Json::array({"toplam", a->id});
        } else {
            continue;
        }
        arr.push_back(std::move(j));
    }
    return arr;
}

// Lists the genre buttons first, then the region buttons, each in the order given.
Json Replies::cattur(const std::vector<int>& genres, const std::vector<int>& regions,
                     Lang lang) const {
    Json arr = Json::array();
    for (int g : genres) {
        Json j;
        j["title"] = c_.genreName(g).in(lang);
        j["type"] = "cat";
        j["cat_id"] = g;
        arr.push_back(std::move(j));
    }
    for (size_t i = 0; i < regions.size(); ++i) {
        Json j;
        j["title"] = c_.regionName(regions[i]).in(lang);
        j["type"] = "city";
        // The last region button carries its id under the older key only.
        if (i + 1 == regions.size()) {
            // The key stays present with a null value. For two regions the first sends its id in
            // "cat_id"; the second sends null there and its id in "cat".
            j["cat_id"] = nullptr;
            j["cat"] = regions[i];
        } else {
            j["cat_id"] = regions[i];
        }
        arr.push_back(std::move(j));
    }
    return arr;
}

// Takes count titles of a kind starting at offset and wraps past the end. With 10 titles, offset 8
// and count 4 the positions are 8, 9, 0 and 1. The loop also stops at the list's size, so a short
// list gives fewer entries instead of repeating one. offset must not be negative.
std::vector<const Title*> Replies::pick(int kindCode, int offset, int count) const {
    const std::vector<const Title*> all = c_.ofKind(kindCode);
    std::vector<const Title*> out;
    if (all.empty()) return out;
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i)
        out.push_back(all[static_cast<size_t>(offset + i) % all.size()]);
    return out;
}

// Sorts a local list of pointers, so the catalogue's own order stays as it was. The stable sort
// leaves titles with equal hotMonth in catalogue order, which keeps the result the same from one
// request to the next.
std::vector<const Title*> Replies::hottest(int kindCode, int count) const {
    std::vector<const Title*> all = c_.ofKind(kindCode);
    std::stable_sort(all.begin(), all.end(),
                     [](const Title* a, const Title* b) { return a->hotMonth > b->hotMonth; });
    if (static_cast<int>(all.size()) > count) all.resize(static_cast<size_t>(count));
    return all;
}

// Returns the first count titles that fit; a catId or cityId of 0 places no restriction on that
// field. count has to be at least 1, because it is compared only after a title was added.
std::vector<const Title*> Replies::where(int kindCode, int catId, int cityId, int count) const {
    std::vector<const Title*> out;
    for (const Title* t : c_.ofKind(kindCode)) {
        if ((catId && t->catId != catId) || (cityId && t->cityId != cityId)) continue;
        out.push_back(t);
        if (static_cast<int>(out.size()) == count) break;
    }
    return out;
}

// The recommended-for-you list of a tab: its own kind first (0: every kind in turn), then
// the other titles, always kRecommendPoolSize entries.
std::vector<const Title*> Replies::pool(int kindCode) const {
    std::vector<const Title*> out;
    if (kindCode == 0) {
        std::vector<std::vector<const Title*>> byKind;
        for (int code : {1, 2, 3, 5, 10}) byKind.push_back(c_.ofKind(code));
        // Round i takes the title at position i of each kind, so the output runs 1, 2, 3, 5, 10
        // and then starts over; a kind that has run out is passed over. Only the size ends this
        // loop, so the five kinds together must hold at least kRecommendPoolSize titles.
        for (size_t i = 0; out.size() < static_cast<size_t>(kRecommendPoolSize); ++i)
            for (const auto& list : byKind)
                if (i < list.size() && out.size() < static_cast<size_t>(kRecommendPoolSize))
                    out.push_back(list[i]);
        return out;
    }
    const std::vector<const Title*> own = c_.ofKind(kindCode);
    // Starts at position 40 and wraps, so each own title comes at most once: with 60 titles the
    // order is 40 to 59, then 0 to 39.
    for (size_t i = 0; i < own.size() && out.size() < static_cast<size_t>(kRecommendPoolSize); ++i)
        out.push_back(own[(i + 40) % own.size()]);
    for (const Title& t : c_.titles) {
        if (out.size() >= static_cast<size_t>(kRecommendPoolSize)) break;
        // Skipping the tab's own kind keeps the titles added above from appearing a second time.
        if (t.kindCode != kindCode) out.push_back(&t);
    }
    return out;
}

// The pool is rebuilt for each request but comes out in the same order, so successive pages join
// without repeats as long as the limit stays the same. Past the pool's end the array is empty.
Json Replies::recommendPage(int kindCode, int page, int limit, Lang lang) const {
    return cards(pageOf(pool(kindCode), page, limit), lang);
}

// ---- home ----

Json Replies::navbar(Lang lang) const {
    struct Tab {
        Text title;
        const char* type;
        int cat;
    };
    // The type strings are the ones feed compares with, and cat is the kind code feed derives from
    // them: "tv" is 2, "Mv" is 5. "recommend" and "all" both carry 0 and both fall through to
    // feed's home layout.
    const std::vector<Tab> tabs = {
        {{"تەۋسىيە", "推荐"}, "recommend", 0}, {{"قىسىملىق", "电视剧"}, "tv", 2},
        {{"كىنو", "电影"}, "movie", 1},        {{"كارتونلار", "动漫"}, "cartoon", 3},
        {{"پروگرامما", "综艺"}, "ZongYi", 10}, {{"ناخشىلار MV", "音乐"}, "Mv", 5},
        {{"بارلىق", "全部"}, "all", 0},
    };
    Json arr = Json::array();
    for (const Tab& t : tabs) {
        Json j;
        j["title"] = t.title.in(lang);
        j["type"] = t.type;
        j["cat"] = t.cat;
        arr.push_back(std::move(j));
    }
    Json data;
    data["navbar"] = std::move(arr);
    return data;
}

// Page 1 carries the whole layout of a tab, with banners, titled rows and the start of the
// recommended list. Later pages carry only the next part of that list, which lets the client
// append it while scrolling.
Json Replies::feed(const std::string& tab, int page, int limit, Lang lang) const {
    // Stays 0 for any tab name not matched below, so an unknown tab gets the home layout.
    int kind = 0;
    if (tab == "tv")
        kind = 2;
    else if (tab == "movie")
        kind = 1;
    else if (tab == "cartoon")
        kind = 3;
    else if (tab == "ZongYi")
        kind = 10;
    else if (tab == "Mv")
        kind = 5;

    Json d;
    if (page > 1) {
        d["recommend_foryou"] = recommendPage(kind, page, limit, lang);
        return d;
    }
    const Text foryou = sectionTitle("سىزگە تەۋسىيە", "为你推荐");
    // Reads count consecutive album ids from first on. An id without an album is skipped, so the
    // row may be shorter than count.
    auto albumCards = [&](int64_t first, int count) {
        Json arr = Json::array();
        for (int i = 0; i < count; ++i)
            if (const Album* a = c_.album(first + i)) arr.push_back(albumCard(*a, lang));
        return arr;
    };

    if (kind == 0) {
        d["slider"] = slider(
            {ids::kMovieFree, ids::kSeries45, ids::kStarMany, ids::kAlbumMany, ids::kFirstMtv},
            lang);
        d["recommend_cat_title"] = sectionTitle("تەۋسىيە", "推荐").in(lang);
        std::vector<const Title*> mixed;
        // These ids are looked up without a check and cards dereferences the results, so each must
        // remain a title in the catalogue.
        for (int64_t id : {1003, 1205, 1360, 1460, 1560, 1007, 1210, 1370})
            mixed.push_back(c_.title(id));
        d["recommend"] = cards(mixed, lang);
        d["hot_tv_cat_title"] = sectionTitle("ئاۋات قىسىملىقلار", "热门剧集").in(lang);
        d["hot_tv"] = cards(hottest(2, 14), lang);
        d["tvplay_cat_title"] = sectionTitle("قىسىملىق فىلىملەر", "电视剧").in(lang);
        d["tvplay_list"] = cards(pick(2, 20, 12), lang);
        d["hot_movie_cat_title"] = sectionTitle("ئاۋات كىنولار", "热门电影").in(lang);
        d["hot_movie"] = cards(hottest(1, 14), lang);
        d["movie_cat_title"] = sectionTitle("كىنولار", "电影").in(lang);
        d["movie_list"] = cards(pick(1, 30, 12), lang);
        Json stars = Json::array();
        // Indexes the first twelve stars directly, so the catalogue has to hold at least that
        // many.
        for (int i = 0; i < 12; ++i) {
            const Star& s = c_.stars[static_cast<size_t>(i)];
            Json j;
            j["id"] = std::to_string(s.id);
            j["title"] = s.name.in(lang);
            j["url"] = std::to_string(s.id);
            j["content"] = s.occupation.in(lang);
            j["thumb"] = imageUrl("star", s.id);
            j["action_type"] = "startmp";
            j["param"] = Json::array();
            stars.push_back(std::move(j));
        }
        d["home_recommend_star"] = std::move(stars);
        d["karton_cat_title"] = sectionTitle("كارتونلار", "动漫").in(lang);
        d["karton_list"] = cards(pick(3, 0, 14), lang);
        d["programma_cat_title"] = sectionTitle("پروگراممىلار", "综艺节目").in(lang);
        d["programma_list"] = cards(pick(10, 0, 14), lang);
        d["mv_cat_title"] = sectionTitle("mv ناخشىلار", "MV音乐").in(lang);
        d["mv_list"] = cards(pick(5, 0, 14), lang);
        d["recommend_foryou_cat_title"] = foryou.in(lang);
        // Uses the caller's limit for the first page as well; otherwise page 2 would skip or
        // repeat titles.
        d["recommend_foryou"] = recommendPage(0, 1, limit, lang);
        return d;
    }

    const std::vector<const Title*> own = c_.ofKind(kind);
    std::vector<int64_t> banners;
    // Takes positions 0, 7, 14 and 21 without a bounds check, so each kind that has a tab needs at
    // least 22 titles.
    for (int i = 0; i < 4; ++i) banners.push_back(own[static_cast<size_t>(i * 7)]->id);
    d["slider"] = slider(banners, lang);

    if (kind == 1) {
        d["cattur"] = cattur({11, 12, 13, 14}, {ids::kRegionA, ids::kRegionB}, lang);
        d["recommend_cat_title"] = sectionTitle("تەۋسىيە كىنولار", "推荐电影").in(lang);
        d["recommend"] = cards(pick(1, 50, 14), lang);
        d["hot_movie_cat_title"] = sectionTitle("ئاۋات كىنولار", "热门电影").in(lang);
        d["movie_tv"] = cards(hottest(1, 14), lang);
        d["toplam"] = albumCards(ids::kFirstAlbum, 6);
        // Rows 1 to 3 are the regions the rows' "more" cards open; 4 to 6 are genres.
        const int regions[3] = {ids::kRegionA, ids::kRegionB, ids::kRegionC};
        for (int i = 0; i < 6; ++i) {
            // Gives the two-digit endings "01" to "06" that tie a row's title key to its list key.
            // The fixed leading zero works up to 9 rows.
            const std::string n = "0" + std::to_string(i + 1);
            if (i < 3) {
                const Text& r = c_.regionName(regions[i]);
                d["moviecat_title" + n] = Text{r.ug + " كىنولىرى", r.zh + "电影"}.in(lang);
                d["moviecat_list" + n] = cards(where(1, 0, regions[i], 14), lang);
            } else {
                // For i from 3 to 5 this gives genres 11, 12 and 13, shown in rows 04 to 06; the
                // where call below must use the same expression so that heading and list match.
                const Text& g = c_.genreName(11 + i - 3);
                d["moviecat_title" + n] = Text{g.ug + " كىنولىرى", g.zh + "片"}.in(lang);
                d["moviecat_list" + n] = cards(where(1, 11 + i - 3, 0, 14), lang);
            }
        }
        d["recommend_foryou_title"] = foryou.in(lang);
    } else if (kind == 2) {
        d["cattur"] = cattur({11, 12, 13}, {ids::kRegionA, ids::kRegionB, ids::kRegionC}, lang);
        d["recommend_cat_title"] = sectionTitle("تەۋسىيە قىسىملىقلار", "推荐剧集").in(lang);
        d["recommend"] = cards(pick(2, 30, 14), lang);
        d["hot_tv_cat_title"] = sectionTitle("ئاۋات قىسىملىقلار", "热门剧集").in(lang);
        d["hot_tv"] = cards(hottest(2, 14), lang);
        // The album rows of the tabs start at offsets 0, 10 and 18 from kFirstAlbum and take six
        // each, so no album is shown on two tabs.
        d["toplam"] = albumCards(ids::kFirstAlbum + 10, 6);
        const int regions[3] = {ids::kRegionA, ids::kRegionB, ids::kRegionC};
        for (int i = 0; i < 3; ++i) {
            const std::string n = "0" + std::to_string(i + 1);
            const Text& r = c_.regionName(regions[i]);
            d["tvcat_title" + n] = Text{r.ug + " قىسىملىقلىرى", r.zh + "剧"}.in(lang);
            d["tvcat_list" + n] = cards(where(2, 0, regions[i], 14), lang);
        }
        d["recommend_foryou_title"] = foryou.in(lang);
    } else if (kind == 3) {
        d["recommend"] = cards(pick(3, 20, 14), lang);
        d["hot_karton_cat_title"] = sectionTitle("ئاۋات كارتونلار", "热门动漫").in(lang);
        d["hot_karton"] = cards(hottest(3, 14), lang);
        d["toplam"] = albumCards(ids::kFirstAlbum + 18, 6);
        d["recommend_foryou_title"] = foryou.in(lang);
    } else if (kind == 10) {
        d["hot_programma_cat_title"] = sectionTitle("ئاۋات پروگراممىلار", "热门综艺").in(lang);
        d["hot_programma"] = cards(hottest(10, 14), lang);
        d["recommend_foryou_title"] = foryou.in(lang);
    } else {
        // Only kind 5 gets here, since 0 returned earlier and 1, 2, 3 and 10 have their own
        // branches.
        d["recommend"] = cards(pick(5, 20, 14), lang);
        d["hot_mv_cat_title"] = sectionTitle("ئاۋات ناخشىلار", "热门MV").in(lang);
        d["hot_mv"] = cards(hottest(5, 14), lang);
        d["recommend_foryou_title"] = foryou.in(lang);
    }
    d["recommend_foryou"] = recommendPage(kind, 1, limit, lang);
    return d;
}

// ---- detail and comments ----

Json Replies::detail(const Title& t, Lang lang, const Viewer& viewer, bool favourite) const {
    // Names the genre and region once, since each is used both in the joined "info" line and in a
    // field of its own.
    const Text& genre = c_.genreName(t.catId);
    const Text& region = c_.regionName(t.cityId);
    Json view;
    view["id"] = t.id;
    view["title"] = t.name.in(lang);
    view["info"] = std::to_string(t.year) + " | " + region.in(lang) + " | " + genre.in(lang);
    // The membership counts only for a logged-in viewer, as does the favourite mark further down.
    // This flag is a number, while "is_collection" is the text "1" or "0".
    view["user_is_vip"] = viewer.loggedIn && viewer.vip ? 1 : 0;
    view["infos"] = Text{"يېڭىلانغان ۋاقتى " + t.upTime, "更新时间 " + t.upTime}.in(lang);
    view["cat_name"] = genre.in(lang);
    view["city_name"] = region.in(lang);
    view["age_name"] = std::to_string(t.year);
    view["score"] = scoreJson(t);
    view["comment"] = t.commentCount;
    view["up_time"] = t.upTime;
    // Passed on as the title stores it, whereas cards turn the same field into 1 or 0.
    view["is_vip"] = t.vip;
    view["item_type"] = t.kind;
    view["content"] = t.content.in(lang);
    view["thumb"] = posterUrl(t);
    view["is_collection"] = viewer.loggedIn && favourite ? "1" : "0";
    if (t.id % 2 == 0) {  // odd titles come without an advert record
        Json ad;
        // The remainder keeps the id between "900" and "906"; title 1004 gives 1004 % 7 = 3 and so
        // "903".
        ad["id"] = std::to_string(900 + t.id % 7);
        ad["title"] = Text{"ئېلان", "广告"}.in(lang);
        ad["url"] = "";
        ad["content"] = "";
        ad["thumb"] = imageUrl("banner", t.id);
        ad["action_type"] = "none";
        view["ad01"] = std::move(ad);
    }
    Json actors = Json::array();
    for (int64_t sid : t.stars) {
        // Dereferenced without a check, so each id in t.stars has to name an existing star.
        const Star* s = c_.star(sid);
        Json j;
        j["vid"] = s->id;
        j["title"] = s->name.in(lang);
        j["describe"] = s->occupation.in(lang);
        j["is_vip"] = 0;
        j["item_type"] = "star";
        j["thumb"] = imageUrl("star", s->id);
        actors.push_back(std::move(j));
    }
    view["actor_list"] = std::move(actors);
    Json episodes = Json::array();
    for (const Episode& e : t.episodes) {
        Json j;
        j["vid"] = e.vid;
        j["item_player"] = e.itemPlayer;
        j["index"] = e.index;
        // Without a value the key is absent, which differs from sending 0.
        if (e.freeTime) j["free_time"] = *e.freeTime;
        j["url"] = episodeUrl(t, e);
        j["icon"] = 0;
        // The same value goes out as text or as a number, as the episode's typeAsText says, so a
        // reader of "type" must accept both.
        if (e.typeAsText)
            j["type"] = std::to_string(e.type);
        else
            j["type"] = e.type;
        episodes.push_back(std::move(j));
    }
    view["child_list"] = std::move(episodes);

    Json data;
    data["view"] = std::move(view);
    Json strip = Json::array();
    // A title without an album leaves the strip an empty array, and "toplam" is sent all the same.
    // The album's titles are numbered from 1 in album order, and "chack" marks the one being
    // viewed.
    if (const Album* a = c_.album(t.album)) {
        int index = 1;
        for (int64_t tid : a->titles) {
            const Title* member = c_.title(tid);
            Json j;
            j["vid"] = member->id;
            j["title"] = member->name.in(lang);
            j["chack"] = member->id == t.id ? 1 : 0;
            j["index"] = index++;
            strip.push_back(std::move(j));
        }
    }
    data["toplam"] = std::move(strip);
    std::vector<const Title*> related;
    const std::vector<const Title*> same = c_.ofKind(t.kindCode);
    size_t at = 0;
    while (at < same.size() && same[at]->id != t.id) ++at;
    // Lists up to 12 titles that follow this one within its kind, wrapping at the end. With 5
    // titles and this one at position 3 the order is 4, 0, 1, 2; i starts at 1 and stays below the
    // size, so the title itself never appears.
    for (size_t i = 1; i < same.size() && related.size() < 12; ++i)
        related.push_back(same[(at + i) % same.size()]);
    data["relevant_list"] = cards(related, lang);
    return data;
}

// Undoes the numbering used by comments, where an id is the title's id times 100 plus a number
// from 1. For title 1003, id 100305 is comment 5. Both places must change together, and ids stay
// distinct between neighbouring titles only while a title has no more than 100 comments.
bool Replies::hasComment(const Title& t, int64_t commentId) const {
    const int64_t n = commentId - t.id * 100;
    return n >= 1 && n <= t.commentCount;
}

// Comments are not stored but computed from their number n, so the same comment reads the same on
// each request. Only the liked set changes anything, namely the support count and status.
Json Replies::comments(const Title& t, int page, int limit, Lang lang,
                       const std::set<int64_t>& liked) const {
    static const std::array<Text, 4> phrases = {{
        {"ناھايىتى ياخشى فىلىم ئىكەن", "非常好看"},
        {"قىزىقارلىق ئىكەن، يەنە كۆرىمەن", "很有意思，还要再看"},
        {"ئارتىسلار ياخشى ئويناپتۇ", "演员演得很好"},
        {"داۋامىنى كۈتىمىز", "期待续集"},
    }};
    static const std::array<const char*, 5> users = {"ئايگۈل", "Dilnur", "艾力", "مۇختەر", "古丽"};
    std::vector<int> numbers;
    for (int n = 1; n <= t.commentCount; ++n) numbers.push_back(n);
    Json list = Json::array();
    for (int n : pageOf(numbers, page, limit)) {
        const int64_t id = t.id * 100 + n;
        const bool likedNow = liked.count(id) > 0;
        Json j;
        j["id"] = id;
        j["vid"] = t.id;
        j["user_name"] = users[static_cast<size_t>(n) % users.size()];
        // Every third comment has an empty picture address. The others use avatars 1 to 7, the
        // range imageCaption accepts.
        j["thumb"] = n % 3 == 0 ? std::string() : imageUrl("avatar", n % 7 + 1);
        // A like adds one to the computed base: comment 8 has 56 % 50 = 6, or 7 once liked.
        j["support"] = (n * 7) % 50 + (likedNow ? 1 : 0);
        if (likedNow)
            j["support_status"] = true;
        else if (n % 4 == 1)
            j["support_status"] = nullptr;
        else
            j["support_status"] = false;
        // The day runs from 1 to 28 and is padded to two digits: comment 5 gives "06", comment 28
        // wraps to "01".
        j["update_time"] = "2024-05-" + std::string(n % 28 + 1 < 10 ? "0" : "") +
                           std::to_string(n % 28 + 1) + " 12:30";
        j["vip_status"] = n % 3 == 1 ? "1" : "0";
        j["content"] = phrases[static_cast<size_t>(n) % phrases.size()].in(lang);
        // Every fifth comment sends null here and the rest an empty text; it is never an array.
        if (n % 5 == 0)
            j["children_list"] = nullptr;
        else
            j["children_list"] = "";
        list.push_back(std::move(j));
    }
    Json data;
    // The total over all pages, not the number of entries in this one.
    data["comment"] = t.commentCount;
    data["comment_list"] = std::move(list);
    return data;
}

// ---- lists ----

Json Replies::hot(int type, const std::string& period, int page, int limit, Lang lang) const {
    std::vector<const Title*> all = c_.ofKind(type);
    // Any period other than "week" ranks by month.
    const bool week = period == "week";
    std::stable_sort(all.begin(), all.end(), [week](const Title* a, const Title* b) {
        return week ? a->hotWeek > b->hotWeek : a->hotMonth > b->hotMonth;
    });
    if (all.size() > 60) all.resize(60);  // a ranking lists the first 60
    Json list = Json::array();
    // Paging runs on the shortened ranking, so with a limit of 20 page 4 is already empty.
    for (const Title* t : pageOf(all, page, limit)) {
        Json j;
        j["vid"] = t->id;
        j["title"] = t->name.in(lang);
        j["thumb"] = posterUrl(*t);
        j["is_vip"] = t->vip ? 1 : 0;
        j["item_type"] = t->kind;
        list.push_back(std::move(j));
    }
    Json data;
    data["more_info"] = std::move(list);
    return data;
}

Json Replies::starList(int page, int limit, Lang lang) const {
    // Collects pointers so that pageOf copies those and not whole star records.
    std::vector<const Star*> all;
    for (const Star& s : c_.stars) all.push_back(&s);
    Json list = Json::array();
    for (const Star* s : pageOf(all, page, limit)) {
        Json j;
        j["id"] = s->id;
        j["title"] = s->name.in(lang);
        j["occupation"] = s->occupation.in(lang);
        j["total_item"] = static_cast<int64_t>(s->titles.size());
        j["thumb"] = imageUrl("star", s->id);
        list.push_back(std::move(j));
    }
    Json data;
    data["more_info"] = std::move(list);
    return data;
}

// The star's data goes out on every page, and "total_item" counts all of the star's titles, so the
// client can tell how many pages to expect.
Json Replies::starShow(const Star& s, int page, int limit, Lang lang) const {
    Json info;
    info["id"] = s.id;
    info["title"] = s.name.in(lang);
    info["describe"] = s.describe.in(lang);
    info["city_name"] = c_.regionName(s.cityId).in(lang);
    info["total_item"] = static_cast<int64_t>(s.titles.size());
    info["thumb"] = imageUrl("star", s.id);
    std::vector<const Title*> titles;
    // Each id has to resolve, because cards dereferences the pointers on the requested page.
    for (int64_t id : s.titles) titles.push_back(c_.title(id));
    Json data;
    data["info"] = std::move(info);
    data["movie"] = cards(pageOf(titles, page, limit), lang);
    return data;
}

Json Replies::albumList(int page, int limit, Lang lang) const {
    std::vector<const Album*> all;
    for (const Album& a : c_.albums) all.push_back(&a);
    Json list = Json::array();
    for (const Album* a : pageOf(all, page, limit)) {
        Json j;
        j["vid"] = a->id;
        j["title"] = a->name.in(lang);
        // Here "describe" is the album's text and the count goes in "total"; albumCard puts the
        // count in "describe".
        j["describe"] = a->content.in(lang);
        j["item_type"] = "toplam";
        j["thumb"] = imageUrl("album", a->id);
        j["total"] = static_cast<int64_t>(a->titles.size());
        list.push_back(std::move(j));
    }
    Json data;
    data["list"] = std::move(list);
    return data;
}

// Works like starShow: the album's data on every page, with only "list" cut to the page asked for.
Json Replies::albumShow(const Album& a, int page, int limit, Lang lang) const {
    Json info;
    info["id"] = a.id;
    info["title"] = a.name.in(lang);
    info["content"] = a.content.in(lang);
    info["thumb"] = imageUrl("album", a.id);
    info["total_item"] = static_cast<int64_t>(a.titles.size());
    std::vector<const Title*> titles;
    for (int64_t id : a.titles) titles.push_back(c_.title(id));
    Json data;
    data["info"] = std::move(info);
    data["list"] = cards(pageOf(titles, page, limit), lang);
    return data;
}

// Returns the filter rows with the current choice marked and the page of titles that pass all
// filters. The rows do not depend on the matches, so they are complete even when nothing is found.
Json Replies::category(const CategoryFilter& f, int page, int limit, Lang lang) const {
    // A filter left empty counts as "0", the value of the unrestricted entry, so that entry is
    // shown as checked.
    auto norm = [](const std::string& v) { return v.empty() ? std::string("0") : v; };
    const std::string catId = norm(f.catId), cityId = norm(f.cityId), year = norm(f.year),
                      hasType = norm(f.hasType), order = norm(f.order);
    auto item = [&](const std::string& title, const std::string& value, const char* name,
                    const std::string& current) {
        Json j;
        j["title"] = title;
        j["value"] = value;
        j["name"] = name;
        // Choices are compared as text. A value that equals none of the entries leaves its row
        // with nothing checked.
        j["check"] = value == current ? "1" : "0";
        return j;
    };
    Json rows = Json::array();
    Json genres = Json::array({item(kAll.in(lang), "0", "cat_id", catId)});
    for (const Choice& g : c_.genres)
        genres.push_back(item(g.name.in(lang), std::to_string(g.value), "cat_id", catId));
    rows.push_back(std::move(genres));
    Json regions = Json::array({item(kAll.in(lang), "0", "city_id", cityId)});
    for (const Choice& r : c_.regions)
        regions.push_back(item(r.name.in(lang), std::to_string(r.value), "city_id", cityId));
    rows.push_back(std::move(regions));
    Json years = Json::array({item(kAll.in(lang), "0", "year", year)});
    // Offers ten years. Titles from other years can still be seen through the "0" entry.
    for (int y = 2024; y >= 2015; --y)
        years.push_back(item(std::to_string(y), std::to_string(y), "year", year));
    rows.push_back(std::move(years));
    rows.push_back(
        Json::array({item(kAll.in(lang), "0", "has_type", hasType),
                     item(Text{"ھەقسىز", "免费"}.in(lang), "1", "has_type", hasType),
                     item(Text{"ئالى ئەزا", "会员"}.in(lang), "2", "has_type", hasType)}));
    rows.push_back(Json::array({item(Text{"ئادەتتىكى", "默认"}.in(lang), "0", "order", order),
                                item(Text{"ئەڭ يېڭى", "最新"}.in(lang), "1", "order", order),
                                item(Text{"ئەڭ ئاۋات", "最热"}.in(lang), "2", "order", order),
                                item(Text{"باھا", "评分"}.in(lang), "3", "order", order)}));

    std::vector<const Title*> matches;
    // The tests combine, so a title must pass every one. An unknown genre, region or year matches
    // nothing, while a has_type other than "1" or "2" filters nothing.
    for (const Title* t : c_.ofKind(f.type)) {
        if (catId != "0" && std::to_string(t->catId) != catId) continue;
        if (cityId != "0" && std::to_string(t->cityId) != cityId) continue;
        if (year != "0" && std::to_string(t->year) != year) continue;
        if (hasType == "1" && t->vip) continue;
        if (hasType == "2" && !t->vip) continue;
        matches.push_back(t);
    }
    // Any other order value keeps the order ofKind returned. The sorts are stable, so titles with
    // the same year, heat or score also stay in that order.
    if (order == "1")
        std::stable_sort(matches.begin(), matches.end(),
                         [](const Title* a, const Title* b) { return a->year > b->year; });
    else if (order == "2")
        std::stable_sort(matches.begin(), matches.end(),
                         [](const Title* a, const Title* b) { return a->hotMonth > b->hotMonth; });
    else if (order == "3")
        std::stable_sort(matches.begin(), matches.end(),
                         [](const Title* a, const Title* b) { return a->score > b->score; });

    Json list = Json::array();
    for (const Title* t : pageOf(matches, page, limit)) {
        Json j;
        j["vid"] = t->id;
        j["title"] = t->name.in(lang);
        j["describe"] = t->describe.in(lang);
        j["item_type"] = t->kind;
        j["thumb"] = posterUrl(*t);
        j["is_vip"] = t->vip ? 1 : 0;
        list.push_back(std::move(j));
    }
    Json data;
    data["filter"] = std::move(rows);
    data["list"] = std::move(list);
    return data;
}

// Looks for the text as a plain byte sequence in both the ug and zh names, whatever language the
// reply uses, so letter case matters. Titles come first, then stars; albums are not searched.
Json Replies::search(const std::string& text, int page, int limit, Lang lang) const {
    Json all = Json::array();
    if (text.empty()) {
        // An empty query lists the most watched titles of every kind.
        std::vector<const Title*> ranked;
        for (const Title& t : c_.titles) ranked.push_back(&t);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Title* a, const Title* b) { return a->hotMonth > b->hotMonth; });
        // Meant to shorten only: on a shorter list resize would append null pointers, which the
        // next loop dereferences, so the catalogue must hold at least 40 titles.
        ranked.resize(40);
        for (const Title* t : ranked) all.push_back(card(*t, lang));
    } else {
        for (const Title& t : c_.titles)
            if (t.name.ug.find(text) != std::string::npos ||
                t.name.zh.find(text) != std::string::npos)
                all.push_back(card(t, lang));
        for (const Star& s : c_.stars)
            if (s.name.ug.find(text) != std::string::npos ||
                s.name.zh.find(text) != std::string::npos) {
                Json j;
                j["vid"] = s.id;
                j["title"] = s.name.in(lang);
                j["describe"] = s.occupation.in(lang);
                j["is_vip"] = 0;
                j["item_type"] = "star";
                j["thumb"] = imageUrl("star", s.id);
                all.push_back(std::move(j));
            }
    }
    // pageOf works on a std::vector, so the JSON array's elements are copied into one first.
    std::vector<Json> items(all.begin(), all.end());
    Json list = Json::array();
    // The page is a separate copy that lives as long as the loop, so its elements can be moved
    // out.
    for (Json& j : pageOf(items, page, limit)) list.push_back(std::move(j));
    Json data;
    data["list"] = std::move(list);
    return data;
}

// Makes the same three lookups as favourites, so an id accepted here is one that favourites can
// show.
bool Replies::knownFavourite(int64_t id) const {
    return c_.title(id) || c_.star(id) || c_.album(id);
}

// Shows saved ids in the order given, and drops ids that no longer resolve. A type of 0 shows
// everything, 7 only stars, 8 only albums, and another value only titles of that kind code.
// Filtering comes before paging, so a page is not left short by entries of another type.
Json Replies::favourites(const std::vector<int64_t>& ids, int type, int page, int limit,
                         Lang lang) const {
    std::vector<Json> items;
    for (int64_t id : ids) {
        Json j;
        if (const Title* t = c_.title(id)) {
            if (type != 0 && type != t->kindCode) continue;
            j["vid"] = t->id;
            j["title"] = t->name.in(lang);
            j["describe"] = t->describe.in(lang);
            j["score"] = scoreJson(*t);
            j["is_vip"] = t->vip ? 1 : 0;
            j["item_type"] = t->kind;
            j["thumb"] = posterUrl(*t);
        } else if (const Star* s = c_.star(id)) {
            if (type != 0 && type != 7) continue;
            j["vid"] = s->id;
            j["title"] = s->name.in(lang);
            j["describe"] = s->occupation.in(lang);
            // Stars and albums have no score, but the key is still sent, as 0.
            j["score"] = 0;
            j["is_vip"] = 0;
            j["item_type"] = "star";
            j["thumb"] = imageUrl("star", s->id);
        } else if (const Album* a = c_.album(id)) {
            if (type != 0 && type != 8) continue;
            j["vid"] = a->id;
            j["title"] = a->name.in(lang);
            j["describe"] = a->content.in(lang);
            j["score"] = 0;
            j["is_vip"] = 0;
            j["item_type"] = "toplam";
            j["thumb"] = imageUrl("album", a->id);
        } else {
            continue;
        }
        items.push_back(std::move(j));
    }
    Json list = Json::array();
    for (Json& j : pageOf(items, page, limit)) list.push_back(std::move(j));
    Json data;
    data["filter"] = Json::array();
    data["list"] = std::move(list);
    return data;
}

// ---- account, membership, help, update ----

Json Replies::help(Lang lang) const {
    Json arr = Json::array();
    for (const HelpTopic& h : c_.help) {
        Json j;
        j["id"] = h.id;
        j["title"] = h.title.in(lang);
        j["content"] = h.content.in(lang);
        arr.push_back(std::move(j));
    }
    return arr;
}

// The id, nickname and picture are the same for each viewer; only the membership fields vary. A
// viewer without membership gets an empty end time even if vipEndTime holds one.
Json Replies::userInfo(const Viewer& viewer) const {
    Json j;
    j["uid"] = ids::kUid;
    j["nickname"] = kNickname;
    j["thumb"] = imageUrl("avatar", 1);
    j["vip_status"] = viewer.vip ? "1" : "0";
    j["vip_end_time"] = viewer.vip ? viewer.vipEndTime : std::string();
    return j;
}

// Joins the viewer's account data with the plans in catalogue order. The plans do not depend on
// the viewer.
Json Replies::vipIndex(const Viewer& viewer, Lang lang) const {
    Json plans = Json::array();
    for (const Plan& p : c_.plans) {
        Json j;
        j["id"] = p.id;
        j["title"] = p.title.in(lang);
        j["infos"] = p.infos.in(lang);
        j["infos_min"] = p.infosMin.in(lang);
        j["infos_max"] = p.infosMax.in(lang);
        j["org_price"] = p.orgPrice;
        j["price"] = p.price;
        j["check"] = p.check;
        plans.push_back(std::move(j));
    }
    Json data;
    data["info"] = userInfo(viewer);
    data["list"] = std::move(plans);
    return data;
}

// Sends exactly two entries. The loop index picks both the version and the installer, so version0
// belongs to the .exe and version1 to the .bin, and swapping either would offer the wrong file.
Json Replies::desktopUpdate(const std::string& version0, const std::string& version1,
                            Lang lang) const {
    Json arr = Json::array();
    for (int entry = 0; entry < 2; ++entry) {
        Json param;
        param["name"] = "1";
        param["value"] = installerUrl(entry);
        Json j;
        j["title"] = Text{"يېڭى نەشرى بار", "发现新版本"}.in(lang);
        j["v_code"] = entry == 0 ? version0 : version1;
        j["version_code"] = "100";
        j["param"] = Json::array({param});
        arr.push_back(std::move(j));
    }
    return arr;
}

// The entry has the same shape as those of desktopUpdate and still comes inside an array, though
// there is only one.
Json Replies::androidUpdate(const std::string& version, Lang lang) const {
    Json param;
    param["name"] = "1";
    param["value"] = origin_ + "/download/velmor.apk";
    Json j;
    j["title"] = Text{"يېڭى نەشرى بار", "发现新版本"}.in(lang);
    j["v_code"] = version;
    j["version_code"] = "1";
    j["param"] = Json::array({param});
    return Json::array({j});
}

// Decides whether an image address is valid and supplies its text. It returns false for an unknown
// kind or an id that does not fit the kind, and then leaves caption untouched. The kinds handled
// are the six that imageSize knows, so a new one has to be added in both.
bool Replies::imageCaption(const std::string& kind, int64_t id, Text& caption) const {
    if (kind == "avatar") {
        // These bounds match the avatars handed out: comments uses n % 7 + 1 and userInfo uses 1.
        if (id < 1 || id > 7) return false;
        // The names are empty, but renderImage adds the id itself, so an avatar can still show its
        // number.
        caption = {"", ""};
        return true;
    }
    // Both shapes accept any title; which of them a title is shown with is decided in posterUrl.
    if (kind == "poster" || kind == "wide") {
        const Title* t = c_.title(id);
        if (!t) return false;
        caption = t->name;
        return true;
    }
    if (kind == "star") {
        const Star* s = c_.star(id);
        if (!s) return false;
        caption = s->name;
        return true;
    }
    if (kind == "album") {
        const Album* a = c_.album(id);
        if (!a) return false;
        caption = a->name;
        return true;
    }
    if (kind == "banner") {
        // Banners exist for all three record types, because slider links them for titles, stars
        // and albums alike.
        if (const Title* t = c_.title(id))
            caption = t->name;
        else if (const Star* s = c_.star(id))
            caption = s->name;
        else if (const Album* a = c_.album(id))
            caption = a->name;
        else
            return false;
        return true;
    }
    return false;
}

}  // namespace service
