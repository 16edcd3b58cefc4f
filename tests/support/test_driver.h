#pragma once
// What every screen test does to the program, written once: let the posted work run, draw a
// frame, press a key or click, open a route, wait for the service's replies and requests, and
// read the navigator's stack and the focus. Fixtures keep only what their screens need.
//
// Time that the program keeps runs on the kit's manual clock (advance()); the only real-time
// waits are for work on other threads (the local service, the network), and their limits grow
// with the build's slowdown (io_wait.h).

#include "client_idle.h"
#include "io_wait.h"

#include "kit/navigator.h"
#include "kit/time.h"
#include "ui/focus/focus_manager.h"

#include <QCoreApplication>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>

namespace support {

// Turns of the event loop that let the work of one event run: the notifications it posts, the
// rebuilds those post in turn, and the deferred deletes of each.
inline constexpr int kSettleTurns = 3;

inline void settle(int turns = kSettleTurns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Moves the manual clock, then lets the work its timers queued run.
inline void advance(qint64 ms, int turns = kSettleTurns) {
    kit::Time::advance(ms);
    settle(turns);
}

// Waits until done() holds, in real time within a limit scaled for this build. Nothing settles
// after it: a caller that clears the service's log next must not let a new request out first.
inline bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
    return QTest::qWaitFor(done, fixture::ioWaitMs(ms));
}

// waitUntil(), then lets the work that what it waited for posted run.
inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    const bool ok = waitUntil(done, ms);
    settle();
    return ok;
}

// Until every API request the client sent has had its reply.
inline bool waitIdle(int ms = 8000) {
    return waitUntil(fixture::clientIdle, ms);
}

// Until the service has logged `count` requests to `path` (it answers on a thread of its own).
template <class Service>
bool waitRequests(const Service& service, const std::string& path, std::size_t count,
                  int ms = 10000) {
    return waitUntil([&] { return service->requests(path).size() >= count; }, ms);
}

inline kit::Navigator& navigator() {
    return kit::Navigator::instance();
}
inline kit::Route* top() {
    return navigator().current();
}
inline int depth() {
    return int(navigator().stack().size());
}
inline int dialogCount() {
    int n = 0;
    for (kit::Route* r : navigator().stack())
        if (r->isDialog()) ++n;
    return n;
}
// The stack by name: pages by their bare name, dialogs as "dialog:" and their full name.
inline QStringList stackNames() {
    QStringList out;
    for (kit::Route* r : navigator().stack())
        out << (r->isDialog() ? QStringLiteral("dialog:") + r->name() : r->bareName());
    return out;
}

// A route's content when it is or holds a T (not every view is a Q_OBJECT: the type itself is
// looked for), or nullptr.
template <class T>
T* contentOf(kit::Route* route) {
    QWidget* content = route ? route->content() : nullptr;
    if (!content) return nullptr;
    if (auto* self = dynamic_cast<T*>(content)) return self;
    for (QWidget* child : content->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}
// The T of the newest route that has one, dialogs above it or not.
template <class T>
T* newestContent() {
    const auto& stack = navigator().stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (T* found = contentOf<T>(*it)) return found;
    return nullptr;
}

inline ui::FocusNode* primary() {
    return ui::FocusManager::instance().primaryFocus();
}
inline QString primaryLabel() {
    ui::FocusNode* p = primary();
    return p ? p->debugLabel() : QStringLiteral("<none>");
}

// Frames, keys and clicks for one window, delivered as the platform delivers them.
struct Driver {
    QWidget* window = nullptr;

    // The free functions above, for fixtures and tests that call them through their fixture.
    static void settle(int turns = kSettleTurns) { support::settle(turns); }
    static void advance(qint64 ms) { support::advance(ms); }
    static kit::Navigator& navigator() { return support::navigator(); }
    static kit::Route* top() { return support::top(); }
    static int depth() { return support::depth(); }
    static int dialogCount() { return support::dialogCount(); }
    static QStringList names() { return support::stackNames(); }
    static ui::FocusNode* primary() { return support::primary(); }

    // Paints a frame and lets the after-frame callbacks run.
    void frame(int turns = kSettleTurns) const {
        window->repaint();
        settle(turns);
    }
    // A key press and release through the window, nothing run after it.
    void keyClick(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        QTest::keyClick(window->windowHandle(), k, mods);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        keyClick(k, mods);
        settle();
    }
    // A click at a point of the window, on the widget there.
    void click(QPoint at) const {
        QWidget* target = window->childAt(at);
        if (!target) target = window;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
        settle();
    }
    void click(QWidget* w) const {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    // Pushes a route and lets its first frame run (controllers start on their onReady).
    kit::Route* open(const QString& name, const kit::Params& params = {},
                     const QVariant& arguments = {}) const {
        kit::Route* route = navigator().push(name, params, arguments);
        frame();
        frame();
        return route;
    }
};

}  // namespace support
