/*
 * Switches the top-level window around a registrar's view in and out of full screen when the
 * channel asks. Registration stores the registrar and installs a handler that passes each message
 * to handle, which replies once on every path. The state to return to is a single value for the
 * whole process, kept between the call that enters and the call that leaves.
 */
#include "plugins/full_screen/full_screen_plugin.h"

#include "engine/method_channel.h"
#include "plugins/full_screen/full_screen_channel.h"

#include <QPointer>
#include <QWidget>

namespace {

VelmorPluginRegistrarRef registered = nullptr;

QWidget* hostWindowOf(VelmorPluginRegistrarRef registrar) {
    auto* view =
        static_cast<QWidget*>(VelmorViewGetWidget(VelmorPluginRegistrarGetView(registrar)));
    return view ? view->window() : nullptr;
}

// The state the window had before it went full screen: leaving returns to it.
Qt::WindowStates stateBefore = Qt::WindowNoState;

void handle(VelmorPluginRegistrarRef registrar, const engine::MethodCall& call,
            const engine::ReplyCallback& reply) {
    using engine::MethodResult;
    if (call.method != QLatin1String(kSetFullScreenMethod)) {
        reply(MethodResult::notImplemented());
        return;
    }
    // The type is checked before toBool because a QVariant would also convert a number or a
    // string.
    if (call.arguments.typeId() != QMetaType::Bool) {
        reply(MethodResult::error(QStringLiteral("bad-arguments"),
                                  QStringLiteral("expected a bool")));
        return;
    }
    QWidget* window = hostWindowOf(registrar);
    if (!window) {
        reply(MethodResult::error(QStringLiteral("no-window"),
                                  QStringLiteral("the view has no window")));
        return;
    }
    const bool full = call.arguments.toBool();
    const Qt::WindowStates state = window->windowState();
    // Only a real change acts. A repeated true would otherwise save the state of a window already
    // full screen, whose maximised flag is cleared, and leaving would no longer maximise it.
    if (full && !(state & Qt::WindowFullScreen)) {
        // A maximised window saves WindowMaximized and becomes full screen; leaving puts the flag
        // back. A normal window saves no flag and returns to normal.
        stateBefore = state & Qt::WindowMaximized;
        window->setWindowState((state & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
    } else if (!full && (state & Qt::WindowFullScreen)) {
        window->setWindowState((state & ~Qt::WindowFullScreen) | stateBefore);
        stateBefore = Qt::WindowNoState;
    }
    // Asking for the state the window already has is a success too.
    reply(MethodResult::success());
}

}  // namespace

namespace full_screen {
VelmorPluginRegistrarRef pluginRegistrar() {
    return registered;
}
}  // namespace full_screen

void FullScreenPluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    registered = registrar;
    VelmorPluginRegistrarSetDestructionHandler(
        registrar, [](void*) { registered = nullptr; }, nullptr);
    // The handler ends with the registrar's engine, so the captured registrar never dangles.
    engine::setNativeMethodHandler(
        registrar, QString::fromLatin1(kFullScreenChannel),
        [registrar](const engine::MethodCall& call, engine::ReplyCallback reply) {
            handle(registrar, call, reply);
        });
}
