#include "events/event_bus.h"

void EventSubscription::cancel() {
    if (bus_) bus_->cancel(id_);
}

bool EventSubscription::isActive() const {
    return bus_ && bus_->isActive(id_);
}

EventBus::EventBus(QObject* parent) : QObject(parent) {}

EventBus::~EventBus() {
    for (auto& [id, s] : subscribers_) QObject::disconnect(s.contextGone);
}

std::size_t EventBus::subscriptionCount() const {
    std::size_t n = 0;
    for (const auto& [id, s] : subscribers_) {
        if (!s.hasContext || s.context) ++n;
    }
    return n;
}

void EventBus::fireErased(std::type_index type, std::shared_ptr<const void> event) {
    // The recipients are fixed now: a later subscriber must not see an earlier event.
    Pending pending{type, std::move(event), {}};
    for (const auto& [id, s] : subscribers_) {
        if (s.type == type) pending.recipients.push_back(id);
    }
    if (pending.recipients.empty()) return;  // nobody listens: the event is lost
    queue_.push_back(std::move(pending));
    if (!deliveryScheduled_) {
        deliveryScheduled_ = true;
        QMetaObject::invokeMethod(this, &EventBus::deliverPending, Qt::QueuedConnection);
    }
}

EventSubscription EventBus::subscribeErased(std::type_index type, QObject* context,
                                            std::function<void(const void*)> handler) {
    const quint64 id = nextId_++;
    Subscriber s{type, context, context != nullptr, std::move(handler), {}};
    if (context) {
        s.contextGone = QObject::connect(context, &QObject::destroyed, this,
                                         [this, id] { subscribers_.erase(id); });
    }
    subscribers_.emplace(id, std::move(s));
    return EventSubscription(this, id);
}

void EventBus::cancel(quint64 id) {
    auto it = subscribers_.find(id);
    if (it == subscribers_.end()) return;
    QObject::disconnect(it->second.contextGone);
    subscribers_.erase(it);
}

bool EventBus::isActive(quint64 id) const {
    auto it = subscribers_.find(id);
    return it != subscribers_.end() && (!it->second.hasContext || it->second.context);
}

void EventBus::deliverPending() {
    deliveryScheduled_ = false;
    while (!queue_.empty()) {
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        for (quint64 id : pending.recipients) {
            // Looked up again for every recipient: an earlier handler may have cancelled it or
            // destroyed its owner.
            auto it = subscribers_.find(id);
            if (it == subscribers_.end()) continue;
            if (it->second.hasContext && !it->second.context) continue;
            // A copy, so a handler that cancels its own subscription stays callable to its end.
            auto handler = it->second.handler;
            handler(pending.event.get());
        }
    }
}
