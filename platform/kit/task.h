#pragma once
// Starting a task that nobody awaits. QCoro keeps a task's exception for the one who awaits it;
// a task that is only started drops it unseen, and whatever the task meant to put right after
// its failure never happens. `spawn` awaits it instead: a failure is printed as one console line
// ("<what>: <message>") and `onFailure`, when given, runs after it.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <utility>

namespace kit {

void spawn(QCoro::Task<> task, QString what, std::function<void()> onFailure = {});

namespace detail {
template <class T>
QCoro::Task<> withoutResult(QCoro::Task<T> task) {
    co_await std::move(task);
}
}  // namespace detail

template <class T>
void spawn(QCoro::Task<T> task, QString what, std::function<void()> onFailure = {}) {
    spawn(detail::withoutResult(std::move(task)), std::move(what), std::move(onFailure));
}

}  // namespace kit
