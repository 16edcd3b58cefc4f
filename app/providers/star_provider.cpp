/*
 * Builds the two star requests through MyGet, each with its page number as decimal text and a
 * fixed page size: 12 for the list, 18 for one star.
 */
#include "providers/star_provider.h"

QCoro::Task<kit::HttpReply> StarProvider::getStarList(qint64 page) {
    return MyGet(
        QStringLiteral("/app_tv_v1/home/star_list"),
        kit::QueryMap{{"page", QString::number(page)}, {"limit", "12"}, {"auth", storedToken()}});
}

QCoro::Task<kit::HttpReply> StarProvider::getStarShow(const QString& id, qint64 page) {
    return MyGet(
        QStringLiteral("/app_tv_v1/home/star_show"),
        kit::QueryMap{
            {"id", id}, {"limit", "18"}, {"page", QString::number(page)}, {"auth", storedToken()}});
}
