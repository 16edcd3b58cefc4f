#pragma once
// A title's detail, its comments and the comment like.

#include "providers/base_provider.h"

class VideoProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getVideoDetail(const QString& id);
    QCoro::Task<kit::HttpReply> getCommentList(const QString& id, qint64 page);
    // `id` the title, `pid` the comment; `data.info` "add" when the like was recorded.
    QCoro::Task<kit::HttpReply> postZanComment(const QString& id, const QString& pid);
};
