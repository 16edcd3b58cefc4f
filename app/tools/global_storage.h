#pragma once
// The user state kept in the settings store: every key by name, the language binding
// `GlobalStorage`, and the small operations over the login and membership flags.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <utility>

// Every key of the settings store. `avator` is spelled so in stored files: keep it.
namespace SettingsKeys {
inline constexpr char lang[] = "lang";          // text "ug" or "zh"; absent: "ug"
inline constexpr char auth[] = "auth";          // the login token; absent or empty: logged out
inline constexpr char uid[] = "uid";            // the login reply's uid as received
inline constexpr char uuid[] = "uuid";          // text
inline constexpr char isLogin[] = "isLogin";    // boolean; absent: false
inline constexpr char nickName[] = "nickName";  // text
inline constexpr char avator[] = "avator";      // avatar address
inline constexpr char isVip[] = "isVip";        // boolean: `is_vip` of the title loaded last
inline constexpr char sign[] = "sign";          // the playback signature
inline constexpr char signWritedTime[] =
    "sign_writed_time";                               // local date-time at which sign was stored
inline constexpr char isFirstLang[] = "isFirstLang";  // boolean, default false; nothing uses it
}  // namespace SettingsKeys

// Registered at start-up; binds the interface language to the key `lang`.
class GlobalStorage {
  public:
    static constexpr char defaultLang[] = "ug";

    GlobalStorage();

    // The stored language, or "ug" when the key is absent (or not a text).
    QString lang() const;
    void setLang(const QString& lang);
};

// Whether the home page asks for the members' tab list: logged in and the last loaded title was a
// members' one. Never fails: anything unreadable gives false.
bool userIsVip();

// Stores the `is_vip` flag of the title just loaded.
void saveVipState(bool isVip);

// Whether an image address may be shown: present and starting with "http" (case-sensitive, so
// "https" too, but not "HTTP").
bool isHttpAddress(const std::optional<QString>& url);

// Picks `view` when url is an http address, else `fallback`. The two are taken and returned by
// value, so pass owning handles (std::unique_ptr<QWidget>: the one not chosen is destroyed here;
// an empty pointer stands for "nothing") or factories that the caller then invokes. Raw QWidget
// pointers work too, but then the caller must dispose of the one not chosen.
template <class V>
V IfWidget(const std::optional<QString>& url, V view, V fallback) {
    return isHttpAddress(url) ? std::move(view) : std::move(fallback);
}

// A decoded JSON value as an integer: an integer as it is, a real truncated toward zero; a real
// or integer outside the 64-bit range, a text, a boolean, null or anything else gives 0.
int64_t toInt(const nlohmann::ordered_json& value);
