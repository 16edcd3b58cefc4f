#pragma once
// An awaited call bound to its owner.
//
//     const auto reply = co_await kit::guarded(this, provider->getList(page));
//     if (!reply) co_return;          // the owner is gone or closed: touch nothing
//
// A reply that lands after its page has gone must not touch the page. The guard holds a QPointer
// to the owner and, when the call ends, hands its result on only while the owner lives and, for
// a controller, is not closed; otherwise the result is empty and the caller ends without touching
// anything. A failure of the call reaches the caller on the same terms: while the owner lives it
// is rethrown as it stands; once the owner is gone nobody is left to handle it and it is dropped.
//
// The second form also takes a ticket of a `kit::Latest`: the result counts only while that
// ticket is still the newest, so a reply to a request that a newer one has replaced is dropped
// in the same way ("the newest request wins").
//
// The caller's coroutine is always resumed and runs to its end, so its frame and everything it
// holds are released as usual; the guard never leaves a frame suspended. A call given as a task
// is not cancelled: it runs to its end and its result is then dropped. A call given as a function
// that starts it is made under the owner (kit/request_owner.h): the HTTP requests it begins are
// aborted on the network when the owner goes, and the guard then hands on nothing as before.
//
// Work that has to outlive its page does not go through the guard: it holds its own state by
// value and needs no owner.

#include "kit/lifecycle.h"
#include "kit/request_owner.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <concepts>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kit {

// "The newest request wins": every request takes a ticket, and only the newest ticket counts.
// Lives in the owner, so a ticket is only asked about while the owner lives.
class Latest {
  public:
    class Ticket {
      public:
        Ticket() = default;
        quint64 value() const { return value_; }

      private:
        friend class Latest;
        explicit Ticket(quint64 value) : value_(value) {}
        quint64 value_ = 0;
    };

    // A new request: every ticket handed out before it stops counting.
    Ticket next() { return Ticket(++current_); }
    // The newest ticket again, for requests that count together (the pages of one choice).
    Ticket current() const { return Ticket(current_); }
    // Every request in flight stops counting, without a new one (a reset, a logout).
    void invalidate() { ++current_; }
    bool isCurrent(Ticket ticket) const { return ticket.value_ == current_; }

  private:
    quint64 current_ = 0;
};

namespace detail {

template <class Owner>
bool ownerLives(const QPointer<Owner>& owner) {
    if (!owner) return false;
    if constexpr (std::is_base_of_v<Controller, Owner>) {
        if (owner->isClosed()) return false;
    }
    return true;
}

template <class Owner>
bool stillWanted(const QPointer<Owner>& owner, const Latest* latest, Latest::Ticket ticket) {
    // The order matters: the Latest lives in the owner, so it is read only while the owner does.
    return ownerLives(owner) && (!latest || latest->isCurrent(ticket));
}

template <class Owner, class T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> guard(
    QPointer<Owner> owner, const Latest* latest, Latest::Ticket ticket, QCoro::Task<T> call) {
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(call);
        } catch (...) {
            if (!stillWanted(owner, latest, ticket)) co_return false;
            throw;
        }
        co_return stillWanted(owner, latest, ticket);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await std::move(call));
        } catch (...) {
            if (!stillWanted(owner, latest, ticket)) co_return std::nullopt;
            throw;
        }
        if (!stillWanted(owner, latest, ticket)) co_return std::nullopt;
        co_return result;
    }
}

}  // namespace detail

// The call's result while `owner` lives (and is not closed), else empty. For a call without a
// result: true while the owner lives.
template <class Owner, class T>
[[nodiscard]] auto guarded(Owner* owner, QCoro::Task<T> call) {
    static_assert(std::is_base_of_v<QObject, Owner>, "the owner of a guarded call is a QObject");
    return detail::guard<Owner, T>(QPointer<Owner>(owner), nullptr, {}, std::move(call));
}

// The same, and only while `ticket` is still the newest of `latest`, which lives in `owner`.
template <class Owner, class T>
[[nodiscard]] auto guarded(Owner* owner, const Latest& latest, Latest::Ticket ticket,
                           QCoro::Task<T> call) {
    static_assert(std::is_base_of_v<QObject, Owner>, "the owner of a guarded call is a QObject");
    return detail::guard<Owner, T>(QPointer<Owner>(owner), &latest, ticket, std::move(call));
}

// The call that `start` makes, under the owner: its requests end with the owner.
template <class Owner, std::invocable Start>
[[nodiscard]] auto guarded(Owner* owner, Start&& start) {
    return guarded(owner, ownedBy(owner, std::forward<Start>(start)));
}

// The same, counting only while `ticket` is the newest of `latest`.
template <class Owner, std::invocable Start>
[[nodiscard]] auto guarded(Owner* owner, const Latest& latest, Latest::Ticket ticket,
                           Start&& start) {
    return guarded(owner, latest, ticket, ownedBy(owner, std::forward<Start>(start)));
}

}  // namespace kit
