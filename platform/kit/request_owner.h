#pragma once
// Whose requests are these: the HTTP requests that begin while a RequestOwner is current belong
// to its owner, and the network ends them when that owner is destroyed or, for a controller,
// closed. A page that goes takes its requests off the wire with it instead of leaving them to hold
// their connections until they end by themselves.
//
//     const auto reply = co_await kit::guarded(this, [&] { return provider->getList(page); });
//     const HttpReply reply = co_await kit::ownedBy(this, [&] { return provider->getList(page); });
//
// A request begins synchronously, inside the call that makes it (it is on its way before its task
// first waits), so the scope needs to last only that long. A request that an owner already gone or
// closed would begin fails at once as aborted. Work that has to outlive its page is started
// outside any owner.

#include <QObject>
#include <utility>

namespace kit {

class RequestOwner {
  public:
    explicit RequestOwner(QObject* owner);
    ~RequestOwner();
    RequestOwner(const RequestOwner&) = delete;
    RequestOwner& operator=(const RequestOwner&) = delete;
    // The owner requests begin under now, or null. Nested scopes give the innermost.
    static QObject* current();

  private:
    QObject* previous_;
};

// Runs `start` with `owner` current and hands on what it returns (the call's task).
template <class Start>
auto ownedBy(QObject* owner, Start&& start) {
    RequestOwner scope(owner);
    return std::forward<Start>(start)();
}

}  // namespace kit
