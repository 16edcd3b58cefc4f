/*
 * Runs a local HTTP server that answers a video app's API, media, image and download addresses and
 * lets its owner disturb and inspect the traffic. handle() logs a request, applies the delay, hold
 * and override hooks, and otherwise passes it to route(), which picks a table handler or a fixed
 * path. API handlers get their content from Replies and run under the one state mutex that the
 * public setters also take; media and image caches have locks of their own. start() must create
 * Replies before listening begins, and stop() must wake waiting requests before joining the server
 * thread.
 */
#include "service/content_service.h"

#include "service/catalogue.h"
#include "service/catalogue_ids.h"
#include "service/http_util.h"
#include "service/images.h"
#include "service/replies.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#ifndef VELMOR_SERVICE_DATA_DIR
// Without a definition from the build, the folder is relative to the working directory.
#define VELMOR_SERVICE_DATA_DIR "service-data"
#endif
#ifndef VELMOR_SERVICE_MEDIA_SET_DIR
#define VELMOR_SERVICE_MEDIA_SET_DIR "media-set"
#endif

namespace service {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// Keys of the route table carry this prefix, and so do logged paths, so a path given without it
// has to pass through normalizePath() before it is compared.
constexpr const char* kApiPrefix = "/api.php";

using Conditions = std::vector<std::pair<std::string, std::string>>;

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

std::string toLower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Hook paths may be given as the API's own paths; the service sees them under "/api.php".
std::string normalizePath(const std::string& path) {
    // "/app_tv_v1/home/Home" becomes "/api.php/app_tv_v1/home/Home". A path that already has the
    // prefix, or one outside the API such as "/media/clip.mp4", stays as it is.
    return startsWith(path, "/app_tv_v1/") ? kApiPrefix + path : path;
}

// Splits "/app_tv_v1/TvVip/add?id=3" into the full path and the condition id=3. Conditions go
// through the same parser as request queries, so both sides are decoded alike before matches()
// compares them.
void splitHookPath(const std::string& hookPath, std::string& path, Conditions& when) {
    const size_t q = hookPath.find('?');
    // Without a question mark q is npos, and substr then keeps the whole string.
    path = normalizePath(hookPath.substr(0, q));
    when = q == std::string::npos ? Conditions{} : parseQuery(hookPath.substr(q + 1));
}

// Accepts only text that is a number from end to end. "12x" stops before the end, an empty string
// has no digits and a value beyond 64 bits reports an error; all three give nullopt. A leading
// minus is accepted, a leading plus or space is not.
std::optional<int64_t> toInt(const std::string& s) {
    int64_t v = 0;
    const char *first = s.data(), *last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || s.empty()) return std::nullopt;
    return v;
}

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a handler hands back to handle(), which alone writes to the library's response. If shared
// is set it replaces body and the reply goes through serveShared(), which does not use status.
struct Reply {
    int status = 200;  // 0: let the HTTP library choose (200, or 206 for a range request)
    std::string body;
    // Media bytes in place of `body`: every request reads its range from this one copy.
    std::shared_ptr<const std::string> shared;
    std::string contentType = kJsonType;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply jsonReply(const Json& j, int status = 200) {
    Reply r;
    r.status = status;
    // The replace handler turns invalid UTF-8 into the replacement character. The default handler
    // would throw, and such bytes can arrive here.
    r.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    return r;
}

Reply ok(Json data) {
    return jsonReply(envelope(1, "ok", std::move(data)));
}
// The HTTP status stays 200: the failure is told only by the 2 in the envelope. Unknown paths,
// wrong methods and a bad Authorization header get real HTTP errors in route() instead.
Reply failure(const std::string& msg) {
    return jsonReply(envelope(2, msg, Json::object()));
}

Reply plain(int status, const std::string& text) {
    Reply r;
    r.status = status;
    r.body = text;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

enum class Auth {
    Required,  // base providers: the fixed Authorization header must be there
    Optional,  // home feeds: the caching client sends none, the base provider sends it
    None,      // pages the embedded browser loads
};

}  // namespace

// Fields not set here keep the defaults that Config gives them.
Config defaultConfig() {
    Config c;
    c.authorization = envOr("VELMOR_API_AUTHORIZATION", kDefaultAuthorization);
    c.signSalt = envOr("VELMOR_SIGN_SALT", kDefaultSignSalt);
    // The macro is joined to "/clip.mp4" as adjacent literals, so a build that defines it has to
    // supply a string literal.
    c.mediaFile = envOr("VELMOR_SERVICE_CLIP", VELMOR_SERVICE_DATA_DIR "/clip.mp4");
    c.mediaSetDir = envOr("VELMOR_SERVICE_MEDIA_SET", VELMOR_SERVICE_MEDIA_SET_DIR);
    return c;
}

// For a repeated key the first value wins. A key that is present without a value gives an empty
// string, not nullopt, and the check for missing parameters in player_sign_status relies on that
// difference.
std::optional<std::string> ContentService::Request::queryValue(const std::string& key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return std::nullopt;
}

// Keeps the order of the query and any repeats, because qrConnect() compares the whole list with
// the sequence it expects.
std::vector<std::string> ContentService::Request::queryKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : query) keys.push_back(entry.first);
    return keys;
}

