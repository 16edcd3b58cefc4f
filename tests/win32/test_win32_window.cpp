// The Win32 host in-process: the argument conversion, the window's DPI scaling, its messages and
// the lifetime of its window class. Run on a monitor of 144 DPI (the test's command sets it).

#include "command_line.h"
#include "host_window.h"
#include "win32_window.h"

#include "check.h"
#include "plugins/window_frame/window_frame_plugin.h"
#include "stub_engine.h"

#include <windows.h>

#include <ostream>
#include <string>

// Found by argument-dependent lookup from the checks: RECT lives in the global namespace.
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
static bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != 0;
}

namespace {

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT ClientRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

// The window's messages are handed to the object: the tests send them by hand.
class ProbeWindow : public Win32Window {};

// A child window to stand in for the engine's view.
HWND MakeChild() {
    return CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool QuitPosted() {
    MSG m;
    return PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

bool ClassRegistered() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kHostWindowClassNameW, &info) != 0;
}

void WideToUtf8Table() {
    const wchar_t loneHigh[] = {L'a', 0xD800, 0};
    const wchar_t loneLow[] = {0xDC00, L'b', 0};
    const wchar_t pair[] = {0xD834, 0xDD1E, 0};  // U+1D11E
    const struct {
        const char* what;
        const wchar_t* wide;
        std::string utf8;
    } cases[] = {
        {"no text", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"x y", "x y"},
        {"arabic script", L"\u0626\u06C7\u064A\u063A\u06C7\u0631",
         "\xD8\xA6\xDB\x87\xD9\x8A\xD8\xBA\xDB\x87\xD8\xB1"},
        {"surrogate pair", pair, "\xF0\x9D\x84\x9E"},
        {"lone high surrogate", loneHigh, ""},
        {"lone low surrogate", loneLow, ""},
    };
    for (const auto& c : cases) {
        const std::string utf8 = WideToUtf8(c.wide);
        if (utf8 != c.utf8) check::fail(__FILE__, __LINE__, c.what);
        CHECK_EQ(utf8.size(), c.utf8.size());  // never the terminating NUL
    }
}

void RectangleScalesWithTheDpi() {
    const struct {
        unsigned int dpi;
        RECT expected;
    } cases[] = {
        {96, {10, 10, 1290, 730}},
        {120, {12, 12, 1612, 912}},  // 12.5 truncated
        {144, {15, 15, 1935, 1095}},
        {168, {17, 17, 2257, 1277}},  // 17.5 truncated; 2240 x 1260
    };
    for (const auto& c : cases) {
        CHECK_EQ(ScaledWindowRect(POINT{10, 10}, SIZE{1280, 720}, c.dpi), c.expected);
    }
}

void OpensAtTheMonitorsDpi() {
    CHECK_EQ(VelmorGetDpiForMonitor(nullptr), 144u);
    ProbeWindow window;
    CHECK(window.OpenWindow(L"video", POINT{10, 10}, SIZE{1280, 720}));
    CHECK_EQ(WindowRect(window.GetHandle()), (RECT{15, 15, 1935, 1095}));
    wchar_t title[16] = L"";
    GetWindowTextW(window.GetHandle(), title, 16);
    CHECK(std::wstring(title) == L"video");
}

void MessagesReachTheContent() {
    ProbeWindow window;
    CHECK(window.OpenWindow(L"probe", POINT{0, 0}, SIZE{400, 300}));
    const HWND w = window.GetHandle();
    const HWND child = MakeChild();
    window.AttachContent(child);
    CHECK(GetParent(child) == w);
    CHECK_EQ(ClientRect(child), ClientRect(w));
    CHECK(GetFocus() == child);

    // WM_SIZE: the content fills the client area again.
    MoveWindow(child, 3, 3, 5, 5, FALSE);
    CHECK_EQ(SendMessageW(w, WM_SIZE, SIZE_RESTORED, 0), 0);
    RECT placed{};
    GetWindowRect(child, &placed);
    MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT*>(&placed), 2);
    CHECK_EQ(placed, ClientRect(w));

