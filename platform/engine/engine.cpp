/*
 * Implements the engine's C interface on Qt: creation loads the application program, builds the
 * engine and view states and queues the entry point; destruction undoes all of this except the
 * loaded program. The controller state owns the engine and the view, and the engine owns its
 * plugin registrars, which point back to it. Top-level events go from the controller through the
 * engine's delegate list until one claims them. A process-wide set of live engines lets functions
 * that take an engine handle turn it down after shutdown. Apart from the font worker nothing runs
 * on another thread and nothing locks.
 */
#include "engine/engine.h"

#include "engine/engine_internal.h"
#include "engine/engine_log.h"
#include "engine/engine_view.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {
// Warnings, such as a failed load, show by default; the debug lines need the category to be
// enabled.
Q_LOGGING_CATEGORY(lcEngine, "velmor.engine", QtWarningMsg)
}

using engine::lcEngine;

// Delegates and native channel handlers are matched to their plugin by this object's address, so
// it must not move while the engine lives.
struct VelmorPluginRegistrarState {
    VelmorEngineState* engine = nullptr;
    std::string name;
    VelmorPluginDestructionHandler destructionHandler = nullptr;
    void* destructionData = nullptr;
};

// The QPointer turns null when the widget is deleted elsewhere, for instance by its parent window,
// so users test it first.
struct VelmorViewState {
    QPointer<engine::EngineView> widget;
};

struct VelmorEngineState {
    std::string assetsPath;
    std::string appProgramPath;
    std::vector<std::string> arguments;
    // Points into the strings of arguments, which must not change once this is filled.
    std::vector<const char*> argv;
    VelmorAppEntryPoint entryPoint = nullptr;
    VelmorViewState* view = nullptr;
    std::vector<std::unique_ptr<VelmorPluginRegistrarState>> registrars;

    struct Delegate {
        int id;
        VelmorPluginRegistrarState* owner;
        VelmorTopLevelEventDelegate fn;
        void* userData;
    };
    std::vector<Delegate> delegates;
    // Ids start at 1 because 0 is the answer to a refused registration.
    int nextDelegateId = 1;
    // Context of the queued entry-point call: it dies with the engine, and the call with it.
    std::unique_ptr<QObject> lifetime = std::make_unique<QObject>();
};

struct VelmorViewControllerState {
    std::unique_ptr<VelmorEngineState> engine;
    std::unique_ptr<VelmorViewState> view;
};

namespace {

// Lookups compare addresses only, so a stale handle is checked without being dereferenced.
QSet<VelmorEngineState*>& liveEngines() {
    static QSet<VelmorEngineState*> engines;
    return engines;
}

// Relative project paths belong to the executable's folder, whatever the working directory.
std::string resolveAgainstExecutable(const char* path) {
    // A missing path stays empty instead of turning into the executable's folder.
    if (!path || !*path) return {};
    const QString p = QString::fromUtf8(path);
    if (QDir::isAbsolutePath(p)) return QDir::cleanPath(p).toStdString();
    // With the executable in /opt/demo, "data/app.so" becomes "/opt/demo/data/app.so"; cleanPath
    // also folds "." and ".." parts.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(p)).toStdString();
}

// Hex shows the exact bytes whatever the log's encoding: "ab" is logged as 6162.
QByteArray hexOf(const char* text) {
    return QByteArray(text).toHex();
}

// The first frame needs text, and the first text reads fontconfig's configuration: some fifty XML
// files and the font caches, tens of milliseconds on the UI thread. fontconfig is thread-safe, so
// a worker reads it while the application program loads, through the process's own fontconfig
// (Qt's), when Qt uses one. Nothing to do when Qt has already read it.
std::jthread readFontConfiguration() {
    using Init = int (*)();
    // Looks only among libraries the process has already loaded, so no link dependency on
    // fontconfig arises.
    auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    // An empty jthread has nothing to join, so the caller needs no special case.
    if (!init) return {};
    return std::jthread([init] { init(); });
}

}  // namespace

namespace engine::internal {
bool isLive(VelmorEngineRef engine) {
    return engine && liveEngines().contains(engine);
}
}  // namespace engine::internal

