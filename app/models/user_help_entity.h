/*
 * Holds the help reply in two levels: the entity with code and msg, and directly in it the topics
 * as a plain vector.
 */
#pragma once
// The help topics.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One help topic.
struct UserHelpData {
    std::optional<qint64> id{};
    std::optional<QString> title{};
    std::optional<QString> content{};

    static UserHelpData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct UserHelpEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    // Has no data struct around it because the JSON list sits directly under "data".
    std::vector<UserHelpData> data{};

    static UserHelpEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
