// A stand-in for one plugin library (STUB_PLUGIN names it, STUB_PLUGIN_HEADER is its real
// header): its registration says whether the engine's view was already attached to the host's
// window when the host registered it.

#include STUB_PLUGIN_HEADER

#include "plugins/window_frame/window_frame_plugin.h"
#include "stub_log.h"

#include <windows.h>

#include <cwchar>

#define STUB_JOIN(a, b) a##b
#define STUB_REGISTRATION(name) STUB_JOIN(name, PluginRegisterWithRegistrar)
#define STUB_TEXT(x) #x
#define STUB_NAME(name) STUB_TEXT(name) "Plugin"

namespace {

bool ViewAttached(VelmorPluginRegistrarRef registrar) {
    const HWND view =
        static_cast<HWND>(VelmorViewGetWidget(VelmorPluginRegistrarGetView(registrar)));
    const HWND root = view ? GetAncestor(view, GA_ROOT) : nullptr;
    wchar_t className[64] = L"";
    if (root) GetClassNameW(root, className, 64);
    return std::wcscmp(className, kHostWindowClassNameW) == 0;
}

}  // namespace

extern "C" void STUB_REGISTRATION(STUB_PLUGIN)(VelmorPluginRegistrarRef registrar) {
    StubLog("plugin: %s registered, view %s", STUB_NAME(STUB_PLUGIN),
            !VelmorPluginRegistrarGetView(registrar) ? "missing"
            : ViewAttached(registrar)                ? "attached"
                                                     : "detached");
}

#ifdef STUB_BROWSER
extern "C" int initBrowserProcesses(void) {
    StubLog("plugin: initBrowserProcesses");
    return 0;
}
#endif
