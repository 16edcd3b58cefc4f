// The local content service: a real HTTP server that speaks the content service's API over
// the built-in sample catalogue. It is the default origin of the program when run locally and
// the peer of the tests, which start it in-process on a random loopback port.
//
// Paths are the API's paths under "/api.php", matched case-sensitively as written. Besides
// them it serves the generated images ("/images/<kind>/<id>.jpg"), the clip
// ("/media/clip.mp4", and "/media/signed/clip.mp4?...&sign=<signature>" for episodes whose
// address needs the playback signature), the media set the build makes for the player's tests
// ("/media/set/<file>", each form of a video host's media) and the installer
// ("/download/velmor.exe"). Media answer Range requests from one copy shared by every request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace service {

struct Config {
    // Value of the `Authorization` header that the base providers send on every request.
    std::string authorization;
    // Secret that the playback-signature digest starts with; the client holds the same.
    std::string signSalt;
    // The clip every episode plays.
    std::string mediaFile;
    // The folder served under "/media/set/": playlists, manifests and their segments.
    std::string mediaSetDir;
    // The SMS verification code that logs the sample account in (with any 11-digit phone).
    std::string smsCode = "2468";
    // The WeChat authorisation code that logs in on the two WeChat paths.
    std::string wechatCode = "velmor-wechat-code";
    // Poll of a payment order at which it counts as paid (1 = the first poll).
    int ordersPaidAfterPolls = 3;
};

inline constexpr const char* kDefaultAuthorization = "23869473";
inline constexpr const char* kDefaultSignSalt =
    "x9c6ys21yzvxwi11vfb30zgj7w6gtmhaw3zwc2rp6q7x9hsjg0lgkhhht26ntv1ewhczxotty4qgbcc88od9vp8aoa8s1y"
    "txvdkooqmnc0y7k";

// Defaults, overridden by VELMOR_API_AUTHORIZATION and VELMOR_SIGN_SALT; the clip and the media
// set are the ones the build generates (VELMOR_SERVICE_CLIP and VELMOR_SERVICE_MEDIA_SET name
// others).
Config defaultConfig();

class ContentService {
  public:
    struct Request {
        std::string method;
        std::string path;    // decoded path, "/api.php/app_tv_v1/..."
        std::string target;  // the request target as sent, query included
        std::string rawQuery;
        std::vector<std::pair<std::string, std::string>> query;  // in the order sent
        std::multimap<std::string, std::string> headers;         // names in lower case
        std::string body;
        std::map<std::string, std::string> form;  // multipart or url-encoded fields

        // First value of a query key, or nothing when the key is absent.
        std::optional<std::string> queryValue(const std::string& key) const;
        // Keys of the query in order ("page", "limit", "auth", "lang").
        std::vector<std::string> queryKeys() const;
        // Header by name (any case), or nothing.
        std::optional<std::string> header(const std::string& name) const;
    };

    explicit ContentService(Config config = defaultConfig());
    ~ContentService();
    ContentService(const ContentService&) = delete;
    ContentService& operator=(const ContentService&) = delete;

    // Binds (port 0: any free port) and serves on a thread of its own. Returns the bound port,
    // or -1 when binding failed.
    int start(const std::string& host = "127.0.0.1", int port = 0);
    void stop();  // also done by the destructor

    int port() const;
    std::string origin() const;   // "http://127.0.0.1:<port>"
    std::string apiBase() const;  // origin() + "/api.php"
    const Config& config() const;

    // Test hooks. `path` is an exact path, with or without the "/api.php" prefix; it may carry
    // "?key=value&..." conditions that the request's query or form fields must all hold (for one
    // page, or one plan's order).
    // `times` limits a hook to the next N matching requests (-1: until cleared). The newest hook
    // that matches decides. All hooks are thread-safe.
    void setDelay(const std::string& path, int ms, int times = -1);
    void setFailStatus(const std::string& path, int httpStatus, int times = -1);
    // Closes the connection without any reply. Qt's HTTP client may resend a request whose
    // reused connection closed before any answer, so give `times` -1 (or at least 3) when the
    // client itself is to see the failure.
    void setDrop(const std::string& path, int times = -1);
    void setCode2(const std::string& path, int times = -1);  // {"code":2,"msg":...,"data":{}}
    void setReply(const std::string& path, std::string body, int status = 200, int times = -1,
                  std::string contentType = "application/json; charset=utf-8");
    // Holds the replies to matching requests (logged as they arrive) until releaseReplies with
    // the same `path`, so that a test can act while a reply is outstanding without racing a
    // timer. stop() and clearOverrides() release them too.
    void holdReplies(const std::string& path);
    void releaseReplies(const std::string& path);
    // Also removes the delays: a request waiting one out is answered at once, as if it had
    // arrived now (so a test can hold a reply for as long as it needs and then let it land).
    void clearOverrides();

    // Versions (v_code) of entries 0 and 1 of the desktop update information and of the
    // Android one's entry; "1.0.0" by default, so no update is due.
    void setUpdateVersions(std::string entry0, std::string entry1);
    // The stand-in QR-connect page ("/connect/qrconnect") sends the browser on to this address
    // as soon as it has loaded; empty (the default) leaves it standing.
    void setQrConnectTarget(std::string url);
    void setUserVip(bool vip);
    bool userVip() const;
    bool isFavourite(int64_t id) const;
    // Adds a title, star or album to the sample account's favourites, or takes it out.
    void setFavourite(int64_t id, bool favourite);
    int viewCount(int64_t titleId) const;

    // Every request received, in arrival order.
    std::vector<Request> requests() const;
    // Only the requests to one exact path (with or without "/api.php").
    std::vector<Request> requests(const std::string& path) const;
    void clearRequests();

    std::string smsCode() const;
    std::string phone() const;       // the sample account's phone number
    std::string validToken() const;  // the token the logins hand out
    std::string wechatCode() const;
    // A playback signature the service accepts, as player_sign_status would issue it.
    std::string issueSign(const std::string& time) const;
    // The bytes behind the installer address.
    const std::string& installerBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace service
