/*
 * Converts a page of comments between JSON and structs. CommentListEntity reads the outer code and
 * message, then has CommentData read the total and the comments of this page. CommentList stands
 * for a single comment, so the page is a vector of them. The key names appear in both fromJson and
 * toJson and have to stay in step.
 */
#include "models/comment_list_entity.h"

using namespace kit::json;

CommentList CommentList::fromJson(const Json& json) {
    expectObject(json);
    CommentList out;
    out.id = optInteger(json, "id");
    out.vid = optInteger(json, "vid");
    out.userName = optText(json, "user_name");
    out.thumb = optText(json, "thumb");
    out.support = optInteger(json, "support");
    // Read as a boolean, while vip_status below is read as text, so the two flags need different
    // tests where they are used.
    out.supportStatus = optBool(json, "support_status");
    out.updateTime = optText(json, "update_time");
    out.vipStatus = optText(json, "vip_status");
    out.content = optText(json, "content");
    // Taken as one text and written back as one text, so the replies do not become CommentList
    // values here.
    out.childrenList = optText(json, "children_list");
    return out;
}

Json CommentList::toJson() const {
    Json out = Json::object();
    out["id"] = write(id);
    out["vid"] = write(vid);
    out["user_name"] = write(userName);
    out["thumb"] = write(thumb);
    out["support"] = write(support);
    out["support_status"] = write(supportStatus);
    out["update_time"] = write(updateTime);
    out["vip_status"] = write(vipStatus);
    out["content"] = write(content);
    out["children_list"] = write(childrenList);
    return out;
}

CommentData CommentData::fromJson(const Json& json) {
    expectObject(json);
    CommentData out;
    // "comment" is a count and "comment_list" holds the records; the count is stored as received
    // and is not compared with the list's size.
    out.comment = optInteger(json, "comment");
    out.commentList = requiredList<CommentList>(json, "comment_list");
    return out;
}

Json CommentData::toJson() const {
    Json out = Json::object();
    out["comment"] = write(comment);
    out["comment_list"] = writeList(commentList);
    return out;
}

CommentListEntity CommentListEntity::fromJson(const Json& json) {
    expectObject(json);
    CommentListEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    // The member is called commentData, but its key is "data"; toJson uses the same key.
    out.commentData = requiredObject<CommentData>(json, "data");
    return out;
}

Json CommentListEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = commentData.toJson();
    return out;
}
