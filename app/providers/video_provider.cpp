/*
 * Builds the requests for one title. Comments come twelve to a page, and the comment like goes out
 * as a MyGet query in spite of its post name. Replies are returned unread.
 */
#include "providers/video_provider.h"

QCoro::Task<kit::HttpReply> VideoProvider::getVideoDetail(const QString& id) {
    return MyGet(QStringLiteral("/app_tv_v1/Video/video_read_detail"), kit::QueryMap{{"id", id}});
}

QCoro::Task<kit::HttpReply> VideoProvider::getCommentList(const QString& id, qint64 page) {
    return MyGet(QStringLiteral("/app_tv_v1/Video/comment_detail"),
                 kit::QueryMap{{"id", id}, {"page", QString::number(page)}, {"limit", "12"}});
}

QCoro::Task<kit::HttpReply> VideoProvider::postZanComment(const QString& id, const QString& pid) {
    return MyGet(QStringLiteral("/app_tv_v1/video/video_comment_hand"),
                 kit::QueryMap{{"id", id}, {"pid", pid}});
}
