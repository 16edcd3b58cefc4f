/*
 * Finds a process's window by walking the X window tree, reads window properties, and plays
 * pointer and key input through XTest. The methods share one display connection, opened by the
 * constructor; it is null when no server answers, so ok() must hold before the other calls.
 * Pointer steps go through pause(), which sends the buffered requests and keeps Qt events running;
 * drag() is built from those steps and waits for the window manager handover in between.
 */
#include "x11_driver.h"

#include <QDeadlineTimer>
#include <QTest>
#include <functional>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// One property of a window as raw items; empty when it is missing.
template <typename T>
std::vector<T> property(Display* d, Window w, const char* name, Atom type) {
    Atom actualType;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<T> out;
    // The length counts 32-bit units, so at most 256 KiB are read. A property of another type than
    // asked still returns Success, but with zero items, so the result is empty as well.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            auto* items = reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
            for (unsigned long i = 0; i < count; ++i) out.push_back(T(items[i]));
        } else if (format == 8) {
            for (unsigned long i = 0; i < count; ++i) out.push_back(T(data[i]));
        }
        XFree(data);
    }
    return out;
}

}  // namespace

X11Driver::X11Driver() : display_(XOpenDisplay(nullptr)) {}

X11Driver::~X11Driver() {
    if (display_) XCloseDisplay(display_);
}

unsigned long X11Driver::windowOf(qint64 pid) const {
    Display* d = display_;
    Window best = 0;
    long bestArea = 0;
    // The whole tree is searched because a window manager may put the client window inside a
    // frame, so it need not be a direct child of the root. A std::function lets the lambda call
    // itself.
    std::function<void(Window)> visit = [&](Window w) {
        const auto pids = property<unsigned long>(d, w, "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && qint64(pids[0]) == pid) {
            XWindowAttributes a;
            // Only a strictly larger area wins: 800x600 (480000) replaces a 1x1 helper window,
            // while an equal area keeps the one found first.
            if (XGetWindowAttributes(d, w, &a) && long(a.width) * a.height > bestArea) {
                bestArea = long(a.width) * a.height;
                best = w;
            }
        }
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) visit(children[i]);
            if (children) XFree(children);
        }
    };
    visit(DefaultRootWindow(d));
    return best;
}

QRect X11Driver::geometry(unsigned long window) const {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) return {};
    int x = 0, y = 0;
    Window child;
    // The attributes' own x and y are relative to the parent, which may be a frame. Translating
    // the window's origin gives root coordinates: a client at (4, 24) in a borderless frame at
    // (100, 50) gives (104, 74).
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

bool X11Driver::isViewable(unsigned long window) const {
    XWindowAttributes a;
    // IsViewable also needs every ancestor mapped; a mapped window inside an unmapped frame does
    // not count.
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

QString X11Driver::title(unsigned long window) const {
    const auto bytes = property<char>(display_, window, "_NET_WM_NAME",
                                      XInternAtom(display_, "UTF8_STRING", False));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QStringList X11Driver::netWmState(unsigned long window) const {
    QStringList out;
    for (Atom a : property<Atom>(display_, window, "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(display_, a);
        out << QString::fromLatin1(name);
        XFree(name);
    }
    return out;
}

QRect X11Driver::workArea() const {
    const auto area =
        property<long>(display_, DefaultRootWindow(display_), "_NET_WORKAREA", XA_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn; the first four values
    // are the first desktop's.
    if (area.size() >= 4) return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    Screen* s = DefaultScreenOfDisplay(display_);
    return QRect(0, 0, WidthOfScreen(s), HeightOfScreen(s));
}

bool X11Driver::hasWindowManager() const {
    return !property<Window>(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK",
                             XA_WINDOW)
                .empty();
}

void X11Driver::pause(int ms) {
    // Xlib buffers requests, so without the flush the fake input could sit in this process for the
    // whole wait.
    XFlush(display_);
    QTest::qWait(ms);
}

void X11Driver::moveTo(QPoint p) {
    // Screen -1 is the one the pointer is on. The last argument of the XTest calls is a delay, and
    // CurrentTime is 0, so the input happens at once.
    XTestFakeMotionEvent(display_, -1, p.x(), p.y(), CurrentTime);
    pause();
}

void X11Driver::press() {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    pause();
}

void X11Driver::release() {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    pause();
}

void X11Driver::click(QPoint p) {
    moveTo(p);
    press();
    release();
}

void X11Driver::drag(QPoint from, QPoint to, int steps) {
    // Under a window manager the host hands the drag over with a _NET_WM_MOVERESIZE message to
    // the root window, which every client listening there sees too. The steps wait for it: the
    // host starts the move from where the pointer is when it asks, however late that is.
    const bool managed = hasWindowManager();
    const Window root = DefaultRootWindow(display_);
    const Atom moveResize = XInternAtom(display_, "_NET_WM_MOVERESIZE", False);
    if (managed) {
        // The selection must reach the server before the press, hence the sync. Events already
        // queued are then dropped, so a message from an earlier drag is not taken for this one's.
        XSelectInput(display_, root, SubstructureNotifyMask);
        XSync(display_, False);
        XEvent stale;
        while (XPending(display_)) XNextEvent(display_, &stale);
    }
    moveTo(from);
    press();
    if (managed) {
        bool asked = false;
        // After 20 seconds without the message the drag goes on regardless; the caller has to
        // judge the outcome.
        QDeadlineTimer deadline(20000);
        while (!asked && !deadline.hasExpired()) {
            while (!asked && XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                asked = e.type == ClientMessage && e.xclient.message_type == moveResize;
            }
            if (!asked) QTest::qWait(10);
        }
        XSelectInput(display_, root, NoEventMask);
    }
    // A user holds the button a moment before moving: the window manager must have taken the
    // move over by then, or its first steps are lost.
    pause(300);
    // Multiplying before dividing lands the last step exactly on the target: from 0 to 100 in 10
    // steps gives 10, 20, up to 100.
    for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * i / steps);
    pause(150);
    release();
    pause(150);
}

void X11Driver::requestClose(unsigned long window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. That client
    // decides whether to close, so the window may still exist on return.
    XSendEvent(display_, window, False, NoEventMask, &e);
    XFlush(display_);
}

bool X11Driver::focus(unsigned long window) {
    XRaiseWindow(display_, window);
    // The window must be viewable by now: X answers this request with a BadMatch error otherwise.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    return hasFocus(window);
}

bool X11Driver::hasFocus(unsigned long window) const {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused == window;
}

bool X11Driver::key(const QString& keysym) {
    const KeySym sym = XStringToKeysym(keysym.toLatin1().constData());
    if (sym == NoSymbol) return false;
    // Only a key code is sent, without modifiers, so "A" presses the same key as "a" and no Shift.
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    return true;
}
