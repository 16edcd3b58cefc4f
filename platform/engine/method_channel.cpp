/*
 * Carries method calls between the application and the native side through two process-wide tables
 * keyed by channel name, one per direction. A call is queued on the event loop, and its handler is
 * looked up when the queued closure runs, so a handler set in between still receives it. The
 * coroutine forms wrap the callback forms: a shared pending reply links the callback to the
 * waiting coroutine. A channel object holds only its name, so two objects with the same name are
 * the same channel.
 */
#include "engine/method_channel.h"

#include "engine/engine_internal.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>

namespace engine {

MethodResult MethodResult::success(QVariant value) {
    MethodResult r;
    r.kind = Kind::Success;
    r.value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details) {
    MethodResult r;
    r.kind = Kind::Error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented() {
    // A default-constructed result already has the kind NotImplemented.
    return MethodResult{};
}

namespace {

struct NativeEntry {
    VelmorPluginRegistrarRef owner = nullptr;
    // Shared, so that a running call can keep the handler alive after the table has dropped it.
    std::shared_ptr<NativeMethodHandler> handler;
};

struct Channels {
    QHash<QString, std::shared_ptr<MethodCallHandler>> application;
    QHash<QString, NativeEntry> native;
};

Channels& channels() {
    static Channels table;
    return table;
}

// Every answer and every incoming call runs from the event loop, never inside the caller.
void post(std::function<void()> fn) {
    // The application object is the context, so the closure runs on its thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Works in either order: if the answer comes first, the coroutine does not suspend; if the
// coroutine waits first, deliver resumes it.
struct PendingReply {
    std::optional<MethodResult> result;
    std::coroutine_handle<> waiter;

    void deliver(const MethodResult& r) {
        // Must be stored before the resume, because await_resume reads it at once.
        result = r;
        // The handle is cleared before resuming, so a second delivery cannot resume the same
        // coroutine again.
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// Always awaited as a named object: GCC 12 destroys a brace-initialised temporary of a co_await
// expression twice, which here would release the shared reply once too often.
struct ReplyAwaiter {
    std::shared_ptr<PendingReply> pending;
    bool await_ready() const noexcept { return pending->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    MethodResult await_resume() { return *pending->result; }
};

// The handler is held by value for the whole call, so replacing the channel's handler meanwhile
// cannot destroy the closure the running coroutine lives in.
QCoro::Task<> runIncoming(std::shared_ptr<MethodCallHandler> handler, MethodCall call,
                          ReplyCallback reply) {
    MethodResult result;
    try {
        // Inside the try, so it covers a throw from the call itself as well as one raised later in
        // the handler's task.
        result = co_await (*handler)(std::move(call));
    } catch (const std::exception& e) {
        result = MethodResult::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        result = MethodResult::error(QStringLiteral("error"));
    }
    if (reply) reply(result);
}

}  // namespace

MethodChannel::MethodChannel(QString name) : name_(std::move(name)) {}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    auto pending = std::make_shared<PendingReply>();
    invokeMethod(method, arguments, [pending](const MethodResult& r) { pending->deliver(r); });
    // The callback holds its own reference, so the pending reply lives on whichever side lets go
    // first.
    ReplyAwaiter answer{std::move(pending)};
    co_return co_await answer;
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments,
                                 ReplyCallback callback) const {
    // Captures the name instead of this: the channel object may be gone before the closure runs.
    post([channel = name_, call = MethodCall{method, arguments}, callback = std::move(callback)] {
        const auto it = channels().native.constFind(channel);
        if (it == channels().native.constEnd()) {
            if (callback) callback(MethodResult::notImplemented());
            return;
        }
        // This copy keeps the closure alive if the handler replaces or removes itself while
        // running.
        const std::shared_ptr<NativeMethodHandler> handler = it->handler;
        auto answered = std::make_shared<bool>(false);
        (*handler)(call, [callback, answered](const MethodResult& r) {
            // Only the first answer counts: exchange returns false once and true from then on, so
            // a second reply is dropped.
            if (std::exchange(*answered, true)) return;
            if (callback) callback(r);
        });
    });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    if (handler) {
        // Replaces an earlier handler for this name; a call already running finishes with the one
        // it started with.
        channels().application.insert(name_,
                                      std::make_shared<MethodCallHandler>(std::move(handler)));
    } else {
        channels().application.remove(name_);
    }
}

void setNativeMethodHandler(VelmorPluginRegistrarRef owner, const QString& channel,
                            NativeMethodHandler handler) {
    if (handler) {
        // Replaces the owner together with the handler: if B takes over A's channel, A's shutdown
        // leaves it in place.
        channels().native.insert(
            channel, NativeEntry{owner, std::make_shared<NativeMethodHandler>(std::move(handler))});
    } else {
        channels().native.remove(channel);
    }
}

QCoro::Task<MethodResult> simulateIncomingCall(QString channel, QString method,
                                               QVariant arguments) {
    auto pending = std::make_shared<PendingReply>();
    simulateIncomingCall(channel, method, arguments,
                         [pending](const MethodResult& r) { pending->deliver(r); });
    ReplyAwaiter answer{std::move(pending)};
    co_return co_await answer;
}

void simulateIncomingCall(const QString& channel, const QString& method, const QVariant& arguments,
                          ReplyCallback callback) {
    post([channel, call = MethodCall{method, arguments}, callback = std::move(callback)] {
        const auto it = channels().application.constFind(channel);
        if (it == channels().application.constEnd()) {
            if (callback) callback(MethodResult::notImplemented());
            return;
        }
        // The task is not awaited; the answer returns through callback alone. runIncoming takes
        // its parameters by value, so they outlive this closure.
        runIncoming(it.value(), call, callback);
    });
}

namespace internal {
void dropNativeHandlersOf(VelmorPluginRegistrarRef owner) {
    auto& native = channels().native;
    for (auto it = native.begin(); it != native.end();) {
        // erase already returns the next entry, so the iterator advances only past entries that
        // stay. Handlers installed without a registrar do not match a plugin's and remain.
        it = it->owner == owner ? native.erase(it) : std::next(it);
    }
}
}  // namespace internal

}  // namespace engine
