// The Windows host program: opens the window, starts the engine with the application program
// from "data" beside the executable, and runs the message loop until the window is closed.

#include "command_line.h"
#include "host_window.h"

#include "engine/client.h"
#include "plugins/browser_view/browser_view_plugin.h"
#include "plugins/window_frame/window_frame_api.h"
#include "plugins/window_frame/window_frame_plugin.h"

#include <windows.h>
// After windows.h, whose types it needs.
#include <objbase.h>

#include <io.h>
#include <cstdio>
#include <iostream>

namespace {

// Runs before wWinMain: the frame kit must know its flags before any window exists (its
// creation hook takes the host's window over as it is made).
unsigned int ConfigureCustomFrame() {
    return WindowFrameConfigure(VELMOR_FRAME_CUSTOM_FRAME | VELMOR_FRAME_HIDE_ON_STARTUP);
}
[[maybe_unused]] const unsigned int customFrameConfigured = ConfigureCustomFrame();

// A console of the process's own, for a debugger that started it without one.
void AttachDebugConsole() {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    // The engine library has runtime streams of its own, which must follow.
    VelmorResyncOutputStreams();
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    initBrowserProcesses();

    // Started from a console, write into it; under a debugger without one, open one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    engine::EngineProject project("data");
    project.SetEntryPointArguments(CommandLineArgumentsUtf8());

    HostWindow window(project);
    if (!window.OpenWindow(L"video", POINT{10, 10}, SIZE{1280, 720})) return 1;
    window.SetQuitWhenClosed(true);

    MSG message;
    // GetMessageW gives -1 on an error: that ends the loop too, rather than spinning on it.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
