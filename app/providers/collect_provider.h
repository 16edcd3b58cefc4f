#pragma once
// The viewer's favourites, kept by the service.

#include "providers/base_provider.h"

class CollectProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> collectVideoList(qint64 type, qint64 page);
    // Toggles the favourite of a title, star or album: `data.info` "add" or "cancel".
    QCoro::Task<kit::HttpReply> collectVideo(const QString& id);
};