std::optional<std::string> ContentService::Request::header(const std::string& name) const {
    // entryOf() stores header names in lower case, so lowering the wanted name makes the lookup
    // independent of case.
    auto it = headers.find(toLower(name));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

struct ContentService::Impl {
    // The view of one request that a route handler works with. It holds references only, so a
    // handler must not keep it after returning.
    struct Call {
        const httplib::Request& http;
        const Request& req;
        Lang lang;

        // A missing key and an empty value look the same here. Use req.queryValue() where the
        // difference matters.
        std::string q(const std::string& key) const { return req.queryValue(key).value_or(""); }
        int64_t qi(const std::string& key, int64_t fallback) const {
            // Malformed numbers fall back as missing ones do: "page=abc" gives page 1.
            return toInt(q(key)).value_or(fallback);
        }
        // Clamped as a 64-bit value before the cast, so a huge number cannot wrap when narrowed to
        // int. Page 0 and negative pages become 1.
        int page() const { return static_cast<int>(std::clamp<int64_t>(qi("page", 1), 1, 100000)); }
        int limit(int fallback) const {
            return static_cast<int>(std::clamp<int64_t>(qi("limit", fallback), 1, 100));
        }
        // A field of the JSON body, or of the form when the body is not JSON.
        std::string field(const std::string& key) const {
            // With exceptions turned off, a body that is not JSON gives a discarded value, which
            // is not an object, and the lookup goes on to the form. The body is parsed again on
            // each call.
            const Json body = Json::parse(req.body, nullptr, false);
            if (body.is_object() && body.contains(key)) {
                const Json& v = body[key];
                if (v.is_string()) return v.get<std::string>();
                // A whole number is returned as text, so {"code":1234} and {"code":"1234"} compare
                // equal in the handlers. A value of another type gives an empty string, and the
                // form is then not consulted.
                if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
                return {};
            }
            auto it = req.form.find(key);
            return it == req.form.end() ? std::string() : it->second;
        }
    };

    using Handler = std::function<Reply(Call&)>;
    // One entry of the table, keyed by full path alone. A path therefore has a single method, and
    // registering it again replaces the earlier entry.
    struct Route {
        std::string method;
        Auth auth;
        Handler run;
    };

    enum class OverrideKind { Fail, Drop, Code2, Reply };
    // An answer that replaces the normal one for matching requests. The fields status, body and
    // contentType matter only to the kinds that read them in applyOverride().
    struct Override {
        std::string path;
        Conditions when;
        OverrideKind kind;
        int status = 200;
        std::string body;
        std::string contentType;
        // A positive count drops by one with each request that uses the hook, and the hook is
        // removed at zero. A count that starts at -1 never runs out.
        int remaining = -1;
    };
    struct Delay {
        std::string path;
        // Empty conditions match every request to the path.
        Conditions when;
        int ms = 0;
        int remaining = -1;
    };
    // Unlike the other hooks, a hold has no count: it stays until releaseReplies() or
    // clearOverrides() removes it.
    struct Hold {
        std::string hook;  // as given, to release by
        std::string path;
        Conditions when;
    };
    struct Order {
        int64_t plan = 0;
        // Counts order_query calls until the order is paid, and stops there.
        int polls = 0;
        bool paid = false;
    };

    // From here on the member config must be read, because c has been moved from.
    explicit Impl(Config c) : config(std::move(c)), catalogue(Catalogue::build()) {
        // Builds 256 KiB of fixed content: "MZ", then a byte computed from each position, for
        // example 2 * 31 + 7 = 69 at index 2. A download, or a range of one, can so be compared
        // with installerBytes().
        installer.reserve(256 * 1024);
        installer += "MZ";
        for (size_t i = installer.size(); i < 256 * 1024; ++i)
            installer += static_cast<char>((i * 31 + 7) & 0xFF);
        // Depends only on the salt and the account id, so the token is the same on every run with
        // the same salt and validToken() can return it before a login.
        token = "vt" + md5Hex("velmor-token|" + config.signSalt + "|" + ids::kUid);
        // Sixteen titles, two stars and two albums share one list. This works because their id
        // ranges do not overlap.
        favourites = {ids::kFirstMovie,     ids::kFirstMovie + 1,  ids::kFirstMovie + 2,
                      ids::kFirstMovie + 3, ids::kFirstMovie + 4,  ids::kFirstMovie + 5,
                      ids::kFirstMovie + 6, ids::kFirstMovie + 7,  ids::kFirstMovie + 8,
                      ids::kFirstMovie + 9, ids::kSeries45,        ids::kSeries20,
                      ids::kSeries21,       ids::kFirstSeries + 3, ids::kFirstSeries + 4,
                      ids::kFirstComic,     ids::kStarMany,        ids::kFirstStar + 1,
                      ids::kAlbumMany,      ids::kFirstAlbum + 1};
        // The handlers read replies when they run, not now, so the table can be built although
        // replies stays null until start().
        addRoutes();
    }

    // ---- state (guarded by mutex) ----
    Config config;
    // Never changes after construction, and has to be declared after config because the
    // constructor initialises them in that order.
    const Catalogue catalogue;
    // Created anew by each start(), because it is given the origin and with it the port. It is set
    // before the listening thread exists, so image() can read it without the mutex.
    std::unique_ptr<Replies> replies;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::string host;
    // Stays -1 until the first successful start, and keeps the last port after stop().
    int port = -1;
    std::string token;
    std::string installer;
    // Filled by the constructor and only read afterwards, which lets route() search it before
    // taking the mutex.
    std::map<std::string, Route> routes;

    mutable std::mutex mutex;
    // Wakes requests that handle() keeps in a delay or a hold. Code that changes what they wait
    // for must notify it: stop(), releaseReplies() and clearOverrides() do.
    std::condition_variable wake;
    bool stopping = false;
    std::vector<Request> log;
    // The newest entry is at the back. handle() searches overrides and delays from there, so the
    // latest matching hook wins.
    std::vector<Override> overrides;
    std::vector<Delay> delays;
    std::vector<Hold> holds;
    unsigned delaysCleared = 0;  // a request waiting out a delay answers once this moves
    std::string update0 = "1.0.0";
    std::string update1 = "1.0.0";
    // There is one token for all clients, so a logout turns every one of them into a guest until
    // the next login.
    bool tokenRevoked = false;
    std::string qrConnectTarget;  // where the stand-in QR page sends the browser once shown
    bool vip = false;
    std::string vipEndTime;
    std::vector<int64_t> favourites;  // newest first
    std::set<int64_t> liked;
    std::map<std::string, Order> orders;
    int orderSeq = 0;
    // Holds only the views counted by video_views_update; a title without an entry stands at zero.
    std::map<int64_t, int> views;

    // Kept apart from the state mutex, so loading a large file holds up other media requests but
    // not the API handlers.
    std::mutex mediaMutex;
    std::map<std::string, std::shared_ptr<const std::string>> mediaFiles;  // path -> bytes
    std::mutex imageMutex;
    std::map<std::string, std::pair<std::string, std::string>> images;  // path -> bytes, type

    // ---- helpers ----

    std::string issueSign(const std::string& time) const {
        // The result is the time, a dot and 20 hex digits of a digest over salt and time. Nothing
        // needs to be stored: signIsOurs() computes it again from the time inside.
        return time + "." + md5Hex(config.signSalt + "|sign|" + time).substr(0, 20);
    }

    // Cuts at the first dot and compares the whole string with a newly computed one, so extra text
    // after the digest fails too. A sign stays valid across restarts with the same salt.
    bool signIsOurs(const std::string& sign) const {
        const size_t dot = sign.find('.');
        if (dot == std::string::npos) return false;
        const std::string time = sign.substr(0, dot);
        return allDigits(time) && sign == issueSign(time);
    }

    // Looks at the "auth" query parameter, which is separate from the Authorization header that
    // route() checks. It reads tokenRevoked, so the caller must hold the mutex; route handlers
    // already do.
    bool loggedIn(const Call& c) const {
        const auto auth = c.req.queryValue("auth");
        return auth && !tokenRevoked && *auth == token;
    }

    Viewer viewer(const Call& c) const {
        Viewer v;
        v.loggedIn = loggedIn(c);
        // Membership belongs to the one account and is filled in for guests as well, so a reader
        // has to look at loggedIn too.
        v.vip = vip;
        v.vipEndTime = vipEndTime;
        return v;
    }

    // Shared end of the SMS and WeChat logins. Since the token never changes, clearing the flag
    // also makes a token from before the logout valid again.
    Reply login() {
        tokenRevoked = false;
        Json data;
        data["auth"] = token;
        data["uid"] = ids::kUid;
        data["nickname"] = Replies::kNickname;
        return ok(std::move(data));
    }

    // Used as a wait condition in handle() and so runs with the mutex held.
    bool held(const Request& r) const {
        for (const Hold& h : holds)
            if (matches(h.path, h.when, r)) return true;
        return false;
    }

    // The path must be equal and each condition must be met by a query pair or a form field.
    // Parameters the hook does not mention are ignored, and for a repeated query key any one of
    // its values will do.
    static bool matches(const std::string& path, const Conditions& when, const Request& r) {
        if (path != r.path) return false;
        for (const auto& [k, v] : when) {
            bool found = false;
            for (const auto& [qk, qv] : r.query)
                if (qk == k && qv == v) found = true;
            // Form fields count too: a POST names its subject there (one plan's order, say).
            if (auto f = r.form.find(k); f != r.form.end() && f->second == v) found = true;
            if (!found) return false;
        }
        return true;
    }

    // ---- routes ----

    void addRoutes() {
        auto get = [this](const std::string& p, Auth a, Handler h) {
            routes[kApiPrefix + p] = Route{"GET", a, std::move(h)};
        };
        auto post = [this](const std::string& p, Auth a, Handler h) {
            routes[kApiPrefix + p] = Route{"POST", a, std::move(h)};
        };
        const Auth req = Auth::Required;

        // Home feeds (also reached by the caching client, which sends no Authorization).
        auto navbar = [this](Call& c) { return ok(replies->navbar(c.lang)); };
        get("/app_tv_v1/home/Home_cat_type", Auth::Optional, navbar);
        get("/app_tv_v1/Home/Home_cat_type_vip", Auth::Optional, navbar);
        const std::pair<const char*, const char*> feeds[] = {
            {"/app_tv_v1/home/Home", "recommend"},
            {"/app_tv_v1/home/Movie_home", "movie"},
            {"/app_tv_v1/home/Tv_home", "tv"},
            {"/app_tv_v1/home/karton_home", "cartoon"},
            {"/app_tv_v1/home/programma_home", "ZongYi"},
            {"/app_tv_v1/home/Mv_home", "Mv"},
        };
        for (const auto& [path, tab] : feeds) {
            // Each handler needs a copy of its own: it runs long after the loop variables are
            // gone.
            const std::string t = tab;
            get(path, Auth::Optional,
                [this, t](Call& c) { return ok(replies->feed(t, c.page(), c.limit(60), c.lang)); });
        }
        get("/app_tv_v1/Home/App_player_ceshi", Auth::Optional, [this](Call&) {
            Json entry;
            entry["v_code"] = replies->clipUrl() + "?guide=1";
            return ok(Json::array({entry}));
        });

        // Titles and comments.
        get("/app_tv_v1/Video/video_read_detail", req, [this](Call& c) {
            // A missing or malformed id becomes 0, which lies below the first title id, and so
            // ends as "not found".
            const Title* t = catalogue.title(c.qi("id", 0));
            if (!t) return failure("not found");
            const bool fav =
                std::find(favourites.begin(), favourites.end(), t->id) != favourites.end();
            return ok(replies->detail(*t, c.lang, viewer(c), fav));
        });
        get("/app_tv_v1/Video/comment_detail", req, [this](Call& c) {
            const Title* t = catalogue.title(c.qi("id", 0));
            if (!t) return failure("not found");
            return ok(replies->comments(*t, c.page(), c.limit(12), c.lang, liked));
        });
        get("/app_tv_v1/video/video_comment_hand", req, [this](Call& c) {
            const Title* t = catalogue.title(c.qi("id", 0));
            const int64_t pid = c.qi("pid", 0);
            // Checked before anything changes, so liked only takes ids of comments that exist.
            if (!t || !replies->hasComment(*t, pid)) return failure("not found");
            Json data;
            // A toggle: erase returns 1 if the comment was liked, which means cancel. Otherwise
            // the else branch adds it, so a second identical request undoes the first.
            if (liked.erase(pid)) {
                data["info"] = "cancel";
            } else {
                liked.insert(pid);
                data["info"] = "add";
            }
            return ok(std::move(data));
        });
        get("/app_tv_v1/Video/video_views_update", req, [this](Call& c) {
            const int64_t id = c.qi("id", 0);
            // Has to come before the increment, because views[id] creates an entry for whatever id
            // it is given.
            if (!catalogue.title(id)) return failure("not found");
            Json data;
            // A new entry starts at 0, so the first request for a title answers 1, and viewCount()
            // then returns the same number.
            data["views"] = ++views[id];
            return ok(std::move(data));
        });

        // Lists.
        get("/app_tv_v1/home/list_top", req, [this](Call& c) {
            const int type = static_cast<int>(c.qi("type", 1));
            return ok(replies->hot(type, c.q("hot"), c.page(), c.limit(24), c.lang));
        });
        get("/app_tv_v1/home/star_list", req,
            [this](Call& c) { return ok(replies->starList(c.page(), c.limit(12), c.lang)); });
        get("/app_tv_v1/home/star_show", req, [this](Call& c) {
            const Star* s = catalogue.star(c.qi("id", 0));
            if (!s) return failure("not found");
            return ok(replies->starShow(*s, c.page(), c.limit(18), c.lang));
        });
        get("/app_tv_v1/Video/video_movie_list", req, [this](Call& c) {
            // One address serves three lists: type 8 lists albums, 80 shows the album named by id,
            // and other values filter titles by category. The first two are compared as text,
            // before the number is read.
            const std::string type = c.q("type");
            if (type == "8") return ok(replies->albumList(c.page(), c.limit(12), c.lang));
            if (type == "80") {
                const Album* a = catalogue.album(c.qi("id", 0));
                if (!a) return failure("not found");
                return ok(replies->albumShow(*a, c.page(), c.limit(18), c.lang));
            }
            CategoryFilter f;
            // A missing or non-numeric type means 2, while list_top above falls back to 1.
            f.type = static_cast<int>(toInt(type).value_or(2));
            f.catId = c.q("cat_id");
            f.cityId = c.q("city_id");
            f.year = c.q("year");
            f.hasType = c.q("has_type");
            f.order = c.q("order");
            return ok(replies->category(f, c.page(), c.limit(24), c.lang));
        });
        get("/app_tv_v1/Video/video_search", req, [this](Call& c) {
            return ok(replies->search(c.q("search"), c.page(), c.limit(16), c.lang));
        });

        // Favourites (login only).
        get("/app_tv_v1/user2/video_collection_list", req, [this](Call& c) {
            // A missing login is an ordinary failure with HTTP status 200. Status 401 is kept for
            // the Authorization header.
            if (!loggedIn(c)) return failure("not logged in");
            const int type = static_cast<int>(c.qi("type", 0));
            return ok(replies->favourites(favourites, type, c.page(), c.limit(18), c.lang));
        });
        get("/app_tv_v1/video/video_collection_add", req, [this](Call& c) {
            if (!loggedIn(c)) return failure("not logged in");
            const int64_t id = c.qi("id", 0);
            if (!replies->knownFavourite(id)) return failure("not found");
            Json data;
            // Also a toggle: a known id leaves the list if it is there and joins it if not.
            // setFavourite() is the way to reach a definite state.
            auto it = std::find(favourites.begin(), favourites.end(), id);
            if (it != favourites.end()) {
                favourites.erase(it);
                data["info"] = "cancel";
            } else {
                // Inserted at the front to keep the list newest first.
                favourites.insert(favourites.begin(), id);
                data["info"] = "add";
            }
            return ok(std::move(data));
        });

        // Update information and help.
        get("/app_tv_v1/home/App_update", req,
            [this](Call& c) { return ok(replies->androidUpdate(update0, c.lang)); });
        get("/app_tv_v1/home/App_winmac_update", req,
            [this](Call& c) { return ok(replies->desktopUpdate(update0, update1, c.lang)); });
        get("/app_tv_v1/Help/App_help", req, [this](Call& c) { return ok(replies->help(c.lang)); });

        // Account.
        get("/app_tv_v1/user/info", req, [this](Call& c) {
            if (!loggedIn(c)) return failure("not logged in");
            return ok(replies->userInfo(viewer(c)));
        });
        get("/app_tv_v1/login/app_out_login", req, [this](Call& c) {
            // Only a request with the current token ends the session; one without it changes
            // nothing and still gets an ok answer.
            if (loggedIn(c)) tokenRevoked = true;
            return ok(Json::object());
        });
        // No message is sent. The handler only checks the number, and the code to enter is the
        // fixed one from the configuration.
        post("/app_tv_v1/sms/get_code", req, [](Call& c) {
            const std::string phone = c.field("phone");
            if (phone.size() != 11 || !allDigits(phone)) return failure("phone error");
            return ok(Json::object());
        });
        post("/app_tv_v1/login/app_sms_login", req, [this](Call& c) {
            const std::string phone = c.field("phone");
            if (phone.size() != 11 || !allDigits(phone)) return failure("phone error");
            // Compared as text, which works for a JSON number as well because field() converts it.
            if (c.field("code") != config.smsCode) return failure("code error");
            return login();
        });
        // One handler for two addresses, so both WeChat login paths accept the same configured
        // code.
        auto wechat = [this](Call& c) {
            if (c.q("code") != config.wechatCode) return failure("code error");
            return login();
        };
        get("/app_tv_v1/WechatWebLogin/login", req, wechat);
        get("/app_tv_v1/wechat_scan_login/login", req, wechat);
        get("/app_tv_v1/wechat_scan_login/param_for_code", req, [this](Call& c) {
            // The refresh value feeds both digests below: another value gives another nonce and
            // signature, while repeating it gives the same pair.
            const std::string refresh = c.q("refresh");
            Json data;
            data["appid"] = "wx-velmor-local";
            data["scope"] = "snsapi_userinfo";
            data["noncestr"] = md5Hex("nonce|" + refresh).substr(0, 16);
            data["timestamp"] = "1700000000";
            data["signature"] = md5Hex(config.signSalt + "|scan|" + refresh);
            return ok(std::move(data));
        });
        // Where the WeChat QR page sends the browser after a scan; the client only reads the
        // address, so a short page is all it needs.
        get("/app_tv_v1/WechatWebLogin/loginWeb", Auth::None, [](Call&) {
            Reply r;
            r.body =
                "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                "<body><p>OK</p></body></html>";
            r.contentType = "text/html; charset=utf-8";
            return r;
        });

        // Membership (login only).
        get("/app_tv_v1/Vip/index", req, [this](Call& c) {
            if (!loggedIn(c)) return failure("not logged in");
            return ok(replies->vipIndex(viewer(c), c.lang));
        });
        post("/app_tv_v1/TvVip/add", req, [this](Call& c) {
            if (!loggedIn(c)) return failure("not logged in");
            const auto planId = toInt(c.field("id"));
            if (!planId || !catalogue.plan(*planId)) return failure("plan not found");
            // The sequence moves only after the plan has been checked, so a refused request uses
            // up no number. The first order is "VM20240001".
            const std::string number = "VM" + std::to_string(20240000 + ++orderSeq);
            orders[number] = Order{*planId, 0, false};
            Json data;
            data["code_url"] = "weixin://wxpay/bizpayurl?pr=" + number;
            data["out_trade_no"] = number;
            return ok(std::move(data));
        });
        post("/app_tv_v1/tv_vip/order_query", req, [this](Call& c) {
            if (!loggedIn(c)) return failure("not logged in");
            auto it = orders.find(c.field("out_trade_no"));
            if (it == orders.end()) return failure("order not found");
            Order& order = it->second;
            // With ordersPaidAfterPolls at 3, the first two queries answer unpaid and the third
            // pays. The paid test comes first, so a settled order is no longer counted and does
            // not grant membership again after setUserVip(false).
            if (!order.paid && ++order.polls >= config.ordersPaidAfterPolls) {
                order.paid = true;
                vip = true;
                vipEndTime = "2030-12-31 23:59:59";
            }
            Json data;
            data["out_trade_no"] = it->first;
            data["status"] = order.paid ? "paid" : "unpaid";
            // An open order answers with the failure value 2 but still carries its number and
            // status, unlike failure(), whose data is empty.
            if (!order.paid) return jsonReply(envelope(2, "unpaid", std::move(data)));
            return ok(std::move(data));
        });

        // Playback signature.
        post("/app_tv_v1/Video/Vm_status", req, [](Call& c) {
            Json data;
            // The address of the caller as the server's socket sees it.
            data["ipstatus"] = c.http.remote_addr;
            return ok(std::move(data));
        });
        get("/app_tv_v1/video/player_sign_status", req, [this](Call& c) {
            // The reply names the first parameter that is absent. One that is present but empty
            // passes here, and an empty time is then refused by the digit check.
            for (const char* key : {"appversion", "systemversion", "time", "uid_ip", "md5appyz"})
                if (!c.req.queryValue(key)) return failure(std::string("missing ") + key);
            const std::string time = c.q("time");
            if (!allDigits(time)) return failure("time error");
            // The parts are joined without separators, so a client must use exactly this order:
            // salt, uid_ip, time, systemversion, appversion.
            const std::string expected = md5Hex(config.signSalt + c.q("uid_ip") + time +
                                                c.q("systemversion") + c.q("appversion"));
            // Only the client's digest is lowered, so it may be sent in upper-case hex.
            if (toLower(c.q("md5appyz")) != expected) return failure("sign error");
            Json data;
            // This is the value that "/media/signed/clip.mp4" expects in its sign parameter.
            data["sign_status"] = issueSign(time);
            return ok(std::move(data));
        });
    }

    // ---- dispatch ----

    static Request entryOf(const httplib::Request& r) {
        Request e;
        e.method = r.method;
        e.path = r.path;
        e.target = r.target;
        const size_t q = r.target.find('?');
        e.rawQuery = q == std::string::npos ? std::string() : r.target.substr(q + 1);
        e.query = parseQuery(e.rawQuery);
        for (const auto& [name, value] : r.headers) {
            // The library records the socket's ends as pseudo headers; they were never sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT")
                continue;
            e.headers.emplace(toLower(name), value);
        }
        e.body = r.body;
        // Both form encodings end up in the same map, so matches() and Call::field() need not know
        // which one was used. The urlencoded test searches within the header because a charset may
        // follow the type.
        if (r.is_multipart_form_data()) {
            for (const auto& [name, part] : r.files) e.form.emplace(name, part.content);
        } else if (r.get_header_value("Content-Type").find("application/x-www-form-urlencoded") !=
                   std::string::npos) {
            for (auto& [k, v] : parseQuery(r.body)) e.form.emplace(k, v);
        }
        return e;
    }

    // Runs on the server's worker threads, several at a time. The order is fixed: log, delay,
    // hold, override, route.
    void handle(const httplib::Request& r, httplib::Response& res) {
        const Request entry = entryOf(r);
        int delayMs = 0;
        std::optional<Override> hook;
        {
            // A unique_lock, since both waits below must let go of the mutex; other requests and
            // the public setters go on meanwhile.
            std::unique_lock lock(mutex);
            // A long manual run should not grow without bound; tests stay far below this.
            if (log.size() >= 50000) log.erase(log.begin(), log.begin() + 10000);
            // Logged before any waiting, so requests() already shows a request whose answer is
            // still held back.
            log.push_back(entry);
            for (auto it = delays.rbegin(); it != delays.rend(); ++it)
                if (matches(it->path, it->when, entry)) {
                    delayMs = it->ms;
                    // base() of a reverse iterator points one past its element, so the next
                    // iterator's base is the element itself. Erasing makes the iterator unusable,
                    // and the break leaves the loop before it is touched again.
                    if (it->remaining > 0 && --it->remaining == 0)
                        delays.erase(std::next(it).base());
                    break;
                }
            // Read under the same lock that found the delay, so only a later clearOverrides() ends
            // the wait early. A counter needs no reset, as a flag would.
            const unsigned cleared = delaysCleared;
            if (delayMs > 0)
                wake.wait_for(lock, std::chrono::milliseconds(delayMs),
                              [this, cleared] { return stopping || delaysCleared != cleared; });
            if (stopping) {
                res.status = 503;
                return;
            }
            // The holds are searched again on each wake-up. A request matched by two holds waits
            // until both are gone, and a hold added during its delay catches it too.
            wake.wait(lock, [&] { return stopping || !held(entry); });
            if (stopping) {
                res.status = 503;
                return;
            }
            // Chosen only after the waits, so an override set while a request is held still
            // applies to it, and a request cut off by stop() uses up no count.
            for (auto it = overrides.rbegin(); it != overrides.rend(); ++it) {
                if (!matches(it->path, it->when, entry)) continue;
                // Copied, because the entry may be erased just below and is used after the lock is
                // released.
                hook = *it;
                if (it->remaining > 0 && --it->remaining == 0)
                    overrides.erase(std::next(it).base());
                break;
            }
        }
        if (hook) {
            applyOverride(*hook, r, res);
            return;
        }
        // route() locks the same non-recursive mutex for API paths, so the block above must have
        // released it by now.
        const Reply reply = route(r, entry);
        if (reply.shared) {
            serveShared(r, reply, res);
            return;
        }
        // Status 0 leaves the response untouched, and the library then picks 200 or 206 itself.
        if (reply.status != 0) res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
        res.set_content(reply.body, reply.contentType.c_str());
    }

    // The library cuts the range from what the provider writes and sets 206 and Content-Range;
    // the provider only hands it slices of the shared bytes, so a request costs what it sends.
    static void serveShared(const httplib::Request& r, const Reply& reply, httplib::Response& res) {
        // The provider below captures this pointer and runs after handle() has returned, when the
        // Reply is gone. The copy keeps the bytes alive until they are sent.
        const std::shared_ptr<const std::string> bytes = reply.shared;
        const auto size = static_cast<ssize_t>(bytes->size());
        for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
        // One range starting at or past the end cannot be met (the library would answer it with
        // a negative length); several ranges are not something a player asks for.
        if (r.ranges.size() > 1 ||
            (r.ranges.size() == 1 &&
             (r.ranges[0].first >= size || (r.ranges[0].first < 0 && r.ranges[0].second <= 0)))) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        // An empty file leaves nothing for a provider to write, so it goes out as ordinary empty
        // content.
        if (size == 0) {
            res.status = 200;
            res.set_content(std::string(), reply.contentType.c_str());
            return;
        }
        // The library takes a range's end as asked, past the body's end too (a player's bounded
        // range of 256 KiB on a playlist of 121 bytes): its Content-Range and Content-Length then
        // lie and the provider would be asked for bytes beyond the copy. The request is the
        // server's own object, handed to us read-only; its one range is cut to the body here.
        if (r.ranges.size() == 1) {
            // On 121 bytes, "bytes=0-262143" is cut to end at 120. A suffix such as "bytes=-500"
            // arrives with first at -1 and the count in second, and becomes 121. An open end is -1
            // and stays as it is.
            auto& range = const_cast<httplib::Request&>(r).ranges[0];
            if (range.first < 0)
                range.second = std::min(range.second, size);  // a suffix: at most the whole body
            else if (range.second >= size)
                range.second = size - 1;
        }
        res.set_content_provider(
            bytes->size(), reply.contentType.c_str(),
            [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                // Writing less than asked is allowed: the library calls again with the new offset
                // until the range is complete. A body of 1 MiB takes four calls.
                constexpr size_t kSlice = 256 * 1024;  // lets a stopping server end a long reply
                return sink.write(bytes->data() + offset, std::min(length, kSlice));
            });
    }

    // Works on the caller's copy and touches no shared state, so it runs without the mutex.
    void applyOverride(const Override& o, const httplib::Request& r, httplib::Response& res) {
        switch (o.kind) {
            case OverrideKind::Drop:
                // The connection is named by the local port and the peer's address and port,
                // because the library gives a handler no socket.
                shutdownConnection(r.local_port, r.remote_addr, r.remote_port);
                res.status = 500;
                res.set_header("Connection", "close");
                return;
            // Here the HTTP status itself reports the error, whereas Code2 below sends the same
            // body with status 200. The two exercise a client's transport errors and API errors
            // separately.
            case OverrideKind::Fail:
                res.status = o.status;
                res.set_content(envelope(2, "error", Json::object()).dump(), kJsonType);
                return;
            case OverrideKind::Code2:
                res.status = 200;
                res.set_content(envelope(2, "error", Json::object()).dump(), kJsonType);
                return;
            // The body is sent exactly as given, without an envelope, so it may also be malformed
            // JSON.
            case OverrideKind::Reply:
                res.status = o.status;
                res.set_content(o.body, o.contentType.c_str());
                return;
        }
    }

    // API paths are checked in the order path, method, Authorization, giving 404, 405 or 401. The
    // other addresses need no header and run without the state mutex.
    Reply route(const httplib::Request& r, const Request& e) {
        if (startsWith(e.path, std::string(kApiPrefix) + "/")) {
            auto it = routes.find(e.path);
            if (it == routes.end()) return jsonReply(envelope(2, "not found", Json::object()), 404);
            const Route& route = it->second;
            // The library passes HEAD requests to the handlers registered for GET, so GET routes
            // have to accept that method too.
            if (e.method != route.method && !(e.method == "HEAD" && route.method == "GET"))
                return jsonReply(envelope(2, "method not allowed", Json::object()), 405);
            const auto authorization = e.header("Authorization");
            const bool missing = !authorization.has_value();
            const bool wrong = authorization && *authorization != config.authorization;
            // A home feed is served without the header but refused with a wrong one. A Required
            // route refuses both cases, and Auth::None ignores the header.
            if ((route.auth == Auth::Required && (missing || wrong)) ||
                (route.auth == Auth::Optional && wrong))
                return jsonReply(envelope(2, "unauthorized", Json::object()), 401);
            Call call{r, e, langFrom(e.queryValue("lang").value_or(""))};
            // Held for the whole handler, so handlers use the state directly. They must not call
            // public methods that lock, such as origin(): the mutex is not recursive and the
            // thread would block itself.
            std::lock_guard lock(mutex);
            return route.run(call);
        }
        if (e.path == "/connect/qrconnect") return qrConnect(e);
        if (startsWith(e.path, "/images/")) return image(e.path);
        if (e.path == "/media/clip.mp4") return media();
        // 11 is the length of "/media/set/".
        if (startsWith(e.path, "/media/set/")) return mediaSetFile(e.path.substr(11));
        if (e.path == "/media/signed/clip.mp4") {
            // A missing sign and a wrong one give the same 403. With a valid sign the bytes are
            // those of the unsigned address.
            const auto sign = e.queryValue("sign");
            if (!sign || !signIsOurs(*sign)) return plain(403, "invalid signature");
            return media();
        }
        if (e.path == "/download/velmor.exe" || e.path == "/download/velmor-desktop.bin" ||
            e.path == "/download/velmor.apk") {
            Reply reply;
            // Zero lets the library answer a range request with 206, so a download can be resumed.
            reply.status = 0;
            reply.body = installer;
            reply.contentType = "application/octet-stream";
            reply.headers.emplace_back("Accept-Ranges", "bytes");
            return reply;
        }
        return plain(404, "not found");
    }

    // The service's own origin, as ContentService::origin gives it (host and port are fixed once
    // it serves).
    std::string selfOrigin() const {
        std::string h = host;
        if (h.empty() || h == "0.0.0.0") h = "127.0.0.1";
        if (h == "::") h = "::1";
        if (h.find(':') != std::string::npos) h = "[" + h + "]";
        return "http://" + h + ":" + std::to_string(port);
    }

    // Meant for text and double-quoted attributes, so single quotes are left alone.
    static std::string htmlEscape(const std::string& text) {
        std::string out;
        for (char ch : text) {
            switch (ch) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                default:
                    out += ch;
            }
        }
        return out;
    }
    // Text inside a double-quoted script string: nothing in it can end the string or the script.
    static std::string jsEscape(const std::string& text) {
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned char ch : text) {
            // Everything outside letters, digits and this short list is written as a \x escape. A
            // quote becomes \x22 and "<" becomes \x3c, so a closing script tag cannot appear in
            // the output.
            if (std::isalnum(ch) || std::strchr(":/?=.-_~%+", ch)) {
                out += char(ch);
            } else {
                out += "\\x";
                out += hex[ch >> 4];
                out += hex[ch & 15];
            }
        }
        return out;
    }
    // Keeps the unreserved characters of a URL and writes each other byte as two hex digits, high
    // half first: "a b" becomes "a%20b". UTF-8 text is encoded byte by byte.
    static std::string percentEncode(const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char ch : text) {
            if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
                out += char(ch);
            } else {
                out += '%';
                out += hex[ch >> 4];
                out += hex[ch & 15];
            }
        }
        return out;
    }

    // A stand-in for WeChat's QR-connect page: it takes exactly the query the client sends and
    // offers a "scan" link that goes where WeChat would after a scan.
    Reply qrConnect(const Request& e) {
        // The comparison below covers order and number as well, so a missing, additional, repeated
        // or reordered parameter gives a 400.
        const std::vector<std::string> expected = {"appid", "response_type", "scope", "state",
                                                   "redirect_uri"};
        const auto state = e.queryValue("state").value_or("");
        const auto redirect = e.queryValue("redirect_uri").value_or("");
        // A valid state is exactly 28 lower-case letters or digits.
        bool stateOk = state.size() == 28;
        for (char ch : state)
            if (!(std::islower(static_cast<unsigned char>(ch)) ||
                  std::isdigit(static_cast<unsigned char>(ch))))
                stateOk = false;
        if (e.queryKeys() != expected ||
            e.queryValue("response_type") != std::optional<std::string>("code") ||
            e.queryValue("scope") != std::optional<std::string>("snsapi_login") || !stateOk ||
            redirect !=
                selfOrigin() + std::string(kApiPrefix) + "/app_tv_v1/WechatWebLogin/loginWeb")
            return plain(400, "bad request");
        // The redirect was just found equal to an address without a query, so "?" is the right way
        // to begin one.
        const std::string scan = redirect + "?code=" + percentEncode(config.wechatCode) +
                                 "&state=" + percentEncode(state);
        std::string target;
        {
            // This page is served without the state mutex, so the target is copied under it;
            // setQrConnectTarget() may run at the same time.
            std::lock_guard lock(mutex);
            target = qrConnectTarget;
        }
        // A QR-like picture: a grid drawn from a digest of the state.
        const std::string bits = md5Hex("qr|" + state) + md5Hex("qr2|" + state);
        std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"width:70vmin;height:70vmin\" "
            "viewBox=\"0 0 21 21\" shape-rendering=\"crispEdges\"><rect width=\"21\" "
            "height=\"21\" fill=\"#fff\"/>";
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 21; ++x) {
                // The three 7 by 7 corner marks; the bottom right corner has none and is filled
                // like the rest.
                const bool finder = (x < 7 && y < 7) || (x > 13 && y < 7) || (x < 7 && y > 13);
                bool on;
                if (finder) {
                    // Moves each mark to coordinates 0 to 6, for example x = 14 to 0 and x = 20 to
                    // 6. Dark cells are the outer ring and the 3 by 3 centre, with a light ring
                    // between them.
                    const int fx = x > 13 ? x - 14 : x, fy = y > 13 ? y - 14 : y;
                    on = fx == 0 || fx == 6 || fy == 0 || fy == 6 ||
                         (fx >= 2 && fx <= 4 && fy >= 2 && fy <= 4);
                } else {
                    // The 64 hex digits give 256 bits for 441 cells, so the index wraps round.
                    // Cell x = 10, y = 12 has number 262, which becomes 6: bit 2 of the second
                    // digit.
                    const int i = (y * 21 + x) % int(bits.size() * 4);
                    const int nibble = std::stoi(bits.substr(i / 4, 1), nullptr, 16);
                    on = (nibble >> (i % 4)) & 1;
                }
                if (on)
                    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                           "\" width=\"1\" height=\"1\"/>";
            }
        }
        svg += "</svg>";
        Reply r;
        r.contentType = "text/html; charset=utf-8";
        r.body =
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>QR login</title></head>"
            "<body style=\"margin:0;background:#fff;text-align:center;font-family:sans-serif;"
            "overflow:hidden\">"
            "<div style=\"padding-top:4vmin\">" +
            svg +
            "</div>"
            "<p style=\"margin:2vmin\"><a id=\"scan\" href=\"" +
            htmlEscape(scan) + "\" style=\"font-size:8vmin\">scan</a></p>";
        // With a target set, the page stays visible for 800 ms before the browser moves on.
        // Without one it waits for a click on the link.
        if (!target.empty())
            r.body += "<script>setTimeout(function () { location.href = \"" + jsEscape(target) +
                      "\"; }, 800);</script>";
        r.body += "</body></html>";
        return r;
    }

    // Reads a media file once; every later request shares the bytes. Nothing when it is missing.
    std::shared_ptr<const std::string> mediaBytes(const std::string& path) {
        // Held while the file is read, so simultaneous first requests load it once.
        std::lock_guard lock(mediaMutex);
        auto it = mediaFiles.find(path);
        if (it != mediaFiles.end()) return it->second;
        std::error_code error;
        // The error_code form reports a file system error as "not a regular file" instead of
        // throwing. A miss is not remembered, so a file added later is found, while one already
        // loaded is not read again.
        if (!std::filesystem::is_regular_file(path, error)) return nullptr;
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>());
        mediaFiles.emplace(path, bytes);
        return bytes;
    }

    static Reply mediaReply(std::shared_ptr<const std::string> bytes, std::string type) {
        Reply reply;
        reply.status = 0;  // 200, or 206 with the requested bytes
        reply.shared = std::move(bytes);
        reply.contentType = std::move(type);
        // Tells players that they can seek by asking for byte ranges.
        reply.headers.emplace_back("Accept-Ranges", "bytes");
        return reply;
    }

    Reply media() {
        auto bytes = mediaBytes(config.mediaFile);
        if (!bytes) return plain(404, "clip missing");
        return mediaReply(std::move(bytes), "video/mp4");
    }

    // A file of the media set by its path under the folder; no segment may climb out of it.
    Reply mediaSetFile(const std::string& relative) {
        std::string type;
        const size_t dot = relative.rfind('.');
        static const std::map<std::string, std::string> types = {
            {"mp4", "video/mp4"},
            {"m4s", "video/iso.segment"},
            {"mkv", "video/x-matroska"},
            {"webm", "video/webm"},
            {"mp3", "audio/mpeg"},
            {"ts", "video/mp2t"},
            {"m3u8", "application/vnd.apple.mpegurl"},
            {"mpd", "application/dash+xml"}};
        if (dot != std::string::npos) {
            // The extension decides the type, in either case of letters. An unknown or absent
            // extension leaves type empty, which gives a 404 before the disk is touched.
            auto it = types.find(toLower(relative.substr(dot + 1)));
            if (it != types.end()) type = it->second;
        }
        // An empty folder setting turns the media set off.
        if (type.empty() || config.mediaSetDir.empty()) return plain(404, "not found");
        // Each part between slashes is checked: "a/../b.mp4" fails on "..", and "a//b.mp4" on the
        // empty part. The set of forbidden characters is built with length 2 so that its NUL
        // counts as one of them.
        std::istringstream segments(relative);
        for (std::string segment; std::getline(segments, segment, '/');)
            if (segment.empty() || segment == "." || segment == ".." ||
                segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
                return plain(404, "not found");
        auto bytes = mediaBytes(config.mediaSetDir + "/" + relative);
        if (!bytes) return plain(404, "not found");
        return mediaReply(std::move(bytes), type);
    }

    Reply image(const std::string& path) {
        // "/images/<kind>/<id>.jpg"
        const std::string rest = path.substr(8);
        // For "x/1001.jpg" the slash is at 1 and the size is 10, so the id has 10 - 1 - 5 = 4
        // characters. "x/.jpg" passes the length check with an empty id, which toInt() then
        // refuses.
        const size_t slash = rest.find('/');
        if (slash == std::string::npos || rest.size() < slash + 5 ||
            rest.compare(rest.size() - 4, 4, ".jpg") != 0)
            return plain(404, "not found");
        const std::string kind = rest.substr(0, slash);
        const auto id = toInt(rest.substr(slash + 1, rest.size() - slash - 5));
        Text caption;
        if (!id || !replies->imageCaption(kind, *id, caption)) return plain(404, "not found");
        {
            // The lock covers only the lookup, not the drawing, so a slow image does not hold up
            // others. Two first requests may both draw the same picture, and emplace below keeps
            // the one stored first.
            std::lock_guard lock(imageMutex);
            auto it = images.find(path);
            if (it != images.end()) {
                Reply reply;
                reply.body = it->second.first;
                reply.contentType = it->second.second;
                return reply;
            }
        }
        Reply reply;
        reply.body = renderImage(kind, *id, caption);
        // The type follows the leading bytes of the picture, not the ".jpg" in the address, since
        // a PNG is possible too.
        reply.contentType = startsWith(reply.body, "\x89PNG") ? "image/png" : "image/jpeg";
        reply.headers.emplace_back("Cache-Control", "max-age=86400");
        std::lock_guard lock(imageMutex);
        images.emplace(path, std::make_pair(reply.body, reply.contentType));
        return reply;
    }
};

