#pragma once
// What the application program gets from the engine: its arguments, its view and its assets.

#include "engine/engine.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace engine {

class VELMOR_ENGINE_EXPORT AppContext {
  public:
    AppContext(VelmorEngineRef engine, QStringList arguments);

    VelmorEngineRef engine() const { return engine_; }
    // The entry point's arguments, in the host's order.
    const QStringList& arguments() const { return arguments_; }
    // The engine's view; null once the engine has shut down.
    QWidget* view() const;
    // The absolute asset folder ("…/data/assets").
    QString assetsPath() const;
    // Puts the application's root into the view (the view owns it from then on): it fills the view
    // and holds the keyboard focus that the host gives the view. A later root replaces it.
    void setRootWidget(QWidget* root) const;

  private:
    VelmorEngineRef engine_;
    QStringList arguments_;
};

// The entry point's UTF-8 arguments as texts.
VELMOR_ENGINE_EXPORT QStringList argumentsFromUtf8(int argc, const char* const* argv);

}  // namespace engine
