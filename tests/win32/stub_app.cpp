// A stand-in for the application program (data\app.so): it logs what it was started with, the
// COM apartment of its thread and what it finds of its window, then drives the window-frame kit's
// table as the application's title bar would: it asks for the window to be shown before and after
// allowing it, and closes the window.

#include "com_state.h"
#include "engine/engine.h"
#include "plugins/window_frame/window_frame_api.h"
#include "stub_log.h"

#include <windows.h>

#include <string>

namespace {

std::string Hex(const char* text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        hex += kDigits[*p >> 4];
        hex += kDigits[*p & 15];
    }
    return hex;
}

std::string Utf8(const wchar_t* wide) {
    char text[256] = "";
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

}  // namespace

extern "C" __declspec(dllexport) void velmor_app_main(VelmorEngineRef engine, int argc,
                                                      const char* const* argv) {
    StubLog("app: started with %d arguments", argc);
    for (int i = 0; i < argc; ++i) StubLog("app: argument %d utf-8: %s", i, Hex(argv[i]).c_str());
    StubLog("app: COM %s", ComState());

    const HWND view = static_cast<HWND>(VelmorViewGetWidget(VelmorEngineGetView(engine)));
    const HWND window = GetAncestor(view, GA_ROOT);
    RECT r{};
    GetClientRect(view, &r);
    StubLog("app: view %ld x %ld", r.right - r.left, r.bottom - r.top);
    wchar_t title[64] = L"";
    GetWindowTextW(window, title, 64);
    StubLog("app: window title %s", Utf8(title).c_str());

    const auto* frame = reinterpret_cast<const VelmorWindowFrameApi*>(
        GetProcAddress(GetModuleHandleW(nullptr), VELMOR_WINDOW_FRAME_API_SYMBOL));
    if (!frame) {
        StubLog("app: no window frame table");
        return;
    }
    StubLog("app: window frame table of %u bytes, title bar %g",
            static_cast<unsigned>(frame->struct_size), frame->title_bar_height());
    RECT placed{};
    GetWindowRect(window, &placed);
    StubLog("app: window at %ld, %ld", placed.left, placed.top);
    // The frame's resize edges, inside the window along its border; the view lets them through.
    const auto hitTest = [](HWND target, LONG x, LONG y) {
        return static_cast<long>(SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(x, y)));
    };
    StubLog(
        "app: hit test left %ld top-left %ld bottom-right %ld inside %ld view edge %ld "
        "view inside %ld",
        hitTest(window, placed.left + 5, placed.top + 100),
        hitTest(window, placed.left + 1, placed.top + 1),
        hitTest(window, placed.right - 1, placed.bottom - 6),
        hitTest(window, placed.left + 6, placed.top + 100),
        hitTest(view, placed.left + 5, placed.top + 100),
        hitTest(view, placed.left + 100, placed.top + 100));
    StubLog("app: window visible at start %d", IsWindowVisible(window) ? 1 : 0);
    ShowWindow(window, SW_SHOW);
    StubLog("app: window visible before allowed %d", IsWindowVisible(window) ? 1 : 0);
    frame->set_window_can_be_shown(true);
    ShowWindow(window, SW_SHOW);
    StubLog("app: window visible when allowed %d", IsWindowVisible(window) ? 1 : 0);
    frame->maximize_or_restore();
    const bool maximized = frame->is_maximized();
    frame->maximize_or_restore();
    StubLog("app: maximized %d, then %d", maximized ? 1 : 0, frame->is_maximized() ? 1 : 0);
    frame->close();
}
