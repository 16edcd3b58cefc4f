/*
 * Wraps one Win32 window in an object. CreateWindowExW carries the object's pointer to
 * WindowProcedure, which stores it in the window's user data at WM_NCCREATE and from then on
 * forwards messages to the virtual HandleMessage. Destroy is reached from OpenWindow, the
 * destructor and WM_DESTROY, so it copes with being entered twice. The objects share one window
 * class and a count of living objects; the class goes with the last of them.
 */
#include "win32_window.h"

#include "engine/engine.h"
#include "plugins/window_frame/window_frame_plugin.h"

namespace {

// The icon group of the executable's resources.
constexpr int kAppIconResource = 101;

// Lets the system scale the title bar and frame with the monitor's DPI, where this Windows has
// the call (Windows 10 1607 and later); older ones scale nothing.
void EnableFrameDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    // Looked up at run time, so that the program does not depend on User32 exporting it.
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

}  // namespace

// At 120 DPI the scale is 1.25: origin (10, 10) becomes 12.5, cut to 12, and 1280 x 720 becomes
// 1600 x 900, giving the rectangle 12, 12, 1612, 912.
RECT ScaledWindowRect(POINT origin, SIZE size, unsigned int dpi) {
    const double scale = dpi / 96.0;
    const auto scaled = [scale](LONG value) { return static_cast<LONG>(value * scale); };
    const LONG x = scaled(origin.x);
    const LONG y = scaled(origin.y);
    return RECT{x, y, x + scaled(size.cx), y + scaled(size.cy)};
}

Win32Window::Win32Window() {
    ++activeWindowCount_;
}

Win32Window::~Win32Window() {
    // Lowered before Destroy, so that the last object finds the count at zero there and removes
    // the class.
    --activeWindowCount_;
    Destroy();
}

bool Win32Window::OpenWindow(const std::wstring& title, POINT origin, SIZE size) {
    Destroy();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!windowClassRegistered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::WindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIconResource));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kHostWindowClassNameW;
        RegisterClassW(&windowClass);
        // Set whatever the answer: a class left registered by an earlier object is as good.
        windowClassRegistered_ = true;
    }

    const HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const RECT frame = ScaledWindowRect(origin, size, VelmorGetDpiForMonitor(monitor));
    // WM_NCCREATE arrives inside this call, so windowHandle_ is already set when OnCreated runs.
    const HWND window =
        CreateWindowExW(0, kHostWindowClassNameW, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                        nullptr, nullptr, instance, this);
    if (!window) return false;
    return OnCreated();
}

void Win32Window::Destroy() {
    // An override must bear repeated calls, also with no window: OpenWindow starts with Destroy,
    // and DestroyWindow below sends WM_DESTROY, whose handler enters Destroy again.
    OnDestroyed();
    if (windowHandle_) {
        // Cleared before the call: the WM_DESTROY it sends must not destroy the window again.
        const HWND window = windowHandle_;
        windowHandle_ = nullptr;
        DestroyWindow(window);
    }
    if (activeWindowCount_ == 0) {
        UnregisterClassW(kHostWindowClassNameW, nullptr);
        windowClassRegistered_ = false;
    }
}

RECT Win32Window::ClientArea() const {
    // Stays all zero without a window.
    RECT frame{};
    if (windowHandle_) GetClientRect(windowHandle_, &frame);
    return frame;
}

void Win32Window::AttachContent(HWND child) {
    childContent_ = child;
    if (!child) return;
    // Before MoveWindow, which takes a child's position relative to its parent.
    SetParent(child, windowHandle_);
    const RECT frame = ClientArea();
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(child);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFrameDpiScaling(window);
        self->windowHandle_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages sent before WM_NCCREATE find no pointer and get the default handling.
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        if (message == WM_NCDESTROY) {
            // The object may outlive the window: the handle keeps no pointer to it.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // The window is already going: with the handle cleared, Destroy runs OnDestroyed but
            // does not call DestroyWindow again.
            windowHandle_ = nullptr;
            Destroy();
            if (quitWhenClosed_) PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            // Windows has already scaled this rectangle for the new DPI, so it is applied as it
            // is; the resize then brings WM_SIZE, which refits the child.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            // WM_SIZE also comes during creation, before content is attached.
            if (childContent_) {
                RECT frame{};
                GetClientRect(window, &frame);
                MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left,
                           frame.bottom - frame.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (childContent_) SetFocus(childContent_);
            return 0;
        default:
            break;
    }
    // The window this message is for: after WM_DESTROY windowHandle_ is already cleared.
    return DefWindowProcW(window, message, wparam, lparam);
}
