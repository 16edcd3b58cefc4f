#pragma once
// The membership plans with the viewer's membership.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// The viewer's membership as the service sees it; all texts, uid too.
struct VipUserInfo {
    std::optional<QString> uid{};
    std::optional<QString> nickname{};
    std::optional<QString> thumb{};
    std::optional<QString> vipStatus{};
    std::optional<QString> vipEndTime{};

    static VipUserInfo fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// One membership plan.
struct VipPlanItem {
    std::optional<qint64> id{};  // sent to get the plan's payment code
    std::optional<QString> title{};
    std::optional<QString> infos{};
    std::optional<QString> infosMin{};
    std::optional<QString> infosMax{};
    std::optional<QString> orgPrice{};
    std::optional<QString> price{};
    std::optional<qint64> check{};
    bool selected = false;  // not JSON: the highlighted plan

    static VipPlanItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct VipListData {
    VipUserInfo info{};
    std::vector<VipPlanItem> list1{};

    static VipListData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct VipListEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    VipListData data{};

    static VipListEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
