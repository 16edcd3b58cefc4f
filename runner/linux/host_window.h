#pragma once
// The host's window: starts the engine and its view when it opens, registers the native plugins
// and lets the engine see every event of the window first.

#include "top_level_window.h"

#include "engine/client.h"

#include <memory>

class HostWindow : public TopLevelWindow {
  public:
    explicit HostWindow(const engine::EngineProject& project);
    ~HostWindow() override;

  protected:
    bool HandleMessage(QWidget* window, QEvent* event) override;
    bool OnCreated() override;
    void OnDestroyed() override;

  private:
    engine::EngineProject project_;
    std::unique_ptr<engine::EngineViewController> viewController_;
};
