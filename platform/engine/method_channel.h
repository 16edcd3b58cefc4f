#pragma once
// Named method channels between the application and the native side of the process.
//
// Values are QVariants of the standard kinds (null, bool, integer, real, text, byte array, list,
// map). Every call is answered on a later event-loop turn, never inside invokeMethod: a call that
// no native handler answers completes with the not-implemented result, so callers never wait
// for a side that does not exist. Incoming calls reach the handler the application set on that
// channel's name; a newer handler replaces the older one.

#include "engine/engine.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>

namespace engine {

struct VELMOR_ENGINE_EXPORT MethodCall {
    QString method;
    QVariant arguments;
};

struct VELMOR_ENGINE_EXPORT MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;  // the answer of a success
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();
    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

using ReplyCallback = std::function<void(const MethodResult&)>;
// The application's side of a channel. A handler that throws answers with an error.
using MethodCallHandler = std::function<QCoro::Task<MethodResult>(MethodCall)>;
// The native side of a channel: answers through reply, at once or later (exactly once).
using NativeMethodHandler = std::function<void(const MethodCall&, ReplyCallback reply)>;

class VELMOR_ENGINE_EXPORT MethodChannel {
  public:
    explicit MethodChannel(QString name);
    const QString& name() const { return name_; }

    // An outgoing call; the task completes on a later turn with the native side's answer.
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant arguments = {}) const;
    // The same with a callback (may be empty: the answer is dropped).
    void invokeMethod(const QString& method, const QVariant& arguments,
                      ReplyCallback callback) const;

    // The handler of incoming calls on this channel's name; an empty one removes it.
    void setMethodCallHandler(MethodCallHandler handler) const;

  private:
    QString name_;
};

// Installs the native side of a channel. With a registrar, the handler ends with that plugin's
// engine; without one it stays until replaced (tests standing in for a native side).
VELMOR_ENGINE_EXPORT void setNativeMethodHandler(VelmorPluginRegistrarRef owner,
                                                 const QString& channel,
                                                 NativeMethodHandler handler);

// An incoming call as the native side would make it: the application's handler runs on a later
// turn; without a handler the answer is not-implemented.
VELMOR_ENGINE_EXPORT QCoro::Task<MethodResult> simulateIncomingCall(QString channel, QString method,
                                                                    QVariant arguments = {});
VELMOR_ENGINE_EXPORT void simulateIncomingCall(const QString& channel, const QString& method,
                                               const QVariant& arguments, ReplyCallback callback);

}  // namespace engine
