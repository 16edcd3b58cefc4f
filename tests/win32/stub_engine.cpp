// A stand-in for the engine library on Windows, over the same C interface: it loads the
// application program, gives it a view window, logs the registrars it hands out and starts the
// application on the first turn of the message loop. Nothing of Qt: the host is tested alone.

#include "engine/engine.h"

#include "stub_engine.h"
#include "stub_log.h"

#include <windows.h>
// After windows.h, whose types it needs.
#include <shellscalingapi.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Creating a controller loads the application library, builds the engine state inside the
// controller, makes a view window under a message-only parent and posts that view a private start
// message. When the message loop delivers it, the view's window procedure calls the application's
// entry point, once, on the thread that created the window. Engine and view references are
// pointers into the controller, and the engine owns its registrars, so all of them become invalid
// in VelmorViewControllerDestroy. In between, plugins get a registrar by name and add delegates
// through it, which are offered the top-level messages the host passes in.
struct VelmorPluginRegistrarState {
    VelmorEngineState* engine = nullptr;
    std::string name;
    VelmorPluginDestructionHandler destructionHandler = nullptr;
    void* destructionData = nullptr;
};

struct VelmorViewState {
    HWND window = nullptr;
};

// Must stay at one address: the view's window data, every registrar and the references handed out
// point at it or into it.
struct VelmorEngineState {
    VelmorViewState view;
    HWND parking = nullptr;  // the view's parent until the host attaches it
    std::string assetsPath;
    std::vector<std::string> arguments;
    // Borrows the characters of arguments, which must not change once this is filled. There is no
    // null entry at the end; the count is passed beside it.
    std::vector<const char*> argv;
    VelmorAppEntryPoint entryPoint = nullptr;
    bool started = false;
    struct Delegate {
        int id;
        VelmorTopLevelEventDelegate delegate;
        void* userData;
    };
    std::vector<Delegate> delegates;
    // Starts at 1 because 0 is the answer to a refused registration.
    int nextDelegateId = 1;
    // Each registrar has its own allocation, so pointers already handed out survive the growth of
    // the vector.
    std::vector<std::unique_ptr<VelmorPluginRegistrarState>> registrars;
};

struct VelmorViewControllerState {
    VelmorEngineState engine;
};

namespace {

constexpr UINT kStartMessage = WM_APP + 1;
// Counts for the whole process, over all engines; destroying a controller does not reset it.
int fontReloadCount = 0;

// Looks the module up by the address of this function, so the class and the windows belong to the
// library that holds this code, whichever executable loaded it. The flag leaves the reference
// count alone, so there is nothing to release.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The length -1 makes both calls include the terminating null: "ab" measures 3 and is cut back to
// 2. Null, empty and malformed UTF-8 all give an empty string.
std::wstring Utf8ToWide(const char* text) {
    if (!text || !*text) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<size_t>(length) - 1);
    return text;
}

