// The browser engine module: one QtWebEngine page per browser controller, each with an
// off-the-record profile of its own. The pages open no windows nor dialogs, download nothing and
// follow http(s) addresses only. The view takes the mouse only: the application's focus stays on
// its root, so the arrows and Back keep working on the page around the view.

#include "plugins/app_side/browser_engine_api.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

class Page : public QWebEnginePage {
  public:
    explicit Page(QWebEngineProfile* profile) : QWebEnginePage(profile, nullptr) {}
    std::function<void(const QUrl&)> listener;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // The page's own first address (about:blank) aside, only the web is followed.
        if (!isWebAddress(url)) return url.scheme() == QLatin1String("about") && !isMainFrame;
        // Heard before the request goes out: a redirect that the server answers at once (a
        // 302 of the login address) would otherwise pass unseen.
        if (isMainFrame && listener) {
            auto copy = listener;
            copy(url);
        }
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    // The page shows no modal box of its own: one would take the keys from the window, and a
    // page that raises them in a loop would hold the viewer for good. Each is answered at once,
    // as its cancel would answer it, and the page goes on.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        // QtWebEngine asks a page's beforeunload through here, with this text of its own: the
        // page is always let go, so a new QR page can replace it.
        return message == QCoreApplication::translate(
                              "QWebEnginePage",
                              "Are you sure you want to leave this page? Changes that you made may "
                              "not be saved.");
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
};

// Hands Qt focus back to the window's root whenever the view's render child takes it on a click.
class FocusReturner : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                if (event->type() == QEvent::ChildAdded) {
                    for (QWidget* child : w->findChildren<QWidget*>()) {
                        child->setFocusPolicy(Qt::NoFocus);
                        child->removeEventFilter(this);
                        child->installEventFilter(this);
                    }
                } else if (QWidget* root = w->window(); root && root != w) {
                    QPointer<QWidget> target(root);
                    QMetaObject::invokeMethod(
                        root,
                        [target] {
                            if (target) target->setFocus(Qt::OtherFocusReason);
                        },
                        Qt::QueuedConnection);
                }
            }
        }
        return false;
    }
};

class EnginePage : public browser::BrowserPage {
  public:
    explicit EnginePage(QWidget* parent) {
        profile_ = new QWebEngineProfile();  // no storage name: off the record
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        page_ = new Page(profile_);
        QWebEngineSettings* s = page_->settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        view_ = new QWebEngineView(parent);
        view_->setPage(page_);
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        returner_ = new FocusReturner(view_);
        view_->installEventFilter(returner_);
        for (QWidget* child : view_->findChildren<QWidget*>()) {
            child->setFocusPolicy(Qt::NoFocus);
            child->installEventFilter(returner_);
        }
        QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [this](bool ok) {
            if (auto done = std::move(pendingDone_)) {
                pendingDone_ = {};
                done(ok);
            }
        });
    }
    ~EnginePage() override {
        // In this order: the view, the page, the profile (a profile must outlive its pages).
        delete view_.data();
        delete page_.data();
        delete profile_.data();
    }

    QWidget* widget() override { return view_; }

    void load(const QUrl& url, std::function<void(bool)> done) override {
        if (auto previous = std::move(pendingDone_)) previous(false);
        pendingDone_ = {};
        if (!isWebAddress(url)) {
            if (done) done(false);
            return;
        }
        pendingDone_ = std::move(done);
        page_->load(url);
    }

    void setNavigationListener(std::function<void(const QUrl&)> listener) override {
        page_->listener = std::move(listener);
    }

  private:
    QPointer<QWebEngineProfile> profile_;
    QPointer<Page> page_;
    QPointer<QWebEngineView> view_;
    FocusReturner* returner_ = nullptr;
    std::function<void(bool)> pendingDone_;
};

class Engine : public browser::BrowserEngine {
  public:
    std::unique_ptr<browser::BrowserPage> createPage(QWidget* parent) override {
        return std::make_unique<EnginePage>(parent);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) browser::BrowserEngine* velmor_browser_engine() {
    static Engine engine;
    return &engine;
}
