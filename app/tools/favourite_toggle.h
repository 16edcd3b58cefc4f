#pragma once
// The favourite button of the star and album pages. The service toggles the mark; the page
// shows a waiting notice while it asks, then the error notice, the login prompt (`code` 2) or
// the notice of what the toggle did. After a login the same toggle is asked for again, a little
// later, while its page is still open.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class CollectProvider;
namespace kit {
class Controller;
}

namespace favourite_toggle {
// After a login the favourite is asked for again this much later.
inline constexpr int kRetryAfterLoginMs = 2000;
}  // namespace favourite_toggle

struct FavouriteToggle {
    std::shared_ptr<CollectProvider> provider;
    // The starred item's id, as the service names it.
    QString id;
    // The same toggle once more, started by the owner (with its own name in the console).
    std::function<void()> again;
    // The reply's body goes to the browsing pages' developer log.
    bool logBody = false;
};

// Runs one toggle for `owner`'s page; a reply that comes after the page closed touches nothing.
QCoro::Task<> toggleFavourite(kit::Controller* owner, FavouriteToggle toggle);