// Builds the catalogue, token and routes, but opens no port; that is left to start().
ContentService::ContentService(Config config) : d(std::make_unique<Impl>(std::move(config))) {}

// The server's handler uses this object, so its thread must have ended before the members go.
ContentService::~ContentService() {
    stop();
}

// Returns the bound port, or -1 if binding fails. A running server is stopped first, so a call can
// also move the service to another port. Log, hooks, favourites and orders carry over.
int ContentService::start(const std::string& host, int port) {
    stop();
    d->server = std::make_unique<httplib::Server>();
    httplib::Server& server = *d->server;
    // Idle keep-alive connections each hold a worker; the client, the image loader and the
    // media player together open more than the library's default pool.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Allows up to 1000 requests on one connection before the library closes it.
    server.set_keep_alive_max_count(1000);
#ifndef _WIN32
    // The library's default sets SO_REUSEPORT, with which a second service binds the same port
    // and the two share its connections. SO_REUSEADDR alone still lets a restart bind at once
    // past connections left in TIME_WAIT, and a port in use fails to bind.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes),
                   sizeof(yes));
    });
#endif
    auto handler = [this](const httplib::Request& r, httplib::Response& res) { d->handle(r, res); };
    // One pattern catches every path, so all dispatching stays in handle() and route(). Methods
    // other than GET, HEAD and POST have no handler and are left to the library.
    server.Get(".*", handler);
    server.Post(".*", handler);

    // bind_to_any_port returns the port it chose, bind_to_port only success or failure, so the
    // second is turned into the same form.
    const int bound =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        d->server.reset();
        return -1;
    }
    {
        // stopping must be false before the first request arrives, or handle() would answer it
        // with 503. The block ends before origin() is called, because origin() takes the same
        // mutex.
        std::lock_guard lock(d->mutex);
        d->stopping = false;
        d->host = host;
        d->port = bound;
    }
    d->replies = std::make_unique<Replies>(d->catalogue, origin());
    // The lambda refers to the object owned by d->server, so stop() must join this thread before
    // it resets the pointer.
    d->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() only closes a server that has begun listening, so wait for that.
    for (int i = 0; i < 5000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait above ends after 5000 sleeps of a millisecond at most, and the port is returned in
    // either case.
    return bound;
}

