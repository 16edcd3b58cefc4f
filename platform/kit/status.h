#pragma once
// A controller's one state value with a status: loading until the first result is in, then
// success with the value (or an error with its message). Pages show a progress indicator while
// the status is loading, the message on an error, and their content otherwise.
//
// change() and refresh() notify the listeners; views subscribe through listenState and rebuild on
// the next turn (kit::FrameScheduler), never inside the notification.

#include "kit/rx.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kit {

class Status {
  public:
    enum class Kind { Loading, Success, Error };

    static Status loading() { return Status(Kind::Loading, {}); }
    static Status success() { return Status(Kind::Success, {}); }
    static Status error(QString message) { return Status(Kind::Error, std::move(message)); }

    Kind kind() const { return kind_; }
    bool isLoading() const { return kind_ == Kind::Loading; }
    bool isSuccess() const { return kind_ == Kind::Success; }
    bool isError() const { return kind_ == Kind::Error; }
    const QString& errorMessage() const { return message_; }

    bool operator==(const Status&) const = default;

  private:
    Status(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    QString message_;
};

template <class T>
class StateMixin {
  public:
    StateMixin() : notifier_(std::make_unique<RxNotifier>()) {}
    StateMixin(const StateMixin&) = delete;
    StateMixin& operator=(const StateMixin&) = delete;
    virtual ~StateMixin() = default;

    const Status& status() const { return status_; }
    // The value of the last change; none before the first.
    const std::optional<T>& state() const { return state_; }

    void change(std::optional<T> state, Status status) {
        state_ = std::move(state);
        status_ = std::move(status);
        emit notifier_->changed();
    }
    // Tells the listeners that the value changed in place.
    void refreshState() { emit notifier_->changed(); }

    RxNotifier* stateNotifier() const { return notifier_.get(); }
    template <class F>
    QMetaObject::Connection listenState(QObject* context, F&& fn) const {
        return QObject::connect(notifier_.get(), &RxNotifier::changed, context,
                                std::forward<F>(fn));
    }

  private:
    std::optional<T> state_;
    Status status_ = Status::loading();
    std::unique_ptr<RxNotifier> notifier_;
};

}  // namespace kit
