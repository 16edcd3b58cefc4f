#pragma once
// The title-detail reply.

#include "kit/json.h"
#include "models/common_item_video.h"

#include <QString>

#include <optional>
#include <vector>

// The advert record of a title. Its id is text, unlike the other ids.
struct Ad01 {
    std::optional<QString> id{};
    std::optional<QString> title{};
    std::optional<QString> url{};
    std::optional<QString> content{};
    std::optional<QString> thumb{};
    std::optional<QString> actionType{};

    static Ad01 fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // What a title without "ad01" carries: id "0" and five empty texts.
    static Ad01 defaultAdvert();
};

// One episode.
struct ChildList {
    std::optional<qint64> vid{};
    std::optional<qint64> itemPlayer{};  // 2: the playback signature is appended to url
    std::optional<qint64> index{};     // the episode number; the current-player state selects by it
    std::optional<qint64> freeTime{};  // preview length in seconds of a limited episode
    std::optional<QString> url{};
    std::optional<qint64> icon{};
    std::optional<kit::json::Json>
        type{};             // sent as a number or a text: 1 / "1" limited, 0 / "0" free
    bool selected = false;  // not JSON: the highlighted episode

    static ChildList fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;

    // Whether `type` is `code`, sent as a number or as its decimal text.
    bool typeIs(qint64 code) const { return kit::json::isCode(type, code); }
};

// One performer of the cast.
struct ActorList {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    std::optional<qint64> isVip{};
    std::optional<QString> itemType{};
    std::optional<QString> thumb{};
    bool selected = false;  // not JSON: follows the avatar's focus

    static ActorList fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// One title of the album strip.
struct Toplam {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<qint64> chack{};
    std::optional<qint64> index{};

    static Toplam fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// The title of a detail reply.
struct View {
    std::optional<qint64> id{};
    std::optional<QString> title{};
    QString info{};
    std::optional<qint64> userIsVip{};  // the viewer's membership as reported with this title
    QString infos{};
    std::optional<QString> catName{};
    std::optional<QString> cityName{};
    std::optional<QString> ageName{};
    std::optional<kit::json::Json> score{};  // kept with its JSON kind (number or text)
    std::optional<qint64> comment{};
    std::optional<QString> upTime{};
    std::optional<bool> isVip{};  // true/false here, unlike the integer of the list items
    std::optional<QString> itemType{};
    QString content{};  // "&nbsp;" already replaced by a space
    std::optional<QString> thumb{};
    std::optional<QString> isCollection{};  // "1" when among the favourites, else "0"
    Ad01 ad01{};
    std::vector<ActorList> actorList{};
    std::vector<ChildList> childList{};

    static View fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct VideoDetailData {
    View view{};
    std::vector<Toplam> toplam{};
    std::vector<CommonItemVideo> relevantList{};

    static VideoDetailData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct VideoDetailEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    VideoDetailData data{};

    static VideoDetailEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