// May be called repeatedly, or without a start. The order matters: listening ends only when the
// workers are done, so requests in a delay or hold must be woken first, or the join would wait for
// them.
void ContentService::stop() {
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex so that a request about to sleep cannot miss the change between
        // checking its condition and waiting.
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->server) d->server->stop();
    if (d->thread.joinable()) d->thread.join();
    d->server.reset();
}

int ContentService::port() const {
    std::lock_guard lock(d->mutex);
    return d->port;
}

// Must give the same text as Impl::selfOrigin(), because qrConnect() compares a client's redirect
// address with that one.
std::string ContentService::origin() const {
    std::lock_guard lock(d->mutex);
    std::string host = d->host;
    if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(d->port);
}

std::string ContentService::apiBase() const {
    return origin() + kApiPrefix;
}

// Returned by reference without a lock, since config does not change after construction.
const Config& ContentService::config() const {
    return d->config;
}

// A positive times limits the delay to that many matching requests. The count is used up when the
// wait begins, not when it ends.
void ContentService::setDelay(const std::string& path, int ms, int times) {
    Impl::Delay delay;
    splitHookPath(path, delay.path, delay.when);
    delay.ms = ms;
    delay.remaining = times;
    std::lock_guard lock(d->mutex);
    d->delays.push_back(std::move(delay));
}

