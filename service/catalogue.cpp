/*
 * Builds the catalogue by arithmetic on running numbers, without randomness, so that each build
 * gives the same data. Catalogue::build makes the titles first and indexes them by id, then makes
 * stars and albums that name titles by id, and walks those lists to write the cast and the album
 * back into the titles. The lookups by id return pointers into the catalogue's own vectors, so
 * these hold only while the catalogue lives and its vectors stay unchanged.
 */
#include "service/catalogue.h"

#include "service/catalogue_ids.h"

#include <algorithm>
#include <array>

namespace service {

namespace {

struct KindRange {
    int code;
    const char* name;
    int64_t first;
    int count;
};

// The rows' order becomes the order of Catalogue::titles, so the id ranges must rise and not
// overlap. albumsPerKind in build goes by the same positions.
constexpr std::array<KindRange, 5> kKinds = {{
    {1, "movie", ids::kFirstMovie, 200},
    {2, "tv", ids::kFirstSeries, 150},
    {3, "comic", ids::kFirstComic, 100},
    {5, "mtv", ids::kFirstMtv, 100},
    {10, "tvshow", ids::kFirstTvshow, 80},
}};

// titleName counts on 12 entries here and in kNouns; with another length its 12 and 144 must
// change too.
const std::array<Text, 12> kAdjectives = {{
    {"ئالتۇن", "金色"},
    {"كۆك", "蓝色"},
    {"قىزىل", "红色"},
    {"يېشىل", "绿色"},
    {"ئاق", "白色"},
    {"قارا", "黑色"},
    {"ئۇزۇن", "漫长"},
    {"يىراق", "遥远"},
    {"يېڭى", "崭新"},
    {"كونا", "古老"},
    {"سىرلىق", "神秘"},
    {"گۈزەل", "美丽"},
}};

const std::array<Text, 12> kNouns = {{
    {"تاغ", "山"},
    {"دەريا", "河"},
    {"يول", "路"},
    {"شەھەر", "城"},
    {"باغ", "园"},
    {"كېچە", "夜"},
    {"ئاسمان", "天空"},
    {"دېڭىز", "大海"},
    {"چۆل", "沙漠"},
    {"يۇلتۇز", "星星"},
    {"شامال", "风"},
    {"ئارزۇ", "梦想"},
}};

const std::array<Text, 10> kGivenNames = {{
    {"ئابدۇللا", "阿不都拉"},
    {"ئايگۈل", "阿依古丽"},
    {"مەرىيەم", "玛丽亚"},
    {"ئەخمەت", "艾合买提"},
    {"گۈلنار", "古丽娜"},
    {"ئىلھام", "依力哈木"},
    {"زەينەپ", "再乃甫"},
    {"مۇھەممەت", "穆罕默德"},
    {"پاتىمە", "帕提曼"},
    {"قۇربان", "库尔班"},
}};

const std::array<Text, 4> kFamilyNames = {{
    {"ئەلى", "艾力"},
    {"توختى", "托合提"},
    {"ھەسەن", "哈山"},
    {"ياقۇپ", "亚库甫"},
}};

const std::array<Text, 4> kOccupations = {{
    {"ئارتىس", "演员"},
    {"ناخشىچى", "歌手"},
    {"رېژىسسور", "导演"},
    {"ئۇسسۇلچى", "舞蹈家"},
}};

std::string two(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// The adjective changes with each g and the noun every 12, so 144 names come before a repeat,
// which gets a number. For g = 150 the adjective is entry 6, the noun entry 0 and the round 1:
// "漫长的山 2".
Text titleName(int g) {
    const Text& adj = kAdjectives[g % 12];
    const Text& noun = kNouns[(g / 12) % 12];
    const int round = g / 144;
    Text t{adj.ug + " " + noun.ug, adj.zh + "的" + noun.zh};
    if (round > 0) {
        t.ug += " " + std::to_string(round + 1);
        t.zh += " " + std::to_string(round + 1);
    }
    return t;
}

// Series other than the three fixed ones get 8 to 30 episodes: local 5 gives 8 + 25 % 23 = 10. The
// single episode of the default case is what makeTitle tests with count == 1.
int episodeCount(const KindRange& kind, int64_t id, int local) {
    switch (kind.code) {
        case 2:
            if (id == ids::kSeries45) return 45;
            if (id == ids::kSeries20) return 20;
            if (id == ids::kSeries21) return 21;
            return 8 + (local * 5) % 23;
        case 3:
            return id == ids::kFirstComic ? 24 : 12;
        case 10:
            return 10;
        default:
            return 1;
    }
}

int commentCount(int64_t id) {
    if (id == ids::kSeries45) return 30;
    switch (id % 4) {
        case 1:
            return 12;
        case 2:
            return 13;
        case 3:
            return 5;
        default:
            return 0;
    }
}

// local counts within the kind and gives the id; g counts through all kinds and picks name, genre,
// region, year and score. regions must not be empty, as its size is a divisor.
Title makeTitle(const KindRange& kind, int local, int g, const std::vector<Choice>& regions) {
    Title t;
    t.id = kind.first + local;
    t.kind = kind.name;
    t.kindCode = kind.code;
    t.name = titleName(g);
    // Gives 11 to 16, the genre values that build lists.
    t.catId = 11 + g % 6;
    // Moves on every six titles, once the genres have gone round, so with five regions 30 titles
    // in a row meet each genre with each region.
    t.cityId = regions[(g / 6) % regions.size()].value;
    t.year = 2015 + g % 10;
    t.vip = t.id % 5 == 0;
    t.scoreKind = g % 3;
    // Kind 1 gives whole scores from 5 to 9, the others 6.0 to 9.9: g = 43 gives 5 + 3 = 8, g = 44
    // gives 6.4.
    t.score = t.scoreKind == 1 ? 5 + g % 5 : 6.0 + (g % 40) / 10.0;
    t.commentCount = commentCount(t.id);
    // Days stop at 28, so the date is valid in every month; g = 30 gives "2024-07-03 20:30:00".
    t.upTime = "2024-" + two(1 + g % 12) + "-" + two(1 + g % 28) + " 20:" + two(g % 60) + ":00";
    t.hotWeek = static_cast<int>((t.id * 37) % 101);
    t.hotMonth = static_cast<int>((t.id * 53) % 97);

    const int count = episodeCount(kind, t.id, local);
    for (int index = 1; index <= count; ++index) {
        Episode e;
        // Unique across titles while a title has fewer than 100 episodes: id 12, episode 3 gives
        // 1203.
        e.vid = t.id * 100 + index;
        e.index = index;
        // A single episode always has index 1, so the title's id varies the player instead.
        if (count == 1)
            e.itemPlayer = t.id % 3 == 0 ? 2 : 1;
        else
            e.itemPlayer = index % 3 == 0 ? 2 : 1;
        // The rule for kSeries45 goes before the vip rule: its episodes 41 to 45 are limited.
        // Another vip title keeps its first two episodes open, or has its only one limited.
        bool limited = false;
        if (t.id == ids::kSeries45)
            limited = index > 40;
        else if (t.vip)
            limited = count == 1 || index > 2;
        e.type = limited ? 1 : 0;
        e.typeAsText = (t.id + index) % 2 == 0;
        if (limited) e.freeTime = 2;
        t.episodes.push_back(e);
    }

    const std::string n = std::to_string(count);
    switch (kind.code) {
        case 2:
        case 3:
            t.describe = {n + " قىسىم", "全" + n + "集"};
            break;
        case 10:
            t.describe = {n + " سان", n + "期"};
            break;
        case 1:
            t.describe = {std::to_string(t.year), std::to_string(t.year)};
            break;
        default:
            break;  // music videos carry no overlay text
    }
    t.content = {"«" + t.name.ug +
                     "» ھەققىدە قىسقىچە مەزمۇن.&nbsp;بۇ سىناق مەزمۇنى بولۇپ، "
                     "ھەممە ئېكرانلارنى سىناشقا ئىشلىتىلىدۇ.&nbsp;&nbsp;ياخشى كۆرۈڭ!",
                 "《" + t.name.zh +
                     "》的简介。&nbsp;这是示例内容，用于测试所有界面。&nbsp;&nbsp;祝您观看愉快！"};
    return t;
}

}  // namespace

Lang langFrom(const std::string& value) {
    return value == "zh" ? Lang::Zh : Lang::Ug;
}

std::string kindName(int kindCode) {
    for (const KindRange& k : kKinds)
        if (k.code == kindCode) return k.name;
    return {};
}

Catalogue Catalogue::build() {
    Catalogue c;
    c.genres = {
        {11, {"ھەرىكەت", "动作"}},          {12, {"كومېدىيە", "喜剧"}}, {13, {"مۇھەببەت", "爱情"}},
        {14, {"ئىلمىي فانتازىيە", "科幻"}}, {15, {"جىنايەت", "犯罪"}},  {16, {"تارىخىي", "历史"}},
    };
    c.regions = {
        {ids::kRegionA, {"جۇڭگو", "内地"}},
        {ids::kRegionB, {"تۈركىيە", "土耳其"}},
        {ids::kRegionC, {"ھىندىستان", "印度"}},
        {47, {"كورېيە", "韩国"}},
        {45, {"ئامېرىكا", "美国"}},
    };

    int g = 0;
    for (const KindRange& kind : kKinds)
        for (int local = 0; local < kind.count; ++local, ++g)
            c.titles.push_back(makeTitle(kind, local, g, c.regions));
    // Positions, not pointers, so the index stays right when the catalogue is copied or moved.
    for (size_t i = 0; i < c.titles.size(); ++i) c.titleIndex_[c.titles[i].id] = i;

    // Stars: star 5001 plays in the first 20 films and the first 20 series; the others in a
    // run of consecutive titles of their own length.
    for (int k = 0; k < ids::kStarCount; ++k) {
        Star s;
        s.id = ids::kFirstStar + k;
        const Text& given = kGivenNames[k % kGivenNames.size()];
        // The family name changes every 10 stars, so 40 names differ before a repeat: k = 13 takes
        // given name 3 and family name 1.
        const Text& family = kFamilyNames[(k / kGivenNames.size()) % kFamilyNames.size()];
        s.name = {given.ug + " " + family.ug, given.zh + "·" + family.zh};
        s.occupation = kOccupations[k % kOccupations.size()];
        s.describe = {s.name.ug + " مەشھۇر " + s.occupation.ug + ".",
                      s.name.zh + "是著名" + s.occupation.zh + "。"};
        s.cityId = c.regions[k % c.regions.size()].value;
        if (s.id == ids::kStarMany) {
            for (int i = 0; i < 20; ++i) s.titles.push_back(ids::kFirstMovie + i);
            for (int i = 0; i < 20; ++i) s.titles.push_back(ids::kFirstSeries + i);
        } else {
            const int count = 5 + (k * 7) % 26;
            // The modulus leaves room for count titles after start. It relies on ids::kTitleCount
            // being no more than the 630 titles that kKinds yields.
            const int start = (k * 17) % (ids::kTitleCount - count);
            for (int i = 0; i < count; ++i) s.titles.push_back(c.titles[start + i].id);
        }
        c.stars.push_back(s);
    }
    for (size_t i = 0; i < c.stars.size(); ++i) {
        c.starIndex_[c.stars[i].id] = i;
        for (int64_t tid : c.stars[i].titles) {
            Title& t = c.titles[c.titleIndex_.at(tid)];
            // The cast stops at eight, in star id order, so a star may list a title whose cast
            // leaves that star out.
            if (t.stars.size() < 8) t.stars.push_back(c.stars[i].id);
        }
    }

    // Albums by kind: 10 of films, 8 of series, 6 of cartoons, 3 of music videos, 3 of
    // programmes; album 8001 holds the first 40 films.
    const std::array<int, 5> albumsPerKind = {10, 8, 6, 3, 3};
    int a = 0;
    for (size_t ki = 0; ki < kKinds.size(); ++ki) {
        const KindRange& kind = kKinds[ki];
        // a numbers the albums through all kinds, j within one; 30 come out in all.
        for (int j = 0; j < albumsPerKind[ki]; ++j, ++a) {
            Album al;
            al.id = ids::kFirstAlbum + a;
            al.kind = kind.name;
            const Text& adj = kAdjectives[a % kAdjectives.size()];
            const std::string round = a >= 12 ? " " + std::to_string(a / 12 + 1) : "";
            al.name = {adj.ug + " توپلام" + round, adj.zh + "合集" + round};
            al.content = {"بۇ توپلامدا «" + al.name.ug + "» غا ئائىت ئەسەرلەر بار.",
                          "本合集收录了《" + al.name.zh + "》系列作品。"};
            const int count = al.id == ids::kAlbumMany ? 40 : 6 + (a * 5) % 15;
            // Albums of a kind start nine titles apart and may overlap: the second of films (a =
            // 1, j = 1) holds 11 titles from offset 9, the third 16 from offset 18, so offsets 18
            // and 19 are in both. The modulus in the loop keeps the ids within the kind.
            const int offset = (j * 9) % kind.count;
            for (int i = 0; i < count; ++i)
                al.titles.push_back(kind.first + (offset + i) % kind.count);
            c.albums.push_back(al);
        }
    }
    for (size_t i = 0; i < c.albums.size(); ++i) {
        c.albumIndex_[c.albums[i].id] = i;
        for (int64_t tid : c.albums[i].titles) {
            Title& t = c.titles[c.titleIndex_.at(tid)];
            // The first album to list a title keeps it; 0 marks a title not yet claimed.
            if (t.album == 0) t.album = c.albums[i].id;
        }
    }

    c.plans = {
        {1,
         {"بىر ئايلىق ئالى ئەزا", "月度会员"},
         {"30 كۈن", "30天"},
         {"ھەر كۈنى 0.5 يۈەن", "每天0.5元"},
         {"بارلىق فىلىملەرنى كۆرەلەيسىز", "全站影片任意看"},
         "30.00",
         "15.00",
         0},
        {2,
         {"ئۈچ ئايلىق ئالى ئەزا", "季度会员"},
         {"90 كۈن", "90天"},
         {"ھەر كۈنى 0.44 يۈەن", "每天0.44元"},
         {"بارلىق فىلىملەرنى كۆرەلەيسىز", "全站影片任意看"},
         "90.00",
         "40.00",
         1},
        {3,
         {"يىللىق ئالى ئەزا", "年度会员"},
         {"365 كۈن", "365天"},
         {"ھەر كۈنى 0.33 يۈەن", "每天0.33元"},
         {"ئەڭ ئەرزان باھا", "最划算"},
         "360.00",
         "120.00",
         0},
    };

    const std::string paragraphUg =
        "بۇ ياردەم مەزمۇنى سىناق ئۈچۈن يېزىلغان. مەسىلىڭىز بولسا بىز بىلەن ئالاقىلىشىڭ.\n";
    const std::string paragraphZh = "这是用于测试的帮助内容。如有问题，请联系我们。\n";
    auto longText = [](const std::string& p, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += p;
        return s;
    };
    c.help = {
        {1,
         {"قانداق كىرىمەن؟", "如何登录？"},
         {longText(paragraphUg, 3), longText(paragraphZh, 3)}},
        {2,
         {"ئالى ئەزا قانداق بولىمەن؟", "如何成为会员？"},
         {longText(paragraphUg, 6), longText(paragraphZh, 6)}},
        {3,
         {"فىلىم قويۇلمىسا قانداق قىلىمەن؟", "视频无法播放怎么办？"},
         {longText(paragraphUg, 40), longText(paragraphZh, 40)}},
        {4,
         {"تىلنى قانداق ئالماشتۇرىمەن؟", "如何切换语言？"},
         {longText(paragraphUg, 2), longText(paragraphZh, 2)}},
        {5, {"ئالاقىلىشىش", "联系我们"}, {longText(paragraphUg, 1), longText(paragraphZh, 1)}},
    };
    return c;
}

// An unknown id gives null, in star and album too.
const Title* Catalogue::title(int64_t id) const {
    auto it = titleIndex_.find(id);
    return it == titleIndex_.end() ? nullptr : &titles[it->second];
}

const Star* Catalogue::star(int64_t id) const {
    auto it = starIndex_.find(id);
    return it == starIndex_.end() ? nullptr : &stars[it->second];
}

const Album* Catalogue::album(int64_t id) const {
    auto it = albumIndex_.find(id);
    return it == albumIndex_.end() ? nullptr : &albums[it->second];
}

const Plan* Catalogue::plan(int64_t id) const {
    for (const Plan& p : plans)
        if (p.id == id) return &p;
    return nullptr;
}

std::vector<const Title*> Catalogue::ofKind(int kindCode) const {
    std::vector<const Title*> out;
    for (const Title& t : titles)
        if (t.kindCode == kindCode) out.push_back(&t);
    return out;
}

// An unknown id gives a reference to an empty static Text, which outlives the call; regionName
// does the same.
const Text& Catalogue::genreName(int catId) const {
    static const Text none;
    for (const Choice& c : genres)
        if (c.value == catId) return c.name;
    return none;
}

const Text& Catalogue::regionName(int cityId) const {
    static const Text none;
    for (const Choice& c : regions)
        if (c.value == cityId) return c.name;
    return none;
}

}  // namespace service
