// The sample catalogue of the local content service: titles of every kind, their episodes,
// stars, albums, membership plans and help topics, in Uyghur and Chinese. Built once,
// deterministically, and read-only afterwards (the service's threads share it without locks).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace service {

enum class Lang { Ug, Zh };

// Reads the `lang` query value: "zh" is Chinese, anything else the Uyghur default.
Lang langFrom(const std::string& value);

struct Text {
    std::string ug;
    std::string zh;
    const std::string& in(Lang lang) const { return lang == Lang::Zh ? zh : ug; }
};

struct Episode {
    int64_t vid = 0;
    int index = 0;
    int itemPlayer = 1;       // 2: the client appends the playback signature to the address
    int type = 0;             // 1: a preview that stops at freeTime
    bool typeAsText = false;  // the service sends `type` as "1"/"0" for some episodes
    std::optional<int> freeTime;
};

struct Title {
    int64_t id = 0;
    std::string kind;  // "movie", "tv", "comic", "mtv", "tvshow"
    int kindCode = 0;  // 1, 2, 3, 5, 10
    Text name;
    Text describe;   // card overlay; empty for music videos
    Text content;    // description, with "&nbsp;" as the service writes it
    int catId = 0;   // genre
    int cityId = 0;  // region
    int year = 0;
    bool vip = false;
    int scoreKind = 0;  // 0: real number, 1: integer, 2: text
    double score = 0;
    int commentCount = 0;
    std::string upTime;
    int hotWeek = 0;
    int hotMonth = 0;
    std::vector<Episode> episodes;
    std::vector<int64_t> stars;  // cast
    int64_t album = 0;           // the album it belongs to, 0 for none
};

struct Star {
    int64_t id = 0;
    Text name;
    Text occupation;
    Text describe;
    int cityId = 0;
    std::vector<int64_t> titles;
};

struct Album {
    int64_t id = 0;
    std::string kind;
    Text name;
    Text content;
    std::vector<int64_t> titles;
};

struct Choice {
    int value = 0;
    Text name;
};

struct Plan {
    int64_t id = 0;
    Text title;
    Text infos;
    Text infosMin;
    Text infosMax;
    std::string orgPrice;
    std::string price;
    int check = 0;
};

struct HelpTopic {
    int64_t id = 0;
    Text title;
    Text content;
};

class Catalogue {
  public:
    static Catalogue build();

    const Title* title(int64_t id) const;
    const Star* star(int64_t id) const;
    const Album* album(int64_t id) const;
    const Plan* plan(int64_t id) const;
    // Titles of one kind code (1, 2, 3, 5, 10) in id order; empty for other codes.
    std::vector<const Title*> ofKind(int kindCode) const;
    const Text& genreName(int catId) const;
    const Text& regionName(int cityId) const;

    std::vector<Title> titles;  // in id order
    std::vector<Star> stars;
    std::vector<Album> albums;
    std::vector<Choice> genres;
    std::vector<Choice> regions;
    std::vector<Plan> plans;
    std::vector<HelpTopic> help;

  private:
    std::map<int64_t, size_t> titleIndex_;
    std::map<int64_t, size_t> starIndex_;
    std::map<int64_t, size_t> albumIndex_;
};

// Kind name of a type code ("movie" for 1 ...), or "" for an unknown code.
std::string kindName(int kindCode);

}  // namespace service