namespace {
// The nested types come in as template arguments, because only the member functions that call this
// name them.
template <class Override, class Kind>
Override makeOverride(const std::string& path, Kind kind, int times) {
    Override o;
    splitHookPath(path, o.path, o.when);
    o.kind = kind;
    o.remaining = times;
    return o;
}
}  // namespace

// With status 500 and times 2, the next two matching requests get HTTP 500 and the third is served
// normally.
void ContentService::setFailStatus(const std::string& path, int httpStatus, int times) {
    auto o = makeOverride<Impl::Override>(path, Impl::OverrideKind::Fail, times);
    o.status = httpStatus;
    std::lock_guard lock(d->mutex);
    d->overrides.push_back(std::move(o));
}

void ContentService::setDrop(const std::string& path, int times) {
    auto o = makeOverride<Impl::Override>(path, Impl::OverrideKind::Drop, times);
    std::lock_guard lock(d->mutex);
    d->overrides.push_back(std::move(o));
}

void ContentService::setCode2(const std::string& path, int times) {
    auto o = makeOverride<Impl::Override>(path, Impl::OverrideKind::Code2, times);
    std::lock_guard lock(d->mutex);
    d->overrides.push_back(std::move(o));
}

// Being the newest hook, it hides earlier overrides that match the same request. They apply again
// once its count is used up.
void ContentService::setReply(const std::string& path, std::string body, int status, int times,
                              std::string contentType) {
    auto o = makeOverride<Impl::Override>(path, Impl::OverrideKind::Reply, times);
    o.status = status;
    o.body = std::move(body);
    o.contentType = std::move(contentType);
    std::lock_guard lock(d->mutex);
    d->overrides.push_back(std::move(o));
}