VelmorViewControllerRef VelmorViewControllerCreate(int width, int height,
                                                   const VelmorEngineProperties* properties) {
    // The application object must exist first: resolving relative paths and the queued entry-point
    // call both depend on it.
    if (!properties || !QCoreApplication::instance()) return nullptr;

    auto engine = std::make_unique<VelmorEngineState>();
    engine->assetsPath = resolveAgainstExecutable(properties->assets_path);
    engine->appProgramPath = resolveAgainstExecutable(properties->app_program_path);
    const std::string entryName = properties->entry_point && *properties->entry_point
                                      ? properties->entry_point
                                      : VELMOR_DEFAULT_ENTRY_POINT;

    // The program stays loaded for the rest of the process even if the engine shuts down: its
    // static objects and the types it registered with Qt must outlive every widget it made.
    std::jthread fonts = readFontConfiguration();  // joined once the program is loaded
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, not in the middle
    // of a later call. RTLD_LOCAL keeps the program's symbols out of the lookup for libraries
    // loaded afterwards.
    void* program = dlopen(engine->appProgramPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!program) {
        qCWarning(lcEngine).noquote() << "cannot load the application program:" << dlerror();
        return nullptr;
    }
    engine->entryPoint = reinterpret_cast<VelmorAppEntryPoint>(dlsym(program, entryName.c_str()));
    if (!engine->entryPoint) {
        qCWarning(lcEngine).noquote()
            << "the application program has no entry point" << QString::fromStdString(entryName);
        return nullptr;
    }

    for (int i = 0; i < properties->entry_point_argc; ++i) {
        // The count is kept even where texts are missing: a count of 2 with a null array gives two
        // empty arguments.
        const char* arg = properties->entry_point_argv ? properties->entry_point_argv[i] : nullptr;
        engine->arguments.emplace_back(arg ? arg : "");
    }
    // A separate loop, because growing arguments can move its strings and leave earlier c_str()
    // pointers dangling.
    for (const std::string& a : engine->arguments) engine->argv.push_back(a.c_str());
    // The terminator is not counted: three arguments make four entries here, and the entry point
    // is told 3.
    engine->argv.push_back(nullptr);

    auto controller = std::make_unique<VelmorViewControllerState>();
    controller->view = std::make_unique<VelmorViewState>();
    // Has no parent until the host places it in a window; a view that was never placed is still
    // deleted on shutdown.
    controller->view->widget = new engine::EngineView;
    controller->view->widget->resize(qMax(0, width), qMax(0, height));
    engine->view = controller->view.get();
    qCDebug(lcEngine) << "view created" << width << "x" << height;

    // Ownership moves to the controller below, but the object stays at this address, so the
    // closure can keep the raw pointer.
    VelmorEngineState* raw = engine.get();
    // Must come before the host or the entry point uses the handle, since most calls on an engine
    // that is not in the set answer nothing.
    liveEngines().insert(raw);
    QTimer::singleShot(0, raw->lifetime.get(), [raw] {
        qCDebug(lcEngine) << "entry point called with" << raw->arguments.size() << "arguments";
        for (size_t i = 0; i < raw->arguments.size(); ++i) {
            qCDebug(lcEngine).noquote() << "argument" << i << "utf-8:" << hexOf(raw->argv[i]);
        }
        raw->entryPoint(raw, int(raw->arguments.size()), raw->argv.data());
    });
    controller->engine = std::move(engine);
    // The caller now owns the controller and gives it back through VelmorViewControllerDestroy.
    return controller.release();
}

void VelmorViewControllerDestroy(VelmorViewControllerRef controller) {
    if (!controller) return;
    VelmorEngineState* engine = controller->engine.get();
    // Comes first, so that calls made by the destruction handlers already find the engine gone. No
    // registrar can be added either, which keeps the loop's iterators valid.
    liveEngines().remove(engine);
    // Cancels the entry-point call if the event loop has not reached it yet.
    engine->lifetime.reset();
    engine->delegates.clear();
    // Last registered, first shut down: a plugin's handler runs while the registrars made before
    // its own are still untouched.
    for (auto it = engine->registrars.rbegin(); it != engine->registrars.rend(); ++it) {
        VelmorPluginRegistrarState* r = it->get();
        if (r->destructionHandler) r->destructionHandler(r->destructionData);
        engine::internal::dropNativeHandlersOf(r);
    }
    // The engine state and registrars still exist while the application's widgets are destroyed.
    // If a parent window has already deleted the view, the pointer is null and this does nothing.
    delete controller->view->widget.data();
    qCDebug(lcEngine) << "engine shut down";
    delete controller;
}

VelmorEngineRef VelmorViewControllerGetEngine(VelmorViewControllerRef controller) {
    return controller ? controller->engine.get() : nullptr;
}

VelmorViewRef VelmorViewControllerGetView(VelmorViewControllerRef controller) {
    // Null as well once the widget is gone, so a non-null answer means there is a widget to fetch.
    return controller && controller->view->widget ? controller->view.get() : nullptr;
}

