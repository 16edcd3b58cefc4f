#pragma once
// The host's C++ side of the engine's C interface: the project it describes and the view
// controller it owns. Header-only, compiled into both hosts (Qt on Linux, Win32 on Windows).

#include "engine/engine.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
class QEvent;
class QWidget;
#endif

namespace engine {

#if defined(_WIN32)
inline constexpr char kPathSeparator[] = "\\";
#else
inline constexpr char kPathSeparator[] = "/";
#endif

// The application program to start: paths inside the data folder (relative paths stay relative;
// the engine resolves them against the executable's folder) and the entry point's arguments.
class EngineProject {
  public:
    explicit EngineProject(const std::string& dataFolder)
        : assetsPath_(dataFolder + kPathSeparator + "assets"),
          icuDataPath_(dataFolder + kPathSeparator + "icudtl.dat"),
          appProgramPath_(dataFolder + kPathSeparator + "app.so") {}

    void SetEntryPointArguments(std::vector<std::string> arguments) {
        arguments_ = std::move(arguments);
    }
    const std::vector<std::string>& entryPointArguments() const { return arguments_; }
    const std::string& assetsPath() const { return assetsPath_; }
    const std::string& icuDataPath() const { return icuDataPath_; }
    const std::string& appProgramPath() const { return appProgramPath_; }
    // Empty: the application's default entry point.
    const std::string& entryPoint() const { return entryPoint_; }

  private:
    std::string assetsPath_;
    std::string icuDataPath_;
    std::string appProgramPath_;
    std::string entryPoint_;
    std::vector<std::string> arguments_;
};

class EngineViewController {
  public:
    EngineViewController(int width, int height, const EngineProject& project) {
        std::vector<const char*> argv;
        for (const std::string& a : project.entryPointArguments()) argv.push_back(a.c_str());
        VelmorEngineProperties properties{};
        properties.assets_path = project.assetsPath().c_str();
        properties.icu_data_path = project.icuDataPath().c_str();
        properties.app_program_path = project.appProgramPath().c_str();
        properties.entry_point = project.entryPoint().c_str();
        properties.entry_point_argc = static_cast<int>(argv.size());
        properties.entry_point_argv = argv.data();
        controller_ = VelmorViewControllerCreate(width, height, &properties);
        if (!controller_) std::cerr << "Failed to create view controller." << std::endl;
    }
    ~EngineViewController() {
        if (controller_) VelmorViewControllerDestroy(controller_);
    }
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    VelmorEngineRef engine() const {
        return controller_ ? VelmorViewControllerGetEngine(controller_) : nullptr;
    }
    VelmorViewRef view() const {
        return controller_ ? VelmorViewControllerGetView(controller_) : nullptr;
    }

#if defined(_WIN32)
    // The top-level message hook: true when the engine claimed the message; *result is then the
    // window procedure's answer.
    bool HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                               LRESULT* result) {
        if (!controller_) return false;
        VelmorWin32Message m{window, message, wparam, lparam, 0};
        if (!VelmorViewControllerHandleTopLevelEvent(controller_, window, &m)) return false;
        *result = m.result;
        return true;
    }
#else
    // The top-level message hook: true when the engine claimed the event.
    bool HandleTopLevelEvent(QWidget* window, QEvent* event) {
        return controller_ && VelmorViewControllerHandleTopLevelEvent(controller_, window, event);
    }
#endif
    void ReloadSystemFonts() {
        if (auto* e = engine()) VelmorEngineReloadSystemFonts(e);
    }

  private:
    VelmorViewControllerRef controller_ = nullptr;
};

}  // namespace engine
