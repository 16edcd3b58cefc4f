/*
 * Reads the favourites page by page, 18 as the limit, and toggles single entries; both are GETs
 * through `MyGet`, which adds the login token.
 */
#include "providers/collect_provider.h"

QCoro::Task<kit::HttpReply> CollectProvider::collectVideoList(qint64 type, qint64 page) {
    return MyGet(
        QStringLiteral("/app_tv_v1/user2/video_collection_list"),
        kit::QueryMap{
            {"type", QString::number(type)}, {"page", QString::number(page)}, {"limit", "18"}});
}

QCoro::Task<kit::HttpReply> CollectProvider::collectVideo(const QString& id) {
    return MyGet(QStringLiteral("/app_tv_v1/video/video_collection_add"),
                 kit::QueryMap{{"id", id}});
}