bool VelmorViewControllerHandleTopLevelEvent(VelmorViewControllerRef controller, void* window,
                                             void* event) {
    if (!controller || !event) return false;
    // A copy: a delegate may unregister itself (or another) while it runs.
    const auto delegates = controller->engine->delegates;
    for (const auto& d : delegates) {
        // The first claim ends the round: if the second of three delegates returns true, the third
        // is not asked.
        if (d.fn(window, event, d.userData)) return true;
    }
    return false;
}

void* VelmorViewGetWidget(VelmorViewRef view) {
    // Converted to QWidget* before it becomes void*, because the receiver casts it back to exactly
    // that type.
    return view ? static_cast<QWidget*>(view->widget.data()) : nullptr;
}

VelmorViewRef VelmorEngineGetView(VelmorEngineRef engine) {
    return engine::internal::isLive(engine) ? engine->view : nullptr;
}

const char* VelmorEngineGetAssetsPath(VelmorEngineRef engine) {
    // The text belongs to the engine and is valid only while it lives; a dead handle gets an empty
    // string, not null.
    return engine::internal::isLive(engine) ? engine->assetsPath.c_str() : "";
}

void VelmorEngineReloadSystemFonts(VelmorEngineRef engine) {
    if (!engine::internal::isLive(engine) || !engine->view->widget) return;
    // Qt resolves fonts per widget; telling the tree the fonts changed makes it measure again.
    QWidget* root = engine->view->widget;
    QEvent change(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(root, &change);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QCoreApplication::sendEvent(w, &change);
        // updateGeometry makes the parent's layout ask for the size again; update repaints even
        // where the size stays the same.
        w->updateGeometry();
        w->update();
    }
}

VelmorPluginRegistrarRef VelmorEngineGetPluginRegistrarForPlugin(VelmorEngineRef engine,
                                                                 const char* plugin_name) {
    if (!engine::internal::isLive(engine) || !plugin_name) return nullptr;
    // Asking again with the same name returns the same registrar, with its delegates and
    // destruction handler intact.
    for (auto& r : engine->registrars) {
        if (r->name == plugin_name) return r.get();
    }
    qCDebug(lcEngine).noquote() << "registrar for plugin" << plugin_name;
    auto registrar = std::make_unique<VelmorPluginRegistrarState>();
    registrar->engine = engine;
    registrar->name = plugin_name;
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

void VelmorResyncOutputStreams() {
    // The engine shares the process's C and C++ runtimes: its streams are the process's, so
    // keeping the C++ streams tied to stdio is all there is to do.
    std::ios::sync_with_stdio(true);
}

unsigned int VelmorGetDpiForMonitor(void* monitor) {
    QScreen* screen = monitor ? static_cast<QScreen*>(monitor) : QGuiApplication::primaryScreen();
    if (!screen) return 96;
    // A ratio of 1.25 gives 120 and 1.5 gives 144; without a screen the answer is 96, the same as
    // for a ratio of 1.
    return static_cast<unsigned int>(qRound(96.0 * screen->devicePixelRatio()));
}

VelmorEngineRef VelmorPluginRegistrarGetEngine(VelmorPluginRegistrarRef registrar) {
    return registrar ? registrar->engine : nullptr;
}

VelmorViewRef VelmorPluginRegistrarGetView(VelmorPluginRegistrarRef registrar) {
    return registrar ? VelmorEngineGetView(registrar->engine) : nullptr;
}

int VelmorPluginRegistrarRegisterTopLevelEventDelegate(VelmorPluginRegistrarRef registrar,
                                                       VelmorTopLevelEventDelegate delegate,
                                                       void* user_data) {
    // The registrar is read to reach its engine, so the handle itself must still be valid.
    if (!registrar || !delegate || !engine::internal::isLive(registrar->engine)) return 0;
    VelmorEngineState* engine = registrar->engine;
    const int id = engine->nextDelegateId++;
    engine->delegates.push_back({id, registrar, delegate, user_data});
    return id;
}

void VelmorPluginRegistrarUnregisterTopLevelEventDelegate(VelmorPluginRegistrarRef registrar,
                                                          int id) {
    if (!registrar || !engine::internal::isLive(registrar->engine)) return;
    auto& delegates = registrar->engine->delegates;
    // Both id and owner must match, so a plugin cannot remove another's delegate; an unknown id
    // changes nothing.
    std::erase_if(delegates, [&](const auto& d) { return d.id == id && d.owner == registrar; });
}

void VelmorPluginRegistrarSetDestructionHandler(VelmorPluginRegistrarRef registrar,
                                                VelmorPluginDestructionHandler handler,
                                                void* user_data) {
    if (!registrar) return;
    // There is one handler per registrar: a second call replaces the first, and a null handler
    // clears it.
    registrar->destructionHandler = handler;
    registrar->destructionData = user_data;
}
