/*
 * Converts the update information between JSON and structs. AppUpdateEntity differs from an entity
 * with a single data object: its "data" is a list, read into AppUpdateData entries, and those hold
 * a list of Param in turn. Both lists are read as required, while the titles and the dotted
 * version are optional.
 */
#include "models/app_update_entity.h"

using namespace kit::json;

Param Param::fromJson(const Json& json) {
    expectObject(json);
    Param out;
    out.name = optText(json, "name");
    out.value = optText(json, "value");
    return out;
}

Json Param::toJson() const {
    Json out = Json::object();
    out["name"] = write(name);
    out["value"] = write(value);
    return out;
}

AppUpdateData AppUpdateData::fromJson(const Json& json) {
    expectObject(json);
    AppUpdateData out;
    out.title = optText(json, "title");
    out.vCode = optText(json, "v_code");
    out.versionCode = requiredText(json, "version_code");
    // Runs after the required read, so it replaces only a text that is present but empty. The
    // replacement is stored, so toJson later writes "0" and not the empty text received.
    if (out.versionCode.isEmpty()) out.versionCode = QStringLiteral("0");
    out.param = requiredList<Param>(json, "param");
    return out;
}

Json AppUpdateData::toJson() const {
    Json out = Json::object();
    out["title"] = write(title);
    out["v_code"] = write(vCode);
    out["version_code"] = write(versionCode);
    out["param"] = writeList(param);
    return out;
}

AppUpdateEntity AppUpdateEntity::fromJson(const Json& json) {
    expectObject(json);
    AppUpdateEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredList<AppUpdateData>(json, "data");
    return out;
}

Json AppUpdateEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = writeList(data);
    return out;
}
