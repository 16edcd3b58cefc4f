// JSON layouts of the content service's replies, built from the sample catalogue. Every
// function returns the `data` part; `envelope` wraps it. URLs are absolute on the service's
// own origin, so the builder is made once the port is known.
#pragma once

#include "service/catalogue.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace service {

using Json = nlohmann::ordered_json;

Json envelope(int code, const std::string& msg, Json data);

// What the replies need to know about the viewer of a request.
struct Viewer {
    bool loggedIn = false;
    bool vip = false;
    std::string vipEndTime;
};

struct CategoryFilter {
    int type = 2;
    std::string catId = "0";
    std::string cityId = "0";
    std::string year = "0";
    std::string hasType = "0";
    std::string order = "0";
};

inline constexpr int kRecommendPoolSize = 132;  // 60 + 60 + 12 at the feeds' limit of 60

class Replies {
  public:
    Replies(const Catalogue& catalogue, std::string origin);

    const std::string& origin() const { return origin_; }

    // Addresses of the generated images, the clip and the installer.
    std::string imageUrl(const std::string& kind, int64_t id) const;
    std::string posterUrl(const Title& t) const;
    std::string episodeUrl(const Title& t, const Episode& e) const;
    std::string clipUrl() const;
    std::string installerUrl(int entry) const;

    Json navbar(Lang lang) const;
    // One page of a home feed; tab is the tab type ("recommend", "tv", "movie", "cartoon",
    // "ZongYi", "Mv"). Page 1 carries every section, later pages only "recommend_foryou".
    Json feed(const std::string& tab, int page, int limit, Lang lang) const;
    Json detail(const Title& t, Lang lang, const Viewer& viewer, bool favourite) const;
    Json comments(const Title& t, int page, int limit, Lang lang,
                  const std::set<int64_t>& liked) const;
    Json hot(int type, const std::string& period, int page, int limit, Lang lang) const;
    Json starList(int page, int limit, Lang lang) const;
    Json starShow(const Star& s, int page, int limit, Lang lang) const;
    Json albumList(int page, int limit, Lang lang) const;
    Json albumShow(const Album& a, int page, int limit, Lang lang) const;
    Json category(const CategoryFilter& filter, int page, int limit, Lang lang) const;
    Json search(const std::string& text, int page, int limit, Lang lang) const;
    // Favourites, newest first, of one type code (0 all, 7 stars, 8 albums, else a title kind).
    Json favourites(const std::vector<int64_t>& ids, int type, int page, int limit,
                    Lang lang) const;
    Json help(Lang lang) const;
    Json userInfo(const Viewer& viewer) const;
    Json vipIndex(const Viewer& viewer, Lang lang) const;
    Json desktopUpdate(const std::string& version0, const std::string& version1, Lang lang) const;
    Json androidUpdate(const std::string& version, Lang lang) const;

    // The two lines drawn on a generated image, or false for an unknown image.
    bool imageCaption(const std::string& kind, int64_t id, Text& caption) const;

    // Comment number n (1-based) of a title exists.
    bool hasComment(const Title& t, int64_t commentId) const;
    bool knownFavourite(int64_t id) const;

    static const char* kNickname;

  private:
    Json card(const Title& t, Lang lang) const;
    Json albumCard(const Album& a, Lang lang) const;
    Json slider(const std::vector<int64_t>& targets, Lang lang) const;
    Json cattur(const std::vector<int>& genres, const std::vector<int>& regions, Lang lang) const;
    Json cards(const std::vector<const Title*>& titles, Lang lang) const;
    std::vector<const Title*> pick(int kindCode, int offset, int count) const;
    std::vector<const Title*> hottest(int kindCode, int count) const;
    std::vector<const Title*> where(int kindCode, int catId, int cityId, int count) const;
    std::vector<const Title*> pool(int kindCode) const;
    Json recommendPage(int kindCode, int page, int limit, Lang lang) const;

    const Catalogue& c_;
    std::string origin_;
};

}  // namespace service