// The executable's folder, whatever the length of its path.
std::wstring ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A path that was cut off returns the full buffer size, so only a smaller n proves that
        // all of it fitted.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // cut off: try again with more room
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Relative project paths belong to the executable's folder, never to the working directory.
std::wstring Resolve(const char* utf8Path) {
    const std::wstring path = Utf8ToWide(utf8Path);
    // A drive letter or a leading separator, which covers network paths too, keeps the path as it
    // is; data\app.so has neither and goes behind the folder.
    const bool absolute = (path.size() >= 2 && path[1] == L':') ||
                          (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
    return absolute ? path : ExecutableFolder() + L"\\" + path;
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until VelmorViewControllerCreate has stored the engine, so the messages sent during
    // window creation take the default path.
    auto* engine = reinterpret_cast<VelmorEngineState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kStartMessage && engine && !engine->started) {
        // Set before the call, so that a start message dispatched while the entry point is still
        // running cannot enter it again.
        engine->started = true;
        StubLog("engine: entry point called");
        engine->entryPoint(engine, static_cast<int>(engine->argv.size()), engine->argv.data());
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterViewClass() {
    // A class is registered once per process, while controllers may be created repeatedly. After a
    // failure the flag stays false and the next controller tries again.
    static bool registered = false;
    if (registered) return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = &ViewProcedure;
    viewClass.hInstance = ThisModule();
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = VELMOR_VIEW_WINDOW_CLASS;
    registered = RegisterClassW(&viewClass) != 0;
}

}  // namespace

extern "C" {

VelmorViewControllerRef VelmorViewControllerCreate(int width, int height,
                                                   const VelmorEngineProperties* properties) {
    if (!properties || !properties->app_program_path) return nullptr;
    const std::wstring program = Resolve(properties->app_program_path);
    HMODULE app = LoadLibraryW(program.c_str());
    if (!app) {
        StubLog("engine: cannot load %s", WideToUtf8(program).c_str());
        return nullptr;
    }
    const char* entryName = properties->entry_point && *properties->entry_point
                                ? properties->entry_point
                                : VELMOR_DEFAULT_ENTRY_POINT;
    auto entry = reinterpret_cast<VelmorAppEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(app, entryName)));
    if (!entry) {
        StubLog("engine: no entry point %s", entryName);
        FreeLibrary(app);
        return nullptr;
    }

    auto controller = std::make_unique<VelmorViewControllerState>();
    VelmorEngineState& engine = controller->engine;
    // Points into the loaded library, which therefore stays loaded after success.
    engine.entryPoint = entry;
    engine.assetsPath = WideToUtf8(Resolve(properties->assets_path));
    for (int i = 0; i < properties->entry_point_argc; ++i) {
        engine.arguments.emplace_back(properties->entry_point_argv[i]);
    }
    // Only after arguments is complete: growing the vector moves the strings, and a short one
    // keeps its characters inside itself, so pointers taken earlier would dangle.
    for (const std::string& a : engine.arguments) engine.argv.push_back(a.c_str());

    RegisterViewClass();
    // A child window needs a parent at creation, before the host's is known. Under a message-only
    // window the view stays off the screen in spite of WS_VISIBLE.
    engine.parking = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ThisModule(), nullptr);
    engine.view.window =
        CreateWindowExW(0, VELMOR_VIEW_WINDOW_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, width,
                        height, engine.parking, nullptr, ThisModule(), nullptr);
    if (!engine.view.window) {
        if (engine.parking) DestroyWindow(engine.parking);
        return nullptr;
    }
    SetWindowLongPtrW(engine.view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&engine));
    StubLog("engine: view created %d x %d", width, height);
    // Posted, not sent: the entry point waits for the message loop, which leaves the host time to
    // register plugins and attach the view after this function returns.
    PostMessageW(engine.view.window, kStartMessage, 0, 0);
    return controller.release();
}

void VelmorViewControllerDestroy(VelmorViewControllerRef controller) {
    if (!controller) return;
    VelmorEngineState& engine = controller->engine;
    // Handlers run in the order the registrars were created, while the view, the engine and every
    // registrar still exist.
    for (auto& registrar : engine.registrars) {
        if (registrar->destructionHandler)
            registrar->destructionHandler(registrar->destructionData);
    }
    // The windows go before the controller is deleted, because the view's window data points at
    // the engine inside it.
    if (engine.view.window) DestroyWindow(engine.view.window);
    if (engine.parking) DestroyWindow(engine.parking);
    StubLog("engine: shut down");
    delete controller;
}

VelmorEngineRef VelmorViewControllerGetEngine(VelmorViewControllerRef controller) {
    return controller ? &controller->engine : nullptr;
}

VelmorViewRef VelmorViewControllerGetView(VelmorViewControllerRef controller) {
    return controller ? &controller->engine.view : nullptr;
}

