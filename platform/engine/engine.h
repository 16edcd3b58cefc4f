#ifndef VELMOR_ENGINE_H_
#define VELMOR_ENGINE_H_
/*
 * The engine's C interface: what the host and the native plugins see of the engine.
 *
 * The engine loads the application program (a shared object inside the project's data folder),
 * gives it a view to fill and runs its entry point on the event loop. Handles are opaque; window,
 * widget, screen and event pointers are the Qt objects behind them (QWidget*, QScreen*, QEvent*),
 * passed as void* so that the interface stays plain C.
 *
 * On Windows the same pointers are Win32 objects instead: the window an HWND, the event a
 * VelmorWin32Message*, the monitor an HMONITOR and the view's widget its HWND.
 *
 * Everything here runs on the thread that owns the QApplication (on Windows: the thread that
 * created the view controller and runs its message loop).
 */

#include <stdbool.h>
#include <stddef.h>

#if defined(_WIN32)
#include <windows.h>
/* Libraries that export under this macro (the engine, the plugin libraries) define
 * VELMOR_ENGINE_BUILDING_DLL while they are built; everything else imports. */
#if defined(VELMOR_ENGINE_BUILDING_DLL)
#define VELMOR_ENGINE_EXPORT __declspec(dllexport)
#else
#define VELMOR_ENGINE_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VELMOR_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define VELMOR_ENGINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VelmorViewControllerState* VelmorViewControllerRef;
typedef struct VelmorEngineState* VelmorEngineRef;
typedef struct VelmorViewState* VelmorViewRef;
typedef struct VelmorPluginRegistrarState* VelmorPluginRegistrarRef;

/* The name the engine looks up in the application program when the project names none. */
#define VELMOR_DEFAULT_ENTRY_POINT "velmor_app_main"

/* The application program's entry point. argv holds argc UTF-8 texts; both stay valid for the
 * engine's lifetime. The engine calls it once, on the first event-loop turn after the view
 * controller was created (the host has registered its plugins and attached the view by then). */
typedef void (*VelmorAppEntryPoint)(VelmorEngineRef engine, int argc, const char* const* argv);

/* The description of the application program. Relative paths are resolved against the folder of
 * the running executable, never the working directory. */
typedef struct {
    const char* assets_path;      /* the engine's asset folder ("data/assets") */
    const char* icu_data_path;    /* kept for the project layout; Qt brings its own ICU */
    const char* app_program_path; /* the application program ("data/app.so") */
    const char* entry_point;      /* NULL or empty: VELMOR_DEFAULT_ENTRY_POINT */
    int entry_point_argc;
    const char* const* entry_point_argv; /* UTF-8 texts */
} VelmorEngineProperties;

/* Creates the engine and its view of width x height logical pixels. Loads the application
 * program and finds its entry point; NULL when either is missing (the reason goes to the
 * diagnostic log). */
VELMOR_ENGINE_EXPORT VelmorViewControllerRef
VelmorViewControllerCreate(int width, int height, const VelmorEngineProperties* properties);
/* Shuts the view and the engine down: plugin destruction handlers run, the view and everything
 * the application put into it are deleted. The application program stays loaded. */
VELMOR_ENGINE_EXPORT void VelmorViewControllerDestroy(VelmorViewControllerRef controller);
VELMOR_ENGINE_EXPORT VelmorEngineRef
VelmorViewControllerGetEngine(VelmorViewControllerRef controller);
VELMOR_ENGINE_EXPORT VelmorViewRef VelmorViewControllerGetView(VelmorViewControllerRef controller);

/* The top-level message hook: the host offers every event of its top-level window (a QWidget*)
 * here first. True when the engine (one of the plugins' delegates) claimed it; the host then
 * does nothing more with it. On Windows the event is a VelmorWin32Message and a claimer fills
 * its result, which the host's window procedure returns. */
VELMOR_ENGINE_EXPORT bool VelmorViewControllerHandleTopLevelEvent(
    VelmorViewControllerRef controller, void* window, void* event);

/* The message the host's top-level window sends through the hook before it becomes visible
 * (a QEvent of this type). Claiming it keeps the window hidden. */
#define VELMOR_TOP_LEVEL_SHOW_REQUEST 0x1561

#if defined(_WIN32)
/* One message of the top-level window, offered to the hook. */
typedef struct {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result; /* set by the claimer; 0 until then */
} VelmorWin32Message;

/* The window class of the engine's view (its HWND): the window-frame kit recognises the view by
 * it. */
#define VELMOR_VIEW_WINDOW_CLASS L"VELMOR_ENGINE_VIEW"
#endif

/* The view's widget (QWidget*): the host makes it the child that fills its window. */
VELMOR_ENGINE_EXPORT void* VelmorViewGetWidget(VelmorViewRef view);

VELMOR_ENGINE_EXPORT VelmorViewRef VelmorEngineGetView(VelmorEngineRef engine);
/* The absolute asset folder of the running engine. */
VELMOR_ENGINE_EXPORT const char* VelmorEngineGetAssetsPath(VelmorEngineRef engine);
/* Lets the view tree lay its text out again after the system's fonts changed. */
VELMOR_ENGINE_EXPORT void VelmorEngineReloadSystemFonts(VelmorEngineRef engine);
/* The registrar under which the named plugin registers itself; one per name and engine. */
VELMOR_ENGINE_EXPORT VelmorPluginRegistrarRef
VelmorEngineGetPluginRegistrarForPlugin(VelmorEngineRef engine, const char* plugin_name);

/* The process's standard output and error were pointed elsewhere (the host opened a console):
 * the engine makes its own output streams follow them. */
VELMOR_ENGINE_EXPORT void VelmorResyncOutputStreams(void);

/* The DPI of a monitor (a QScreen*; NULL: the primary screen): 96 times the device pixel ratio
 * that Qt applies to it. */
VELMOR_ENGINE_EXPORT unsigned int VelmorGetDpiForMonitor(void* monitor);

VELMOR_ENGINE_EXPORT VelmorEngineRef
VelmorPluginRegistrarGetEngine(VelmorPluginRegistrarRef registrar);
VELMOR_ENGINE_EXPORT VelmorViewRef VelmorPluginRegistrarGetView(VelmorPluginRegistrarRef registrar);

/* A delegate of the top-level message hook: true claims the event. */
typedef bool (*VelmorTopLevelEventDelegate)(void* window, void* event, void* user_data);
/* Delegates are asked in registration order; returns an id for the unregistration. */
VELMOR_ENGINE_EXPORT int VelmorPluginRegistrarRegisterTopLevelEventDelegate(
    VelmorPluginRegistrarRef registrar, VelmorTopLevelEventDelegate delegate, void* user_data);
VELMOR_ENGINE_EXPORT void VelmorPluginRegistrarUnregisterTopLevelEventDelegate(
    VelmorPluginRegistrarRef registrar, int id);

/* Runs when the engine shuts down, before the view is deleted: the plugin drops what it holds of
 * the engine. */
typedef void (*VelmorPluginDestructionHandler)(void* user_data);
VELMOR_ENGINE_EXPORT void VelmorPluginRegistrarSetDestructionHandler(
    VelmorPluginRegistrarRef registrar, VelmorPluginDestructionHandler handler, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* VELMOR_ENGINE_H_ */
