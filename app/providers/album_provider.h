#pragma once
// Albums: one path, told apart by `type` ("8" the list of albums, "80" one album's titles).

#include "providers/base_provider.h"

class AlbumProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getAlbum(qint64 page);
    QCoro::Task<kit::HttpReply> getAlbumDetail(const QString& id, qint64 page);
};
