#pragma once
// An in-process broadcast bus of typed events.
//
// Firing only queues the event; every subscription of that type that exists at the moment of
// firing receives it on a later turn of the event loop, on the UI thread, in the order of firing.
// A subscription made after an event was fired does not receive it: events are not stored.
// A subscription ends when its handle is cancelled or when its context object is destroyed,
// whichever comes first, so a handler never runs on a dead owner.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

class EventBus;

// The handle of one subscription. Copies refer to the same subscription.
class EventSubscription {
  public:
    EventSubscription() = default;
    void cancel();
    bool isActive() const;

  private:
    friend class EventBus;
    EventSubscription(EventBus* bus, quint64 id) : bus_(bus), id_(id) {}
    QPointer<EventBus> bus_;
    quint64 id_ = 0;
};

class EventBus : public QObject {
    Q_OBJECT
  public:
    explicit EventBus(QObject* parent = nullptr);
    ~EventBus() override;

    template <class E>
    void fire(E event) {
        fireErased(std::type_index(typeid(E)), std::make_shared<const E>(std::move(event)));
    }

    // handler(const E&) runs for every later event of type E while context lives and the
    // subscription is not cancelled.
    template <class E, class F>
    EventSubscription on(QObject* context, F&& handler) {
        std::function<void(const E&)> typed(std::forward<F>(handler));
        return subscribeErased(std::type_index(typeid(E)), context,
                               [typed = std::move(typed)](const void* event) {
                                   typed(*static_cast<const E*>(event));
                               });
    }

    // Subscriptions still alive (diagnostics and tests).
    std::size_t subscriptionCount() const;

  private:
    friend class EventSubscription;
    struct Subscriber {
        std::type_index type;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(const void*)> handler;
        QMetaObject::Connection contextGone;
    };
    struct Pending {
        std::type_index type;
        std::shared_ptr<const void> event;
        std::vector<quint64> recipients;
    };

    void fireErased(std::type_index type, std::shared_ptr<const void> event);
    EventSubscription subscribeErased(std::type_index type, QObject* context,
                                      std::function<void(const void*)> handler);
    void cancel(quint64 id);
    bool isActive(quint64 id) const;
    void deliverPending();

    std::map<quint64, Subscriber> subscribers_;
    std::deque<Pending> queue_;
    quint64 nextId_ = 1;
    bool deliveryScheduled_ = false;
};
