/*
 * Answers the window title channel by showing, hiding or retitling the top-level window that holds
 * the engine's view. Registration installs one handler that captures the registrar; each call then
 * looks the window up afresh, so no widget pointer is kept between calls. Every path through the
 * handler replies exactly once, with success, an error or not-implemented.
 */
#include "plugins/window_title/window_title_plugin.h"

#include "engine/method_channel.h"
#include "plugins/window_title/window_title_channel.h"

#include <QWidget>

namespace {

QWidget* hostWindowOf(VelmorPluginRegistrarRef registrar) {
    auto* view =
        static_cast<QWidget*>(VelmorViewGetWidget(VelmorPluginRegistrarGetView(registrar)));
    return view ? view->window() : nullptr;
}

void handle(VelmorPluginRegistrarRef registrar, const engine::MethodCall& call,
            const engine::ReplyCallback& reply) {
    using engine::MethodResult;
    const bool known = call.method == QLatin1String(kSetVisibilityMethod) ||
                       call.method == QLatin1String(kSetTitleMethod);
    // Unknown methods are turned away before the window lookup, so they get not-implemented even
    // when there is no window.
    if (!known) {
        reply(MethodResult::notImplemented());
        return;
    }
    QWidget* window = hostWindowOf(registrar);
    if (!window) {
        reply(MethodResult::error(QStringLiteral("no-window"),
                                  QStringLiteral("the view has no window")));
        return;
    }
    if (call.method == QLatin1String(kSetVisibilityMethod)) {
        // The type must match exactly, because QVariant would otherwise convert: an integer 1
        // would pass toBool() as true, but here it gets bad-arguments.
        if (call.arguments.typeId() != QMetaType::Bool) {
            reply(MethodResult::error(QStringLiteral("bad-arguments"),
                                      QStringLiteral("expected a bool")));
            return;
        }
        window->setVisible(call.arguments.toBool());
    } else {
        if (call.arguments.typeId() != QMetaType::QString) {
            reply(MethodResult::error(QStringLiteral("bad-arguments"),
                                      QStringLiteral("expected a text")));
            return;
        }
        window->setWindowTitle(call.arguments.toString());
    }
    reply(MethodResult::success());
}

}  // namespace

void WindowTitlePluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    // The handler ends with the registrar's engine, so the captured registrar never dangles.
    engine::setNativeMethodHandler(
        registrar, QString::fromLatin1(kWindowTitleChannel),
        [registrar](const engine::MethodCall& call, engine::ReplyCallback reply) {
            handle(registrar, call, reply);
        });
}
