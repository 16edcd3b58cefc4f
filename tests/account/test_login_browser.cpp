// The login page with the real browser engine, on an X display: the engine is loaded only when
// the page opens, shows the service's stand-in QR page, hears its redirect and logs in, keeps
// Qt's focus on the window's root when clicked, and goes with the page, renderer process and all.
// A page's own boxes (alert, confirm, prompt, beforeunload) never come up. Before it, no GL
// driver is mapped; QtWebEngine starts with the shared GL context made for it, and says nothing
// of one.

#include "account_fixture.h"
#include "browser_checks.h"

#include "plugins/browser_view/browser_view_plugin.h"
#include "screens/login/painted_button.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimer>

using account::App;

namespace {

// QtWebEngine's warnings, from the program's start.
QStringList& warnings() {
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;
void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings() << text;
    if (previousHandler) previousHandler(type, context, text);
}

bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("libQt6WebEngineCore");
}

QWidget* webView(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (QByteArray(w->metaObject()->className()) == "QWebEngineView") return w;
    return nullptr;
}

// The browser's renderer processes: those that its zygotes, the processes this one started,
// forked (they keep the zygote's command line).
QList<qint64> rendererPids() {
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so read after its last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z") children.insert(fields[1].toLongLong(), pid);
    }
    QList<qint64> renderers;
    for (qint64 zygote : children.values(QCoreApplication::applicationPid())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(zygote));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=zygote"))
            renderers << children.values(zygote);
    }
    return renderers;
}

bool allGone(const QList<qint64>& pids) {
    for (qint64 pid : pids)
        if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) return false;
    return true;
}

// Notes every modal box that comes up, from a timer that runs inside its event loop as well,
// and closes it, so that a test that meets one goes on to fail instead of waiting on it.
class ModalWatch : public QObject {
  public:
    ModalWatch() {
        timer_.callOnTimeout(this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && (w->isModal() || qobject_cast<QDialog*>(w))) {
                    seen << QString::fromLatin1(w->metaObject()->className());
                    w->close();
                }
            }
        });
        timer_.start(20);
    }
    QStringList seen;

  private:
    QTimer timer_;
};

}  // namespace

class LoginBrowserTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

  private slots:
    void initTestCase() {
        app = std::make_unique<App>(QSize(1280, 720));
        browser::setEngineLoaderForTesting({});
        const QString origin = fixture::q(app->svc->origin());
        qputenv("VELMOR_WECHAT_QRCONNECT", (origin + "/connect/qrconnect").toUtf8());
        app->root->activateWindow();
        app->root->setFocus();
    }
    void cleanupTestCase() { app.reset(); }

    void qrPageLogsIn() {
        QVERIFY(!webEngineMapped());
        QVERIFY(!browser::engineModuleLoaded());
        // The window and the home page have been painted on the X server without GL.
        const QString mapped = browser_checks::glDriverMapped();
        QVERIFY2(mapped.isEmpty(), qPrintable(mapped));
        // The stand-in sends the browser on as WeChat would after a scan, a moment after it loaded.
        const QUrl redirect = LoginScreenState::redirectUri();
        app->svc->setQrConnectTarget(redirect.toString().toStdString() +
                                     "?code=" + app->svc->wechatCode() +
                                     "&state=" + kit::config::wechatState().toStdString());
        // The login address answers with a redirect of its own: the browser never shows it, and
        // the login must be heard from the request all the same.
        app->svc->setReply("/app_tv_v1/WechatWebLogin/loginWeb", "", 302, -1, "text/html");
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        auto* page = account::pageOf<LoginScreen>(App::top());
        QVERIFY(page);
        QVERIFY(
            App::until([page] { return page->state()->browserController()->isReady(); }, 60000));
        QVERIFY(webEngineMapped());
        App::advance(LoginScreenState::kLoadDelayMs);
        QVERIFY(app->waitRequests("/connect/qrconnect", 1, 60000));
        QCOMPARE(
            app->svc->requests("/connect/qrconnect")[0].queryKeys(),
            (std::vector<std::string>{"appid", "response_type", "scope", "state", "redirect_uri"}));
        QWidget* view = webView(app->root.get());
        QVERIFY(view && view->isVisible());
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

        // A click on the page leaves Qt's focus on the root.
        app->root->setFocus();
        QWidget* target = view->childAt(view->rect().center());
        if (!target) target = view;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          target->rect().topLeft() + QPoint(5, 5));
        App::until([] { return false; }, 300);
        // The window's own focus widget: the test display has no window manager to activate it.
        QCOMPARE(app->root->focusWidget(), app->root.get());
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == app->root.get());

        const QString shot = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR))
                                 .filePath(QStringLiteral("login_qr_page.png"));
        App::until([] { return false; }, 300);
        app->root->grab().save(shot);
        qInfo("screenshot: %s", qPrintable(shot));
        const QString warning = browser_checks::webEngineStartWarning(warnings());
        QVERIFY2(warning.isEmpty(), qPrintable(warning));

        // The redirect logs in.
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }, 60000));
        QCOMPARE(App::setting("auth"), fixture::q(app->svc->validToken()));
        QCOMPARE(app->svc->requests("/app_tv_v1/WechatWebLogin/login").size(), size_t(1));
        QVERIFY(app->waitRequests("/app_tv_v1/WechatWebLogin/loginWeb", 1));

        // Closing the page takes the view (and its page and profile) with it, and its renderer.
        const QList<qint64> renderers = rendererPids();
        QVERIFY(!renderers.isEmpty());
        App::advance(3000);
        QCOMPARE(App::names(), QStringList{"/"});
        App::settle();
        QVERIFY(!webView(app->root.get()));
        QVERIFY(App::until([&] { return allGone(renderers); }, 60000));
    }

    // A page that raises alert, confirm and prompt in an endless loop shows no box: each is
    // answered at once (the alert returns, confirm says no, prompt is cancelled), the viewer's
    // keys stay with the window, and one Escape leaves the login page.
    void pageDialogsAreAnsweredAtOnce() {
        app->reset();
        ModalWatch modal;
        app->svc->setReply("/connect/qrconnect", R"(<!doctype html><html><body><script>
            async function trap() {
                let answers = [];
                for (let i = 0; i < 3; ++i) {
                    alert('a');
                    answers.push(String(confirm('c')), String(prompt('p', 'x')));
                }
                await fetch('/trap/answers?' + answers.join(','));
                for (;;) { alert('a'); confirm('c'); prompt('p', 'x'); }
            }
            trap();
            </script></body></html>)",
                           200, -1, "text/html");
        app->svc->setReply("/trap/answers", "", 204, -1, "text/plain");
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        auto* page = account::pageOf<LoginScreen>(App::top());
        QVERIFY(page);
        QVERIFY(
            App::until([page] { return page->state()->browserController()->isReady(); }, 60000));
        App::advance(LoginScreenState::kLoadDelayMs);
        QVERIFY(app->waitRequests("/trap/answers", 1, 60000));
        QCOMPARE(QString::fromStdString(app->svc->requests("/trap/answers")[0].rawQuery),
                 QStringLiteral("false,null,false,null,false,null"));
        // The loop goes on; the window still takes the keys.
        App::until([] { return false; }, 300);
        QCOMPARE(modal.seen, QStringList());
        const QList<qint64> renderers = rendererPids();
        QVERIFY(!renderers.isEmpty());
        app->key(Qt::Key_Escape);
        QCOMPARE(App::names(), QStringList{"/"});
        App::settle();
        QVERIFY(!webView(app->root.get()));
        // The looping page's renderer goes with it.
        QVERIFY(App::until([&] { return allGone(renderers); }, 60000));
        QCOMPARE(modal.seen, QStringList());
    }

    // A page that asks to be kept when it is left (beforeunload, after the viewer clicked it)
    // is let go: the WeChat button loads a fresh QR page in its place, with no box asking. The
    // fresh one is the same page: the service's own would log in by itself, on a slow machine
    // before the last Escape.
    void beforeUnloadHoldsNothing() {
        app->reset();
        ModalWatch modal;
        app->svc->setReply("/connect/qrconnect", R"(<!doctype html><html><body
            style="margin:0;width:100vw;height:100vh"><script>
            addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; });
            document.body.addEventListener('click', () => fetch('/trap/clicked'));
            </script></body></html>)",
                           200, -1, "text/html");
        app->svc->setReply("/trap/clicked", "", 204, -1, "text/plain");
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        auto* page = account::pageOf<LoginScreen>(App::top());
        QVERIFY(page);
        QVERIFY(
            App::until([page] { return page->state()->browserController()->isReady(); }, 60000));
        App::advance(LoginScreenState::kLoadDelayMs);
        QVERIFY(app->waitRequests("/connect/qrconnect", 1, 60000));
        // A real click, so that the page may ask at all.
        QWidget* view = webView(app->root.get());
        QVERIFY(view);
        const QPoint centre = view->mapTo(app->window, view->rect().center());
        // Clicked again until the page has its listener and a frame to hit, a viewer's pace
        // apart: a click at every turn of the loop floods a renderer a busy machine starves.
        QElapsedTimer sinceClick;
        QVERIFY(App::until(
            [&] {
                if (!sinceClick.isValid() || sinceClick.elapsed() >= 250) {
                    QTest::mouseMove(app->window->windowHandle(), centre);
                    QTest::mouseClick(app->window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                      centre);
                    sinceClick.start();
                }
                return app->svc->requests("/trap/clicked").size() > 0;
            },
            60000));
        app->click(page->weChatButton());
        QVERIFY(app->waitRequests("/connect/qrconnect", 2, 60000));
        App::until([] { return false; }, 300);
        QCOMPARE(modal.seen, QStringList());
        app->key(Qt::Key_Escape);
        QCOMPARE(App::names(), QStringList{"/"});
        QCOMPARE(modal.seen, QStringList());
    }
};

int main(int argc, char** argv) {
    previousHandler = qInstallMessageHandler(keepWarnings);
    initBrowserProcesses();
    QApplication a(argc, argv);
    LoginBrowserTest test;
    return support::runTests(&test, argc, argv);
}
#include "test_login_browser.moc"
