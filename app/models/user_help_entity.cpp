/*
 * Converts the help reply between JSON and structs. Unlike replies that wrap their list in a data
 * object, "data" is itself the list here, so the entity reads the topics directly with no level
 * between.
 */
#include "models/user_help_entity.h"

using namespace kit::json;

UserHelpData UserHelpData::fromJson(const Json& json) {
    expectObject(json);
    UserHelpData out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    out.content = optText(json, "content");
    return out;
}

Json UserHelpData::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["content"] = write(content);
    return out;
}

UserHelpEntity UserHelpEntity::fromJson(const Json& json) {
    expectObject(json);
    UserHelpEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredList<UserHelpData>(json, "data");
    return out;
}

Json UserHelpEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    // writeList keeps "data" a list, matching what fromJson reads.
    out["data"] = writeList(data);
    return out;
}
