// The window-frame kit's Win32 half, linked into the Windows host.
//
// CreateWindowExW shows the host's window (WS_VISIBLE) long before any plugin is registered, so
// the kit cannot wait for its registration to take the window over: configuring it installs a
// thread hook that subclasses the host's window (and the engine's view) the moment they are
// created. From then on the kit draws no system frame (WM_NCCALCSIZE), keeps resize edges along
// the window's border (WM_NCHITTEST) and, when asked to, holds every attempt to show the window
// until the application allows it.

#include "plugins/window_frame/window_frame_plugin.h"

#include "plugins/window_frame/window_frame_api.h"

#include <windows.h>
#include <windowsx.h>

#include <cwchar>

namespace {

// Constant-initialised, so the host's static initialiser may set it before anything else runs.
constinit unsigned int configuredFlags = 0;

constexpr double kTitleBarHeight = 32.0;
// How far inside the frameless window's edge a press still resizes it.
constexpr int kResizeBorder = 6;

struct Subclassed {
    HWND window = nullptr;
    WNDPROC original = nullptr;
};

HHOOK creationHook = nullptr;
Subclassed host;
Subclassed view;
bool canBeShown = false;

bool customFrame() {
    return (configuredFlags & VELMOR_FRAME_CUSTOM_FRAME) != 0;
}

// The resize edge of the host's window under a point in screen coordinates; HTCLIENT inside.
LRESULT edgeAt(POINT screenPoint) {
    if (!customFrame() || !host.window || IsZoomed(host.window)) return HTCLIENT;
    RECT r;
    if (!GetWindowRect(host.window, &r)) return HTCLIENT;
    const bool left = screenPoint.x < r.left + kResizeBorder;
    const bool right = screenPoint.x >= r.right - kResizeBorder;
    const bool top = screenPoint.y < r.top + kResizeBorder;
    const bool bottom = screenPoint.y >= r.bottom - kResizeBorder;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTCLIENT;
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC original = host.original;
    switch (message) {
        case WM_WINDOWPOSCHANGING:
            if ((configuredFlags & VELMOR_FRAME_HIDE_ON_STARTUP) && !canBeShown) {
                reinterpret_cast<WINDOWPOS*>(lparam)->flags &= ~SWP_SHOWWINDOW;
            }
            break;
        case WM_NCCALCSIZE:
            if (!customFrame()) break;
            // The client area is the whole window. Maximised, Windows lays the window's frame
            // beyond the monitor's edges; keep the content inside them.
            if (wparam && IsZoomed(window)) {
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
                const int frameX =
                    GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
                const int frameY =
                    GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
                InflateRect(&params->rgrc[0], -frameX, -frameY);
            }
            return 0;
        case WM_NCHITTEST: {
            if (!customFrame()) break;
            const LRESULT edge = edgeAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            if (edge != HTCLIENT) return edge;
            break;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            host = {};
            canBeShown = false;
            break;
        default:
            break;
    }
    return CallWindowProcW(original, window, message, wparam, lparam);
}

// The engine's view fills the client area and would take every hit test: along the window's
// border it lets the press through to the host's window, whose answer is a resize edge.
LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC original = view.original;
    if (message == WM_NCHITTEST &&
        edgeAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != HTCLIENT) {
        return HTTRANSPARENT;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        view = {};
    }
    return CallWindowProcW(original, window, message, wparam, lparam);
}

bool hasClass(HWND window, const wchar_t* name) {
    wchar_t className[64];
    return GetClassNameW(window, className, 64) > 0 && std::wcscmp(className, name) == 0;
}

void subclass(Subclassed& slot, HWND window, WNDPROC procedure) {
    slot.window = window;
    slot.original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

LRESULT CALLBACK CreationHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND) {
        const HWND window = reinterpret_cast<HWND>(wparam);
        if (!host.window && hasClass(window, kHostWindowClassNameW)) {
            subclass(host, window, &HostProcedure);
        } else if (!view.window && hasClass(window, VELMOR_VIEW_WINDOW_CLASS)) {
            subclass(view, window, &ViewProcedure);
        }
    }
    return CallNextHookEx(creationHook, code, wparam, lparam);
}

void centreUnderPointer(HWND window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) return;
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    const RECT& area = info.rcWork;
    const int x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void apiSetWindowCanBeShown(bool allowed) {
    canBeShown = allowed;
}

double apiTitleBarHeight() {
    return kTitleBarHeight;
}

void apiStartDrag() {
    if (!host.window) return;
    // The system's own move loop, as if the press had been on a title bar.
    ReleaseCapture();
    SendMessageW(host.window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void apiMinimize() {
    if (host.window) ShowWindow(host.window, SW_MINIMIZE);
}

void apiMaximizeOrRestore() {
    if (host.window) ShowWindow(host.window, IsZoomed(host.window) ? SW_RESTORE : SW_MAXIMIZE);
}

bool apiIsMaximized() {
    return host.window && IsZoomed(host.window);
}

void apiClose() {
    // Posted: the window, and the engine with it, goes once the caller's own work is done.
    if (host.window) PostMessageW(host.window, WM_CLOSE, 0, 0);
}

}  // namespace

extern "C" {

__declspec(dllexport) extern const VelmorWindowFrameApi velmor_window_frame_api;
const VelmorWindowFrameApi velmor_window_frame_api = {
    sizeof(VelmorWindowFrameApi),
    &apiSetWindowCanBeShown,
    &apiTitleBarHeight,
    &apiStartDrag,
    &apiMinimize,
    &apiMaximizeOrRestore,
    &apiIsMaximized,
    &apiClose,
};

unsigned int WindowFrameConfigure(unsigned int flags) {
    configuredFlags = flags;
    if (!creationHook) {
        creationHook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
    }
    return configuredFlags;
}

// The kit keeps nothing of the engine: everything it does goes through the window itself.
void WindowFramePluginRegisterWithRegistrar(VelmorPluginRegistrarRef) {
    // Without a window the kit was not configured, or the window was made before it was.
    if (host.window) centreUnderPointer(host.window);
}
}