// Matching requests are logged and then wait, each occupying a worker thread until released.
void ContentService::holdReplies(const std::string& path) {
    Impl::Hold hold;
    hold.hook = path;
    splitHookPath(path, hold.path, hold.when);
    std::lock_guard lock(d->mutex);
    d->holds.push_back(std::move(hold));
}

void ContentService::releaseReplies(const std::string& path) {
    {
        std::lock_guard lock(d->mutex);
        // Compares the text as it was given, so the spelling must be the one used with
        // holdReplies(): a path with "/api.php" does not release a hold set without it. Equal
        // holds set twice are released together.
        std::erase_if(d->holds, [&](const Impl::Hold& h) { return h.hook == path; });
    }
    d->wake.notify_all();
}

// Also frees requests already waiting. Emptying the list ends their holds, the counter ends their
// delays, and with no overrides left they get the normal answer.
void ContentService::clearOverrides() {
    {
        std::lock_guard lock(d->mutex);
        d->overrides.clear();
        d->delays.clear();
        d->holds.clear();
        ++d->delaysCleared;
    }
    d->wake.notify_all();
}

// The first value goes into both the Android and the desktop answer, the second into the desktop
// one only.
void ContentService::setUpdateVersions(std::string entry0, std::string entry1) {
    std::lock_guard lock(d->mutex);
    d->update0 = std::move(entry0);
    d->update1 = std::move(entry1);
}

