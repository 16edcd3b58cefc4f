/*
 * Asks the service for titles matching a text, page by page.
 */
#pragma once
// Search over titles.

#include "providers/base_provider.h"

class SearchProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getSearch(const QString& text, qint64 page);
};
