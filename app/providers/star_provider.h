#pragma once
// The star list and one star's page. Both copy the stored token into the query themselves, so
// a logged-out viewer sends the bare key "auth".

#include "providers/base_provider.h"

class StarProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getStarList(qint64 page);
    QCoro::Task<kit::HttpReply> getStarShow(const QString& id, qint64 page);
};
