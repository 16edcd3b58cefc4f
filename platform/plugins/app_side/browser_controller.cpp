#include "plugins/app_side/browser_controller.h"

#include "engine/module_loader.h"
#include "kit/console.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

// QtGui exports it without declaring it in a public header; QtWebEngine declares it this way too.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

#ifndef VELMOR_BROWSER_ENGINE_FILE
#define VELMOR_BROWSER_ENGINE_FILE ""
#endif

namespace browser {

namespace {

EngineLoader& testLoader() {
    static EngineLoader loader;
    return loader;
}

bool& moduleLoaded() {
    static bool loaded = false;
    return loaded;
}

QOpenGLContext*& sharedContext() {
    static QOpenGLContext* context = nullptr;
    return context;
}

// QtWebEngine shares its GL contexts with the application's. Asked for at start
// (Qt::AA_ShareOpenGLContexts before the application object), that context would be made at
// every start and map the GL driver (without a GPU, Mesa's software renderer and libLLVM) for a
// page few viewers open. It is made here instead, just before the engine module is loaded, as
// QtWebEngine's own late start-up does, and kept for the run.
void ensureSharedGlContext() {
    if (qt_gl_global_share_context()) return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || app->thread() != QThread::currentThread()) return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) kit::print(QStringLiteral("browser: no OpenGL context to share"));
    sharedContext() = context;
    // Torn down while the platform integration still exists, after the last page has gone.
    qAddPostRoutine([] {
        if (qt_gl_global_share_context() == sharedContext())
            qt_gl_set_global_share_context(nullptr);
        delete sharedContext();
        sharedContext() = nullptr;
    });
    qt_gl_set_global_share_context(context);
    // QOpenGLWidget and QtWebEngine read the attribute, not the context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The module stays loaded for the run: its objects and Qt's plugins of it may outlive any page.
BrowserEngine* moduleEngine() {
    static BrowserEngine* made = nullptr;
    static bool tried = false;
    if (tried) return made;
    tried = true;
    const QString path = engineModulePath();
    if (path.isEmpty()) {
        kit::print(QStringLiteral("browser: engine module not found"));
        return nullptr;
    }
    ensureSharedGlContext();
    const QFunctionPointer entry =
        engine::loadModuleSymbol(path, kVelmorBrowserEngineSymbol, nullptr);
    if (!entry) {
        kit::print(QStringLiteral("browser: engine module could not be loaded"));
        return nullptr;
    }
    moduleLoaded() = true;
    made = reinterpret_cast<VelmorBrowserEngineEntry>(entry)();
    return made;
}

}  // namespace

void setEngineLoaderForTesting(EngineLoader loader) {
    testLoader() = std::move(loader);
}

bool engineModuleLoaded() {
    return moduleLoaded();
}

QString engineModulePath() {
    return engine::modulePath(QStringLiteral(VELMOR_BROWSER_ENGINE_FILE));
}

BrowserController::BrowserController(QObject* parent) : QObject(parent) {}

BrowserController::~BrowserController() {
    // The page destroys its view, then itself, then its profile.
    page_.reset();
    delete holder_.data();
}

QCoro::Task<bool> BrowserController::initialize() {
    if (page_) co_return true;
    if (initialising_) co_return false;
    initialising_ = true;
    BrowserEngine* engine = testLoader() ? testLoader()() : moduleEngine();
    initialising_ = false;
    if (!engine) co_return false;
    // A hidden holder parents the view until a page shows it.
    holder_ = new QWidget;
    holder_->setAttribute(Qt::WA_DontShowOnScreen);
    page_ = engine->createPage(holder_);
    co_return page_ != nullptr;
}

QCoro::Task<bool> BrowserController::loadUrl(QUrl url) {
    if (!page_) co_return false;
    // The waiter is the wait's own, not the controller's, so the wait always ends and whoever
    // awaits the load runs to its end: the page's report or the controller's end (as a failure)
    // resumes it. Both come on a later turn, never inside the destruction of the controller or
    // of what owns it; the first one counts.
    auto* waiter = new detail::LoadWaiter;
    const QPointer<detail::LoadWaiter> alive(waiter);
    const auto report = [alive](bool ok) {
        if (alive)
            QMetaObject::invokeMethod(
                alive,
                [alive, ok] {
                    if (alive) emit alive->finished(ok);
                },
                Qt::QueuedConnection);
    };
    connect(this, &QObject::destroyed, waiter, [report] { report(false); });
    page_->load(url, report);
    const std::optional<bool> ok =
        co_await qCoro(waiter, &detail::LoadWaiter::finished, std::chrono::milliseconds(-1));
    waiter->deleteLater();
    co_return ok.value_or(false);
}

void BrowserController::setUrlListener(std::function<void(const QString&)> listener) {
    if (!page_) return;
    if (!listener) {
        page_->setNavigationListener({});
        return;
    }
    page_->setNavigationListener(
        [listener = std::move(listener)](const QUrl& url) { listener(url.toString()); });
}

QWidget* BrowserController::view(QWidget* parent) {
    if (!page_) return nullptr;
    QWidget* w = page_->widget();
    if (parent && w->parentWidget() != parent) w->setParent(parent);
    return w;
}

}  // namespace browser
