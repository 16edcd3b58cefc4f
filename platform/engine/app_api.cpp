/*
 * Reaches the engine's view and assets through its C handle, asking again on each call instead of
 * keeping the results.
 */
#include "engine/app_api.h"

#include "engine/engine_view.h"

namespace engine {

AppContext::AppContext(VelmorEngineRef engine, QStringList arguments)
    : engine_(engine), arguments_(std::move(arguments)) {}

QWidget* AppContext::view() const {
    return static_cast<QWidget*>(VelmorViewGetWidget(VelmorEngineGetView(engine_)));
}

QString AppContext::assetsPath() const {
    return QString::fromUtf8(VelmorEngineGetAssetsPath(engine_));
}

void AppContext::setRootWidget(QWidget* root) const {
    auto* view = qobject_cast<EngineView*>(this->view());
    if (!view) {
        // The caller has given root up either way, so without a view it is destroyed here.
        delete root;
        return;
    }
    view->setContent(root);
}

QStringList argumentsFromUtf8(int argc, const char* const* argv) {
    QStringList out;
    // A null entry becomes an empty text, which keeps later positions unchanged.
    for (int i = 0; i < argc; ++i) out << QString::fromUtf8(argv && argv[i] ? argv[i] : "");
    return out;
}

}  // namespace engine
