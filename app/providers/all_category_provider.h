#pragma once
// The filtered category view. The filter values go as given; the stored token is copied into
// the query, so a logged-out viewer sends the bare key "auth".

#include "providers/base_provider.h"

class AllCategoryProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getAllList(qint64 page, qint64 type, const QString& catId,
                                           const QString& cityId, const QString& year,
                                           const QString& hasType, const QString& order);
};