// An empty address switches the automatic redirect off again.
void ContentService::setQrConnectTarget(std::string url) {
    std::lock_guard lock(d->mutex);
    d->qrConnectTarget = std::move(url);
}

void ContentService::setUserVip(bool vip) {
    std::lock_guard lock(d->mutex);
    d->vip = vip;
    // The same end time that a paid order sets, so both ways to membership look alike to the
    // client.
    d->vipEndTime = vip ? "2030-12-31 23:59:59" : "";
}

bool ContentService::userVip() const {
    std::lock_guard lock(d->mutex);
    return d->vip;
}

bool ContentService::isFavourite(int64_t id) const {
    std::lock_guard lock(d->mutex);
    return std::find(d->favourites.begin(), d->favourites.end(), id) != d->favourites.end();
}

// Sets a state instead of toggling it, so repeating a call changes nothing. A new entry goes to
// the front, as in the API handler.
void ContentService::setFavourite(int64_t id, bool favourite) {
    std::lock_guard lock(d->mutex);
    auto it = std::find(d->favourites.begin(), d->favourites.end(), id);
    if (favourite && it == d->favourites.end()) d->favourites.insert(d->favourites.begin(), id);
    if (!favourite && it != d->favourites.end()) d->favourites.erase(it);
}

int ContentService::viewCount(int64_t titleId) const {
    std::lock_guard lock(d->mutex);
    // find instead of the index operator, which would add an entry and is not available on a const
    // map.
    auto it = d->views.find(titleId);
    return it == d->views.end() ? 0 : it->second;
}

