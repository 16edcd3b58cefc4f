#pragma once
// What the browser engine module offers the application: one page at a time, shown in a view,
// that reports every main-frame navigation it is asked to make. The module (QtWebEngine) is
// loaded only when a page first needs it, so nothing of the browser engine is mapped before.
//
// Both sides are built by this project with one compiler, so the interface is a C++ abstract
// class reached through one C entry point.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

namespace browser {

class BrowserPage {
  public:
    virtual ~BrowserPage() = default;
    // The view that shows the page; owned by the page.
    virtual QWidget* widget() = 0;
    // done(ok) runs once, when the load has finished or failed.
    virtual void load(const QUrl& url, std::function<void(bool ok)> done) = 0;
    // Hears every navigation request of the main frame, redirects included; the navigation goes
    // on. An empty listener stops listening.
    virtual void setNavigationListener(std::function<void(const QUrl&)> listener) = 0;
};

class BrowserEngine {
  public:
    virtual ~BrowserEngine() = default;
    // A page with a browsing profile of its own, off the record, made and destroyed with it.
    virtual std::unique_ptr<BrowserPage> createPage(QWidget* parent) = 0;
};

}  // namespace browser

// The module's entry point: the engine, made at the first call and kept for the run.
extern "C" using VelmorBrowserEngineEntry = browser::BrowserEngine * (*)();
inline constexpr char kVelmorBrowserEngineSymbol[] = "velmor_browser_engine";
