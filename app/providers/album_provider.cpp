/*
 * Builds two paged queries to the same endpoint, told apart by the type value, and returns the
 * task of MyGet without awaiting it.
 */
#include "providers/album_provider.h"

QCoro::Task<kit::HttpReply> AlbumProvider::getAlbum(qint64 page) {
    return MyGet(QStringLiteral("/app_tv_v1/Video/video_movie_list"),
                 kit::QueryMap{{"type", "8"}, {"limit", "12"}, {"page", QString::number(page)}});
}

QCoro::Task<kit::HttpReply> AlbumProvider::getAlbumDetail(const QString& id, qint64 page) {
    // The limit is 18 here against 12 in getAlbum, so equal page numbers do not span equal ranges.
    return MyGet(QStringLiteral("/app_tv_v1/Video/video_movie_list"),
                 kit::QueryMap{
                     {"type", "80"}, {"id", id}, {"page", QString::number(page)}, {"limit", "18"}});
}