std::vector<ContentService::Request> ContentService::requests() const {
    std::lock_guard lock(d->mutex);
    // A copy, because the workers keep appending to the log.
    return d->log;
}

std::vector<ContentService::Request> ContentService::requests(const std::string& path) const {
    // Paths may be given with or without the API prefix, but not with a query: the text is
    // compared with the path alone.
    const std::string p = normalizePath(path);
    std::lock_guard lock(d->mutex);
    std::vector<Request> out;
    for (const Request& r : d->log)
        if (r.path == p) out.push_back(r);
    return out;
}

void ContentService::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

std::string ContentService::smsCode() const {
    return d->config.smsCode;
}
std::string ContentService::phone() const {
    return ids::kPhone;
}
// The token stays the same after a logout, although loggedIn() refuses it until the next login.
std::string ContentService::validToken() const {
    return d->token;
}
std::string ContentService::wechatCode() const {
    return d->config.wechatCode;
}
// Gives a sign for the protected clip without going through player_sign_status. The time must
// consist of digits, or signIsOurs() refuses the result.
std::string ContentService::issueSign(const std::string& time) const {
    return d->issueSign(time);
}
// The reference is valid as long as this object lives; the bytes are not changed after
// construction.
const std::string& ContentService::installerBytes() const {
    return d->installer;
}

}  // namespace service
