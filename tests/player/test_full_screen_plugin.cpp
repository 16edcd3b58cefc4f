// The full-screen plugin in a host window under a window manager: "setFullScreen" true makes the
// window full screen, false returns it to the state it had before (maximised or normal), and a
// call that changes nothing is harmless. The application side calls it through its client.

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "plugins/app_side/full_screen.h"
#include "plugins/full_screen/full_screen_channel.h"
#include "plugins/full_screen/full_screen_plugin.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr int kLimitMs = 20000;

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's state as the window manager last wrote it (_NET_WM_STATE). Qt sets a requested
// state at once and the manager reports it later, so only this says the manager is done.
struct WmState {
    bool full = false;
    bool maximised = false;
};

WmState wmState(const QWidget* window) {
    static const xcb_atom_t state = atom("_NET_WM_STATE");
    static const xcb_atom_t fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    static const xcb_atom_t vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    xcb_connection_t* c = connection();
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->winId()), state, XCB_ATOM_ATOM, 0, 64),
            nullptr),
        &std::free);
    WmState out;
    if (!reply) return out;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    bool v = false, h = false;
    for (int i = 0; i < count; ++i) {
        out.full |= atoms[i] == fullScreen;
        v |= atoms[i] == vertical;
        h |= atoms[i] == horizontal;
    }
    out.maximised = v && h;
    return out;
}
}  // namespace

class FullScreenPluginTest : public QObject {
    Q_OBJECT
    VelmorViewControllerRef controller = nullptr;
    std::unique_ptr<QWidget> window;

    bool full() const { return window->windowState() & Qt::WindowFullScreen; }
    bool maximised() const { return window->windowState() & Qt::WindowMaximized; }
    // Qt and the window manager agree on the state: no report of an earlier change is on its way
    // to be taken for a later one's.
    bool settled(bool wantFull, bool wantMaximised) const {
        const WmState wm = wmState(window.get());
        return full() == wantFull && maximised() == wantMaximised && wm.full == wantFull &&
               wm.maximised == wantMaximised;
    }

  private slots:
    void initTestCase() {
        VelmorEngineProperties p{};
        p.assets_path = "probe/assets";
        p.app_program_path = "probe/app.so";
        controller = VelmorViewControllerCreate(640, 360, &p);
        QVERIFY(controller);
        window = std::make_unique<QWidget>();
        auto* view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        view->setParent(window.get());
        window->resize(640, 360);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        FullScreenPluginRegisterWithRegistrar(VelmorEngineGetPluginRegistrarForPlugin(
            VelmorViewControllerGetEngine(controller), "FullScreenPlugin"));
    }
    void cleanupTestCase() {
        window.reset();
        if (controller) VelmorViewControllerDestroy(controller);
    }

    void normalWindow() {
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, false), kLimitMs);
        full_screen::setFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(settled(true, false), kLimitMs);
        QVERIFY(full_screen::isFullScreen(window.get()));
        full_screen::setFullScreen(true);  // again: nothing changes
        full_screen::setFullScreen(false);
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, false), kLimitMs);
    }

    void maximisedWindowComesBackMaximised() {
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, true), kLimitMs);
        full_screen::setFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(settled(true, false), kLimitMs);
        full_screen::setFullScreen(false);
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, true), kLimitMs);
        window->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, false), kLimitMs);
    }

    void wrongArgumentIsAnError() {
        QTRY_VERIFY_WITH_TIMEOUT(settled(false, false), kLimitMs);
        std::optional<engine::MethodResult> result;
        engine::MethodChannel(QString::fromLatin1(kFullScreenChannel))
            .invokeMethod(QString::fromLatin1(kSetFullScreenMethod), QStringLiteral("yes"),
                          [&result](const engine::MethodResult& answer) { result = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kLimitMs);
        QVERIFY(result->isError());
        QVERIFY(settled(false, false));
    }
};

QTEST_MAIN(FullScreenPluginTest)
#include "test_full_screen_plugin.moc"