    // WM_ACTIVATE: the keyboard focus goes to the content.
    SetFocus(w);
    CHECK(GetFocus() == w);
    CHECK_EQ(SendMessageW(w, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    CHECK(GetFocus() == child);

    // WM_DPICHANGED: the window takes the suggested rectangle.
    RECT suggested{40, 50, 840, 650};
    CHECK_EQ(
        SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)),
        0);
    CHECK_EQ(WindowRect(w), suggested);
}

void HostWindowOffersMessagesToTheEngine() {
    const UINT claimed = RegisterWindowMessageW(VELMOR_STUB_CLAIMED_MESSAGE);
    {
        HostWindow window(engine::EngineProject("data"));
        CHECK(window.OpenWindow(L"video", POINT{10, 10}, SIZE{640, 360}));
        const HWND w = window.GetHandle();
        // Claimed: the engine's result, and no default handling (which would answer 0).
        CHECK_EQ(SendMessageW(w, claimed, 41, 0), 42);
        const int reloads = VelmorStubFontReloadCount();
        SendMessageW(w, WM_FONTCHANGE, 0, 0);
        CHECK_EQ(VelmorStubFontReloadCount(), reloads + 1);
        // The view is the content: a resize keeps it filling the window.
        HWND view = GetWindow(w, GW_CHILD);
        CHECK(view != nullptr);
        SetWindowPos(w, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
        CHECK_EQ(ClientRect(view), ClientRect(w));
    }
    {
        // No application program: no view controller, and the window keeps only the base's
        // handling.
        HostWindow window(engine::EngineProject("no-such-data"));
        CHECK(!window.OpenWindow(L"video", POINT{10, 10}, SIZE{640, 360}));
        const HWND w = window.GetHandle();
        CHECK(w != nullptr);
        CHECK_EQ(SendMessageW(w, claimed, 41, 0), 0);
        const int reloads = VelmorStubFontReloadCount();
        SendMessageW(w, WM_FONTCHANGE, 0, 0);
        CHECK_EQ(VelmorStubFontReloadCount(), reloads);
    }
}

void QuitsOnlyWhenAsked() {
    ProbeWindow quiet;
    CHECK(quiet.OpenWindow(L"quiet", POINT{0, 0}, SIZE{100, 100}));
    DestroyWindow(quiet.GetHandle());
    CHECK(quiet.GetHandle() == nullptr);
    CHECK(!QuitPosted());

    ProbeWindow last;
    last.SetQuitWhenClosed(true);
    CHECK(last.OpenWindow(L"last", POINT{0, 0}, SIZE{100, 100}));
    DestroyWindow(last.GetHandle());
    CHECK(QuitPosted());
}

void ClassLivesAsLongAsAWindowObject() {
    CHECK_EQ(Win32Window::activeWindowCount(), 0);
    {
        ProbeWindow first;
        CHECK(first.OpenWindow(L"first", POINT{0, 0}, SIZE{100, 100}));
        {
            ProbeWindow second;
            CHECK_EQ(Win32Window::activeWindowCount(), 2);
            CHECK(second.OpenWindow(L"second", POINT{0, 0}, SIZE{100, 100}));
        }
        // Another object is left, and its window: the class stays.
        CHECK(ClassRegistered());
        first.Destroy();
        CHECK(first.GetHandle() == nullptr);
        CHECK(ClassRegistered());
        CHECK(Win32Window::windowClassRegistered());
    }
    CHECK_EQ(Win32Window::activeWindowCount(), 0);
    CHECK(!ClassRegistered());
    CHECK(!Win32Window::windowClassRegistered());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // As the host's manifest declares; the system DPI is only seen by an aware process.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return check::run(
        {
            {"WideToUtf8Table", WideToUtf8Table},
            {"RectangleScalesWithTheDpi", RectangleScalesWithTheDpi},
            {"ClassLivesAsLongAsAWindowObject", ClassLivesAsLongAsAWindowObject},
            {"OpensAtTheMonitorsDpi", OpensAtTheMonitorsDpi},
            {"MessagesReachTheContent", MessagesReachTheContent},
            {"HostWindowOffersMessagesToTheEngine", HostWindowOffersMessagesToTheEngine},
            {"QuitsOnlyWhenAsked", QuitsOnlyWhenAsked},
        },
        argc, argv);
}
