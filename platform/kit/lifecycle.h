#pragma once
#include <QObject>

namespace kit {

// The three life-cycle steps of a registered controller or provider: onInit at its first lookup,
// onReady after the next frame, onClose when the registry releases it.
class Lifecycle {
  public:
    virtual ~Lifecycle() = default;
    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}
};

// A controller is a QObject so that its timers, subscriptions (connections with the controller as
// context) and coroutine guards (QPointer) end with it. It is owned by std::shared_ptr and never
// given a QObject parent.
class Controller : public QObject, public Lifecycle {
    Q_OBJECT
  public:
    using QObject::QObject;
    bool isClosed() const { return closed_; }

  signals:
    // The registry is releasing it: emitted once, before onClose.
    void closing();

  private:
    friend class Registry;
    bool closed_ = false;
};

}  // namespace kit
