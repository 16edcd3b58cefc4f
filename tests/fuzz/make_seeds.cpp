// Writes the fuzz seeds that the local content service gives: every reply path the entities
// read, with further pages, logged in and logged out, in both languages, each prefixed by the
// index of its entity; and a dictionary of every key those replies use.
//
// make_seeds <entity seed folder> <dictionary file>

#include "entity_table.h"

#include "service/catalogue_ids.h"
#include "service/content_service.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// One GET to make and the entity that reads its reply. The query is a std::string because some are
// put together from ids at run time.
struct Ask {
    const char* entity;
    const char* path;
    std::string query;
};

// Walks the whole tree and adds the keys of each nested object. Scalars add nothing, and neither
// does the discarded value that a failed parse returns, so callers need not check for one.
void collectKeys(const nlohmann::json& j, std::set<std::string>& keys) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    } else if (j.is_array()) {
        for (const auto& item : j) collectKeys(item, keys);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 means a wrong command line; 1 means that the service, the login or an entity
    // name failed.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <seed folder> <dictionary>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // A folder that already exists is kept. Seeds of the same name are overwritten, but those of
    // entries since removed stay behind.
    std::filesystem::create_directories(folder);

    service::ContentService svc;
    const int port = svc.start();
    if (port <= 0) {
        std::fprintf(stderr, "make_seeds: the content service did not start\n");
        return 1;
    }
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(30, 0);
    const httplib::Headers headers = {{"Authorization", svc.config().authorization}};

    std::string token;
    {
        const httplib::Params form = {{"phone", svc.phone()}, {"code", svc.smsCode()}};
        auto reply = http.Post("/api.php/app_tv_v1/login/app_sms_login", headers, form);
        // The reply is empty when the request itself failed, so it is tested before its status.
        // The parse is told not to throw and gives a discarded value on bad JSON, which
        // is_object() rejects; token then stays empty.
        if (reply && reply->status == 200) {
            const auto body = nlohmann::json::parse(reply->body, nullptr, false);
            if (body.is_object() && body.contains("data") && body["data"].contains("auth"))
                token = body["data"]["auth"].get<std::string>();
        }
    }
    // Without a token the logged-in pass would only repeat the logged-out one, so the run stops
    // before it writes a seed.
    if (token.empty()) {
        std::fprintf(stderr, "make_seeds: no login\n");
        return 1;
    }

    using namespace service::ids;
    // The position in this list becomes part of the seed's file name, which keeps two asks of one
    // entity apart. Adding an entry anywhere but at the end renames the seeds after it. The
    // queries are joined into the target as they stand, so text outside ASCII is percent-encoded
    // here.
    std::vector<Ask> asks = {
        {"HomeTopTitleEntity", "/app_tv_v1/home/Home_cat_type", ""},
        {"HomeTopTitleEntity", "/app_tv_v1/Home/Home_cat_type_vip", ""},
        {"HomeRecommandEntity", "/app_tv_v1/home/Home", "page=1"},
        {"HomeRecommandLoadMore", "/app_tv_v1/home/Home", "page=2"},
        {"MovieHomeEntity", "/app_tv_v1/home/Movie_home", "page=1"},
        {"OperaHomeEntity", "/app_tv_v1/home/Tv_home", "page=1"},
        {"CartoonHomeEntity", "/app_tv_v1/home/karton_home", "page=1"},
        {"ProgramHomeEntity", "/app_tv_v1/home/programma_home", "page=1"},
        {"MusicHomeEntity", "/app_tv_v1/home/Mv_home", "page=1"},
        {"HotEntity", "/app_tv_v1/home/list_top", "type=1&hot=month&page=1&limit=24"},
        {"HotEntity", "/app_tv_v1/home/list_top", "type=2&hot=week&page=3&limit=24"},
        {"StarListEntity", "/app_tv_v1/home/star_list", "page=1&limit=12"},
        {"StarListEntity", "/app_tv_v1/home/star_list", "page=4&limit=12"},
        {"StarShowEntity", "/app_tv_v1/home/star_show",
         "id=" + std::to_string(kStarMany) + "&page=1"},
        {"StarShowEntity", "/app_tv_v1/home/star_show",
         "id=" + std::to_string(kStarMany) + "&page=3"},
        {"AlbumListEntity", "/app_tv_v1/Video/video_movie_list", "type=8&page=1&limit=12"},
        {"AlbumListEntity", "/app_tv_v1/Video/video_movie_list", "type=8&page=3&limit=12"},
        {"AlbumShowEntity", "/app_tv_v1/Video/video_movie_list",
         "type=80&id=" + std::to_string(kAlbumMany) + "&page=1"},
        {"AllEntity", "/app_tv_v1/Video/video_movie_list", "type=1&page=1&limit=24"},
        {"AllEntity", "/app_tv_v1/Video/video_movie_list", "type=5&city_id=56&page=2&limit=24"},
        {"SearchEntity", "/app_tv_v1/Video/video_search", "search=&page=1&limit=16"},
        {"SearchEntity", "/app_tv_v1/Video/video_search", "search=%D9%83&page=1&limit=16"},
        {"VideoDetailEntity", "/app_tv_v1/Video/video_read_detail",
         "id=" + std::to_string(kSeries45)},
        {"VideoDetailEntity", "/app_tv_v1/Video/video_read_detail",
         "id=" + std::to_string(kMovieSigned)},
        {"VideoDetailEntity", "/app_tv_v1/Video/video_read_detail",
         "id=" + std::to_string(kSeries21)},
        {"CommentListEntity", "/app_tv_v1/Video/comment_detail",
         "id=" + std::to_string(kMovieSigned) + "&page=1"},
        {"CommentListEntity", "/app_tv_v1/Video/comment_detail",
         "id=" + std::to_string(kMovieSigned) + "&page=2"},
        {"CollectListEntity", "/app_tv_v1/user2/video_collection_list", "type=0&page=1"},
        {"AppUpdateEntity", "/app_tv_v1/home/App_update", ""},
        {"AppUpdateEntity", "/app_tv_v1/home/App_winmac_update", ""},
        {"UserHelpEntity", "/app_tv_v1/Help/App_help", ""},
        {"VipListEntity", "/app_tv_v1/Vip/index", ""},
    };

    std::set<std::string> keys;
    int written = 0;
    // Writes one seed: a single byte with the entity's index, then the reply body unchanged. The
    // index has to fit that byte. Since a seed names its entity only by this number, seeds must be
    // made again when the indices change.
    auto save = [&](const char* entity, const std::string& name, const std::string& body) {
        const int index = fuzz::entityIndex(entity);
        // A name the entity table does not know ends the program, as no index byte could be
        // written for it.
        if (index < 0) {
            std::fprintf(stderr, "make_seeds: no entity %s\n", entity);
            std::exit(1);
        }
        std::ofstream out(folder / name, std::ios::binary);
        out.put(char(index));
        out << body;
        // A body that is not JSON is still kept as a seed; it just gives the dictionary no keys.
        collectKeys(nlohmann::json::parse(body, nullptr, false), keys);
        ++written;
    };

    // The 32 asks go out once for each login state and language, 128 requests in all; the order
    // below makes at most 129 seeds.
    for (const bool loggedIn : {false, true}) {
        for (const char* lang : {"ug", "zh"}) {
            for (std::size_t i = 0; i < asks.size(); ++i) {
                std::string target = std::string("/api.php") + asks[i].path + "?" + asks[i].query;
                // For ask 2 in Chinese the target ends in "Home?page=1&lang=zh". With an empty
                // query the "&" is left out, giving "?lang=zh".
                target += std::string(asks[i].query.empty() ? "" : "&") + "lang=" + lang;
                if (loggedIn) target += "&auth=" + token;
                auto reply = http.Get(target, headers);
                // Only a request that got no reply is skipped. A reply with an error status is
                // saved too, since the status is not looked at.
                if (!reply) continue;
                // Ask 2, logged in and in Chinese, is saved as "HomeRecommandEntity-2-zh-in".
                save(asks[i].entity,
                     std::string(asks[i].entity) + "-" + std::to_string(i) + "-" + lang +
                         (loggedIn ? "-in" : "-out"),
                     reply->body);
            }
        }
    }
    {
        // This entity's reply comes from a POST that needs the token, so it stands outside the
        // list of GETs. It is sent last, so none of the replies above were fetched after the order
        // was made.
        const httplib::Params form = {{"id", "1"}};
        auto reply = http.Post("/api.php/app_tv_v1/TvVip/add?auth=" + token, headers, form);
        if (reply) save("PayQRCode", "PayQRCode-order", reply->body);
    }

    std::ofstream dict(argv[2]);
    // The set gives each key once and in sorted order, so the same replies make the same
    // dictionary.
    for (const std::string& key : keys) {
        std::string escaped;
        for (const char c : key) {
            // A quote or backslash inside a libFuzzer dictionary entry has to be escaped, or the
            // entry would end early or be misread.
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        // The JSON quotes belong to the entry: the key vid is written as "\"vid\"", so the fuzzer
        // inserts it with its quotes, ready to stand as a key.
        dict << "\"\\\"" << escaped << "\\\"\"\n";
    }
    std::printf("make_seeds: %d replies, %zu keys\n", written, keys.size());
    return 0;
}
