// A stand-in for one plugin library (STUB_PLUGIN names it, STUB_PLUGIN_HEADER is its real
// header): its registration says under which name the host asked for its registrar and whether
// the engine's view was already attached to the host's window then. The browser's stand-in also
// says what it found of COM when the host handed control to its process start-up.

#include STUB_PLUGIN_HEADER

#include "plugins/window_frame/window_frame_plugin.h"
#include "stub_engine.h"
#include "stub_log.h"
#ifdef STUB_BROWSER
#include "com_state.h"

#include <imm.h>
#endif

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
    const char* name = VelmorStubRegistrarName(registrar);
    StubLog("plugin: %s registered under %s, view %s", STUB_NAME(STUB_PLUGIN),
            name ? name : "no name",
            !VelmorPluginRegistrarGetView(registrar) ? "missing"
            : ViewAttached(registrar)                ? "attached"
                                                     : "detached");
}

#ifdef STUB_BROWSER
extern "C" int initBrowserProcesses(void) {
    StubLog("plugin: initBrowserProcesses, COM %s", ComState());
    // The default IME window initialises COM for its thread by itself, which would hide a host
    // that never did: without it, only the host's own call can have done so.
    ImmDisableIME(static_cast<DWORD>(-1));
    return 0;
}
#endif
