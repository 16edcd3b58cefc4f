/*
 * Builds the query for one page of the filtered list, with 24 as the limit, and sends it through
 * `MyGet`. The `auth` entry matters only without a non-empty token, since `MyGet` otherwise sets
 * that key itself.
 */
#include "providers/all_category_provider.h"

QCoro::Task<kit::HttpReply> AllCategoryProvider::getAllList(
    qint64 page, qint64 type, const QString& catId, const QString& cityId, const QString& year,
    const QString& hasType, const QString& order) {
    return MyGet(QStringLiteral("/app_tv_v1/Video/video_movie_list"),
                 kit::QueryMap{{"page", QString::number(page)},
                               {"limit", "24"},
                               {"type", QString::number(type)},
                               {"cat_id", catId},
                               {"city_id", cityId},
                               {"year", year},
                               {"has_type", hasType},
                               {"order", order},
                               {"auth", storedToken()}});
}
