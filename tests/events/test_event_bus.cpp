// The event bus: asynchronous delivery in firing order, per type, to the subscriptions that
// existed when an event was fired, and never to a cancelled one or a dead owner.

#include "events/event_bus_utils.h"
#include "events/home_scroll_to_top_event.h"
#include "events/login_event.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

// Pins down the delivery rules of EventBus by having handlers append to a journal and comparing
// the whole list, so a missing, extra or misplaced call fails the test. Firing only queues an
// event, so each journal is compared after QCoreApplication::processEvents() has run the handlers.
// Apart from the check of the shared instance, each test builds its own bus, so no subscription
// carries over.
class EventBusTest : public QObject {
    Q_OBJECT
  private slots:
    void oneBusForTheRun() {
        // Compares addresses, not values: a second instance or a copied bus would fail here.
        QCOMPARE(&EventBusUtils::_getInstance(), &EventBusUtils::_getInstance());
        QCOMPARE(&EventBusUtils::_getInstance().bus, &EventBusUtils::_getInstance().bus);
    }

    void deliveredLaterInFiringOrderByType() {
        EventBus bus;
        QObject owner;
        QStringList journal;
        bus.on<LoginEvent>(&owner, [&](const LoginEvent& e) { journal << "a:" + e.action; });
        bus.on<HomeScrollToTopEvent>(&owner,
                                     [&](const HomeScrollToTopEvent&) { journal << "a:top"; });
        bus.on<LoginEvent>(&owner, [&](const LoginEvent& e) { journal << "b:" + e.action; });

        bus.fire(LoginEvent{"login"});
        bus.fire(HomeScrollToTopEvent{});
        bus.fire(LoginEvent{"logout"});
        // Written before the event loop runs, so its first place in the expected list proves that
        // fire() returned without calling a handler.
        journal << "publisher goes on";
        QCoreApplication::processEvents();
        // One event reaches both of its handlers, in subscription order, before the next event
        // starts: a:login, b:login, then a:top.
        QCOMPARE(journal, (QStringList{"publisher goes on", "a:login", "b:login", "a:top",
                                       "a:logout", "b:logout"}));
    }

    void eventsAreLostOrNotStored() {
        EventBus bus;
        QObject owner;
        QStringList journal;
        bus.fire(LoginEvent{"login"});  // nobody listens: lost
        // Empties the queue before anyone subscribes, so the lost event cannot turn up in a later
        // pass.
        QCoreApplication::processEvents();

        bus.on<LoginEvent>(&owner, [&](const LoginEvent& e) { journal << "early:" + e.action; });
        bus.fire(LoginEvent{"first"});
        // Subscribed after the fire, before the delivery: does not see "first".
        bus.on<LoginEvent>(&owner, [&](const LoginEvent& e) { journal << "late:" + e.action; });
        bus.fire(LoginEvent{"second"});
        QCoreApplication::processEvents();
        QCOMPARE(journal, (QStringList{"early:first", "early:second", "late:second"}));
    }

    void cancelledAndDeadOwnersHearNothing() {
        EventBus bus;
        QStringList journal;
        QObject keeper;
        // Held by pointer so the owner can be destroyed between the fire and the delivery.
        auto owner = std::make_unique<QObject>();
        EventSubscription cancelled =
            bus.on<LoginEvent>(&keeper, [&](const LoginEvent&) { journal << "cancelled"; });
        EventSubscription dying =
            bus.on<LoginEvent>(owner.get(), [&](const LoginEvent&) { journal << "dead"; });
        bus.on<LoginEvent>(&keeper, [&](const LoginEvent&) { journal << "kept"; });
        QCOMPARE(bus.subscriptionCount(), std::size_t(3));

        bus.fire(LoginEvent{"login"});
        // Both end after the fire and before the delivery.
        cancelled.cancel();
        owner.reset();
        QVERIFY(!cancelled.isActive());
        QVERIFY(!dying.isActive());
        // Down from three before any event is processed: ended subscriptions leave the count at
        // once, not at delivery.
        QCOMPARE(bus.subscriptionCount(), std::size_t(1));
        QCoreApplication::processEvents();
        QCOMPARE(journal, QStringList{"kept"});
        cancelled.cancel();  // twice is harmless
    }

    void handlersMayCancelAndFire() {
        EventBus bus;
        QObject owner;
        QStringList journal;
        // Declared ahead of its subscription so the first handler can capture it by reference; it
        // is assigned before any handler runs.
        EventSubscription second;
        bus.on<LoginEvent>(&owner, [&](const LoginEvent& e) {
            journal << "first:" + e.action;
            // Without this condition the logout event would fire a second scroll event and "top"
            // would appear twice.
            if (e.action == "login") {
                second.cancel();  // an earlier handler ends a later one
                bus.fire(HomeScrollToTopEvent{});
            }
        });
        second = bus.on<LoginEvent>(&owner,
                                    [&](const LoginEvent& e) { journal << "second:" + e.action; });
        bus.on<HomeScrollToTopEvent>(&owner,
                                     [&](const HomeScrollToTopEvent&) { journal << "top"; });
        bus.fire(LoginEvent{"login"});
        bus.fire(LoginEvent{"logout"});
        QCoreApplication::processEvents();
        // A second pass, in case the event fired inside a handler is not delivered during the
        // first.
        QCoreApplication::processEvents();
        // The event fired by a handler comes after the ones already queued.
        QCOMPARE(journal, (QStringList{"first:login", "first:logout", "top"}));
    }
};

// Supplies the QCoreApplication that processEvents() needs, without a GUI.
QTEST_GUILESS_MAIN(EventBusTest)
#include "test_event_bus.moc"
