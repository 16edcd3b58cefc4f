#pragma once
// The home page's uncached requests: the fallback feed request and the two update checks.
// The update replies are read without the 2xx test.

#include "providers/base_provider.h"

class RecommandProvider : public BaseProvider {
  public:
    QCoro::Task<kit::HttpReply> getRecommand();
    QCoro::Task<kit::HttpReply> updateApp();
    // Entry 0 of `data` is for Windows, entry 1 for the other desktops.
    QCoro::Task<kit::HttpReply> updateMacWindowsApp();
};
