/*
 * Turns the title-detail reply into structs and back. Control goes from the entity through the
 * data to View, which gathers the advert, cast and episodes, while the album strip and the
 * relevant titles sit beside it. The reader chosen for a key decides how strict it is: view and
 * content are required, the lists fall back to empty, and a missing advert gets a default record.
 * Some values change on the way in, so toJson writes the present state of the structs, not a copy
 * of what was received.
 */
#include "models/video_detail_entity.h"

using namespace kit::json;

Ad01 Ad01::defaultAdvert() {
    // All six optionals hold a value here, whereas Ad01{} would leave them empty, so code that
    // tests has_value sees a complete record. Designated initialisers must follow the declaration
    // order of the fields.
    return Ad01{.id = QStringLiteral("0"),
                .title = QString(),
                .url = QString(),
                .content = QString(),
                .thumb = QString(),
                .actionType = QString()};
}

Ad01 Ad01::fromJson(const Json& json) {
    expectObject(json);
    Ad01 out;
    out.id = optText(json, "id");
    out.title = optText(json, "title");
    out.url = optText(json, "url");
    out.content = optText(json, "content");
    out.thumb = optText(json, "thumb");
    out.actionType = optText(json, "action_type");
    return out;
}

Json Ad01::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["url"] = write(url);
    out["content"] = write(content);
    out["thumb"] = write(thumb);
    out["action_type"] = write(actionType);
    return out;
}

ChildList ChildList::fromJson(const Json& json) {
    expectObject(json);
    // selected has no key, so a parsed episode starts without the highlight, and a write followed
    // by a read loses it.
    ChildList out;
    out.vid = optInteger(json, "vid");
    out.itemPlayer = optInteger(json, "item_player");
    out.index = optInteger(json, "index");
    out.freeTime = optInteger(json, "free_time");
    out.url = optText(json, "url");
    out.icon = optInteger(json, "icon");
    // optAny keeps the JSON kind, so 1 and "1" both survive until typeIs compares them, and toJson
    // can write back the kind that came in.
    out.type = optAny(json, "type");
    return out;
}

Json ChildList::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["item_player"] = write(itemPlayer);
    out["index"] = write(index);
    out["free_time"] = write(freeTime);
    out["url"] = write(url);
    out["icon"] = write(icon);
    out["type"] = write(type);
    return out;
}

ActorList ActorList::fromJson(const Json& json) {
    expectObject(json);
    ActorList out;
    // A cast entry has the same six JSON fields as a search result and shares its key helper.
    readTitleCardKeys(json, out);
    return out;
}

Json ActorList::toJson() const {
    Json out = Json::object();
    writeTitleCardKeys(*this, out);
    return out;
}

Toplam Toplam::fromJson(const Json& json) {
    expectObject(json);
    Toplam out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.chack = optInteger(json, "chack");
    out.index = optInteger(json, "index");
    return out;
}

Json Toplam::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["chack"] = write(chack);
    out["index"] = write(index);
    return out;
}

View View::fromJson(const Json& json) {
    expectObject(json);
    View out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    // info and infos are plain QString fields, so an absent text collapses to an empty one and
    // toJson can no longer tell the two apart.
    out.info = optText(json, "info").value_or(QString());
    out.userIsVip = optInteger(json, "user_is_vip");
    out.infos = optText(json, "infos").value_or(QString());
    out.catName = optText(json, "cat_name");
    out.cityName = optText(json, "city_name");
    out.ageName = optText(json, "age_name");
    out.score = optAny(json, "score");
    out.comment = optInteger(json, "comment");
    out.upTime = optText(json, "up_time");
    // A bool, next to the integer user_is_vip: the reader must match the kind of each key.
    out.isVip = optBool(json, "is_vip");
    out.itemType = optText(json, "item_type");
    // Each six-character "&nbsp;" becomes one space, so "A&nbsp;B" is stored as "A B"; other HTML
    // entities stay as they are. toJson does not undo the replacement.
    out.content =
        requiredText(json, "content").replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.thumb = optText(json, "thumb");
    out.isCollection = optText(json, "is_collection");
    // The default replaces the advert as a whole: an "ad01" object lacking some keys goes through
    // Ad01::fromJson, and those fields stay empty.
    out.ad01 = objectOr<Ad01>(json, "ad01", [] { return Ad01::defaultAdvert(); });
    out.actorList = listOrEmpty<ActorList>(json, "actor_list");
    out.childList = listOrEmpty<ChildList>(json, "child_list");
    return out;
}

Json View::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["info"] = write(info);
    out["user_is_vip"] = write(userIsVip);
    out["infos"] = write(infos);
    out["cat_name"] = write(catName);
    out["city_name"] = write(cityName);
    out["age_name"] = write(ageName);
    out["score"] = write(score);
    out["comment"] = write(comment);
    out["up_time"] = write(upTime);
    out["is_vip"] = write(isVip);
    out["item_type"] = write(itemType);
    out["content"] = write(content);
    out["thumb"] = write(thumb);
    out["is_collection"] = write(isCollection);
    out["ad01"] = ad01.toJson();
    out["actor_list"] = writeList(actorList);
    out["child_list"] = writeList(childList);
    return out;
}

VideoDetailData VideoDetailData::fromJson(const Json& json) {
    expectObject(json);
    VideoDetailData out;
    out.view = requiredObject<View>(json, "view");
    out.toplam = listOrEmpty<Toplam>(json, "toplam");
    out.relevantList = listOrEmpty<CommonItemVideo>(json, "relevant_list");
    return out;
}

Json VideoDetailData::toJson() const {
    Json out = Json::object();
    out["view"] = view.toJson();
    out["toplam"] = writeList(toplam);
    out["relevant_list"] = writeList(relevantList);
    return out;
}

VideoDetailEntity VideoDetailEntity::fromJson(const Json& json) {
    expectObject(json);
    VideoDetailEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<VideoDetailData>(json, "data");
    return out;
}

Json VideoDetailEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
