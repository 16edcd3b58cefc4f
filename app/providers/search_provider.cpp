/*
 * Searches titles by text through `MyGet`, one page at a time with 16 as the limit.
 */
#include "providers/search_provider.h"

QCoro::Task<kit::HttpReply> SearchProvider::getSearch(const QString& text, qint64 page) {
    return MyGet(QStringLiteral("/app_tv_v1/Video/video_search"),
                 kit::QueryMap{{"search", text}, {"page", QString::number(page)}, {"limit", "16"}});
}
