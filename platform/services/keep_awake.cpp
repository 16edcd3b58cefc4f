/*
 * Asks the desktop's screen saver to hold off when the switch goes on and ends that request when
 * it goes off. The answer arrives later over D-Bus, so one process-wide state records the wish,
 * the open request and the cookie the service hands back; the answer handler compares them and
 * either keeps the cookie or gives it back at once. That state has no lock, so the switch must be
 * used on the thread that delivers the answer.
 */
#include "services/keep_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace services::keep_awake {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

struct State {
    bool enabled = false;
    bool pending = false;
    // A switch-off that came while the request was still on its way.
    bool releaseWhenAnswered = false;
    // Set only while an inhibition is held; UnInhibit needs this number to end it.
    std::optional<uint> cookie;
};

State& state() {
    static State s;
    return s;
}

void release(uint cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    bus.asyncCall(call);
}

void inhibit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A bus without a screen saver answers with an error, which leaves the switch as a wish.
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    const QString app = QCoreApplication::applicationName().isEmpty()
                            ? QStringLiteral("video")
                            : QCoreApplication::applicationName();
    call << app << QStringLiteral("Playing video");
    // Marks the open request, so that an off and on before the answer reuses it instead of sending
    // a second one.
    state().pending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<uint> reply = *w;
                         State& s = state();
                         s.pending = false;
                         // An error leaves the cookie empty while the switch stays on; a new
                         // request then needs an off and on.
                         if (reply.isValid()) {
                             if (s.releaseWhenAnswered || !s.enabled)
                                 release(reply.value());
                             else
                                 s.cookie = reply.value();
                         }
                         s.releaseWhenAnswered = false;
                         w->deleteLater();
                     });
}

}  // namespace

void setEnabled(bool enabled) {
    State& s = state();
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    if (enabled) {
        // On, off, on before the answer: this withdraws the release, and the single request's
        // cookie is kept.
        s.releaseWhenAnswered = false;
        if (!s.pending && !s.cookie) inhibit();
        return;
    }
    if (s.cookie) {
        release(*s.cookie);
        s.cookie.reset();
    } else if (s.pending) {
        s.releaseWhenAnswered = true;
    }
}

bool isEnabled() {
    return state().enabled;
}

bool isInhibited() {
    return state().cookie.has_value();
}

}  // namespace services::keep_awake
