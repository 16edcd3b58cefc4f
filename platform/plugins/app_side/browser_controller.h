#pragma once
// The application's controller of one embedded browser view: not ready until initialised, then
// it loads addresses, reports address changes to one listener, and gives the view to show.
//
// Initialising loads the browser engine module at its first use (UI thread, from an absolute
// path, never unloaded). When the module cannot be loaded the controller stays not ready for
// good. The page (view, page, profile) is destroyed with the controller.

#include "plugins/app_side/browser_engine_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace browser {

// Finds the engine; nullptr when there is none.
using EngineLoader = std::function<BrowserEngine*()>;
// Tests stand a fake engine in; an empty loader restores the module.
void setEngineLoaderForTesting(EngineLoader loader);
// The module's path: beside the executable when it is there, else where the build put it.
QString engineModulePath();
// Whether the engine module was loaded in this process.
bool engineModuleLoaded();

namespace detail {
class LoadWaiter : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  signals:
    void finished(bool ok);
};
}  // namespace detail

class BrowserController : public QObject {
    Q_OBJECT
  public:
    explicit BrowserController(QObject* parent = nullptr);
    ~BrowserController() override;

    bool isReady() const { return page_ != nullptr; }
    // Completes when the browser is ready (true) or cannot be had (false).
    QCoro::Task<bool> initialize();
    // Completes when the page at url has loaded (true) or failed (false); a controller that goes
    // first ends it as a failure, on a later turn.
    QCoro::Task<bool> loadUrl(QUrl url);
    // Called with each new main-frame address, as text; replaces the former listener.
    void setUrlListener(std::function<void(const QString&)> listener);
    // The view, parented to parent when it has none yet; nullptr while not ready.
    QWidget* view(QWidget* parent = nullptr);

  private:
    std::unique_ptr<BrowserPage> page_;
    QPointer<QWidget> holder_;
    bool initialising_ = false;
};

}  // namespace browser
