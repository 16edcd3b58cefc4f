#pragma once
// The host's window: starts the engine and its view when it opens, registers the native plugins
// and lets the engine see every message of the window first.

#include "win32_window.h"

#include "engine/client.h"

#include <memory>

class HostWindow : public Win32Window {
  public:
    explicit HostWindow(const engine::EngineProject& project);
    ~HostWindow() override;

  protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnCreated() override;
    void OnDestroyed() override;

  private:
    engine::EngineProject project_;
    std::unique_ptr<engine::EngineViewController> viewController_;
};