bool VelmorViewControllerHandleTopLevelEvent(VelmorViewControllerRef controller, void* window,
                                             void* event) {
    if (!controller || !event) return false;
    auto* message = static_cast<VelmorWin32Message*>(event);
    for (const auto& d : controller->engine.delegates) {
        if (d.delegate(window, event, d.userData)) return true;
    }
    // The system gives the same number for the same text to every caller, so a test can register
    // the name itself. A wparam of 41 then comes back as the result 42.
    static const UINT claimed = RegisterWindowMessageW(VELMOR_STUB_CLAIMED_MESSAGE);
    if (message->message == claimed) {
        message->result = static_cast<LRESULT>(message->wparam + 1);
        return true;
    }
    return false;
}

void* VelmorViewGetWidget(VelmorViewRef view) {
    return view ? view->window : nullptr;
}

VelmorViewRef VelmorEngineGetView(VelmorEngineRef engine) {
    return engine ? &engine->view : nullptr;
}

const char* VelmorEngineGetAssetsPath(VelmorEngineRef engine) {
    return engine ? engine->assetsPath.c_str() : nullptr;
}

void VelmorEngineReloadSystemFonts(VelmorEngineRef engine) {
    if (!engine) return;
    ++fontReloadCount;
    StubLog("engine: fonts reloaded");
}

VelmorPluginRegistrarRef VelmorEngineGetPluginRegistrarForPlugin(VelmorEngineRef engine,
                                                                 const char* plugin_name) {
    if (!engine || !plugin_name) return nullptr;
    // Logged for each request, also when the name is known and its existing registrar is returned.
    StubLog("engine: registrar for plugin %s", plugin_name);
    for (auto& r : engine->registrars) {
        if (r->name == plugin_name) return r.get();
    }
    auto registrar = std::make_unique<VelmorPluginRegistrarState>();
    registrar->engine = engine;
    registrar->name = plugin_name;
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

void VelmorResyncOutputStreams(void) {
    std::ios::sync_with_stdio(true);
}

unsigned int VelmorGetDpiForMonitor(void* monitor) {
    HMONITOR m = static_cast<HMONITOR>(monitor);
    // Null means the primary monitor, the one that holds the point 0, 0.
    if (!m) m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpiX = 96;
    UINT dpiY = 96;
    // 96 is 100 % scaling and also the answer on failure; at 150 % a per-monitor aware process
    // gets 144.
    if (FAILED(GetDpiForMonitor(m, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return 96;
    return dpiX;
}

VelmorEngineRef VelmorPluginRegistrarGetEngine(VelmorPluginRegistrarRef registrar) {
    return registrar ? registrar->engine : nullptr;
}

VelmorViewRef VelmorPluginRegistrarGetView(VelmorPluginRegistrarRef registrar) {
    return registrar ? &registrar->engine->view : nullptr;
}

int VelmorPluginRegistrarRegisterTopLevelEventDelegate(VelmorPluginRegistrarRef registrar,
                                                       VelmorTopLevelEventDelegate delegate,
                                                       void* user_data) {
    if (!registrar || !delegate) return 0;
    VelmorEngineState* engine = registrar->engine;
    const int id = engine->nextDelegateId++;
    engine->delegates.push_back({id, delegate, user_data});
    return id;
}

void VelmorPluginRegistrarUnregisterTopLevelEventDelegate(VelmorPluginRegistrarRef registrar,
                                                          int id) {
    if (!registrar) return;
    auto& delegates = registrar->engine->delegates;
    // Ids are unique within an engine; an unknown one, such as 0, removes nothing.
    std::erase_if(delegates, [id](const auto& d) { return d.id == id; });
}

void VelmorPluginRegistrarSetDestructionHandler(VelmorPluginRegistrarRef registrar,
                                                VelmorPluginDestructionHandler handler,
                                                void* user_data) {
    if (!registrar) return;
    // There is one handler per registrar: a later call replaces it, and a null handler cancels it.
    registrar->destructionHandler = handler;
    registrar->destructionData = user_data;
}

int VelmorStubFontReloadCount(void) {
    return fontReloadCount;
}

const char* VelmorStubRegistrarName(VelmorPluginRegistrarRef registrar) {
    return registrar ? registrar->name.c_str() : nullptr;
}
}
