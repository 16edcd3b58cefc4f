/*
 * Converts the membership reply between JSON and structs. Below the entity, the data splits into
 * one viewer record and the list of plans, both required, and the way back writes the same keys
 * that were read. The highlight of a plan is state of the running program and does not pass
 * through JSON.
 */
#include "models/vip_list_entity.h"

using namespace kit::json;

VipUserInfo VipUserInfo::fromJson(const Json& json) {
    expectObject(json);
    VipUserInfo out;
    // uid is read as text although plan ids are integers; the two readers are not interchangeable,
    // since the field types differ.
    out.uid = optText(json, "uid");
    out.nickname = optText(json, "nickname");
    out.thumb = optText(json, "thumb");
    out.vipStatus = optText(json, "vip_status");
    out.vipEndTime = optText(json, "vip_end_time");
    return out;
}

Json VipUserInfo::toJson() const {
    Json out = Json::object();
    out["uid"] = write(uid);
    out["nickname"] = write(nickname);
    out["thumb"] = write(thumb);
    out["vip_status"] = write(vipStatus);
    out["vip_end_time"] = write(vipEndTime);
    return out;
}

VipPlanItem VipPlanItem::fromJson(const Json& json) {
    expectObject(json);
    // selected keeps its initial false, so after a reload the highlight must be set again.
    VipPlanItem out;
    out.id = optInteger(json, "id");
    out.title = optText(json, "title");
    out.infos = optText(json, "infos");
    out.infosMin = optText(json, "infos_min");
    out.infosMax = optText(json, "infos_max");
    // Both prices stay text as sent, so no rounding occurs, but comparing or adding them needs a
    // conversion first.
    out.orgPrice = optText(json, "org_price");
    out.price = optText(json, "price");
    out.check = optInteger(json, "check");
    return out;
}

Json VipPlanItem::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["title"] = write(title);
    out["infos"] = write(infos);
    out["infos_min"] = write(infosMin);
    out["infos_max"] = write(infosMax);
    out["org_price"] = write(orgPrice);
    out["price"] = write(price);
    out["check"] = write(check);
    return out;
}

VipListData VipListData::fromJson(const Json& json) {
    expectObject(json);
    VipListData out;
    out.info = requiredObject<VipUserInfo>(json, "info");
    // The member is list1 but the key is "list", here and in toJson.
    out.list1 = requiredList<VipPlanItem>(json, "list");
    return out;
}

Json VipListData::toJson() const {
    Json out = Json::object();
    out["info"] = info.toJson();
    out["list"] = writeList(list1);
    return out;
}

VipListEntity VipListEntity::fromJson(const Json& json) {
    expectObject(json);
    VipListEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<VipListData>(json, "data");
    return out;
}

Json VipListEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
