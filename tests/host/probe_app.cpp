// A stand-in application program: fills the view with a named widget and reports its arguments
// as an outgoing call "started" on the channel "probe".

#include "engine/app_api.h"
#include "engine/method_channel.h"

#include <QVariantList>
#include <QWidget>

extern "C" VELMOR_ENGINE_EXPORT void velmor_app_main(VelmorEngineRef engine, int argc,
                                                     const char* const* argv) {
    engine::AppContext context(engine, engine::argumentsFromUtf8(argc, argv));
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("probeRoot"));
    context.setRootWidget(root);
    QVariantList arguments;
    for (const QString& a : context.arguments()) arguments << a;
    engine::MethodChannel(QStringLiteral("probe"))
        .invokeMethod(QStringLiteral("started"), arguments, {});
}
