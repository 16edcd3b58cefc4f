/*
 * Fetches one page of a hot list through `MyGet`, with 24 as the limit and numbers sent as text.
 */
#include "providers/hot_provider.h"

QCoro::Task<kit::HttpReply> HotProvider::getHotList(const QString& hot, qint64 type, qint64 page) {
    return MyGet(QStringLiteral("/app_tv_v1/home/list_top"),
                 kit::QueryMap{{"page", QString::number(page)},
                               {"limit", "24"},
                               {"type", QString::number(type)},
                               {"hot", hot}});
}
