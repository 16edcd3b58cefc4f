#pragma once
// One page of the comments on a title.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One comment (the name is the service's, though it holds one).
struct CommentList {
    std::optional<qint64> id{};
    std::optional<qint64> vid{};
    std::optional<QString> userName{};
    std::optional<QString> thumb{};
    std::optional<qint64> support{};      // number of likes
    std::optional<bool> supportStatus{};  // the viewer has liked it
    std::optional<QString> updateTime{};
    std::optional<QString> vipStatus{};  // "1" marks a member
    std::optional<QString> content{};
    std::optional<QString> childrenList{};  // the replies as the text sent; never parsed

    static CommentList fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct CommentData {
    std::optional<qint64> comment{};  // total number of comments on the title
    std::vector<CommentList> commentList{};

    static CommentData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct CommentListEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    CommentData commentData{};

    static CommentListEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
