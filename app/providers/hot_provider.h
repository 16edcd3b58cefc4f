#pragma once
// The hot lists.

#include "providers/base_provider.h"

class HotProvider : public BaseProvider {
  public:
    // `hot` goes as given.
    QCoro::Task<kit::HttpReply> getHotList(const QString& hot, qint64 type, qint64 page);
};
