#include "kit/task.h"

#include "kit/console.h"

#include <exception>

namespace kit {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString what, std::function<void()> onFailure) {
    bool failed = false;
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        failed = true;
        print(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        failed = true;
        print(what + QStringLiteral(": unknown failure"));
    }
    if (failed && onFailure) onFailure();
}

}  // namespace

void spawn(QCoro::Task<> task, QString what, std::function<void()> onFailure) {
    // The guard runs to its end on its own; dropping its handle does not stop it.
    QCoro::Task<> running = guarded(std::move(task), std::move(what), std::move(onFailure));
    Q_UNUSED(running);
}

}  // namespace kit
