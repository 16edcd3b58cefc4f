// The login page with the real browser engine, on an X display: the engine is loaded only when
// the page opens, shows the service's stand-in QR page, hears its redirect and logs in, keeps
// Qt's focus on the window's root when clicked, and goes with the page. Before it, no GL driver is
// mapped; QtWebEngine starts with the shared GL context made for it, and says nothing of one.

#include "account_fixture.h"
#include "browser_checks.h"

#include "plugins/browser_view/browser_view_plugin.h"

#include <QFile>
#include <QMouseEvent>
#include <QOpenGLContext>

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
        app->svc->setQrConnectTarget(redirect.toString().toStdString() + "?code=" + app->svc->wechatCode() +
                                     "&state=" + kit::config::wechatState().toStdString());
        // The login address answers with a redirect of its own: the browser never shows it, and
        // the login must be heard from the request all the same.
        app->svc->setReply("/app_tv_v1/WechatWebLogin/loginWeb", "", 302, -1, "text/html");
        App::navigator().push(QStringLiteral("/login"));
        app->frame();
        auto* page = account::pageOf<LoginScreen>(App::top());
        QVERIFY(page);
        QVERIFY(App::until([page] { return page->state()->browserController()->isReady(); }, 60000));
        QVERIFY(webEngineMapped());
        App::advance(LoginScreenState::kLoadDelayMs);
        QVERIFY(app->waitRequests("/connect/qrconnect", 1, 60000));
        QCOMPARE(app->svc->requests("/connect/qrconnect")[0].queryKeys(),
                 (std::vector<std::string>{"appid", "response_type", "scope", "state", "redirect_uri"}));
        QWidget* view = webView(app->root.get());
        QVERIFY(view && view->isVisible());
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

        // A click on the page leaves Qt's focus on the root.
        app->root->setFocus();
        QWidget* target = view->childAt(view->rect().center());
        if (!target) target = view;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().topLeft() + QPoint(5, 5));
        App::until([] { return false; }, 300);
        // The window's own focus widget: the test display has no window manager to activate it.
        QCOMPARE(app->root->focusWidget(), app->root.get());
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == app->root.get());

        const QString shot = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("login_qr_page.png"));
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

        // Closing the page takes the view (and its page and profile) with it.
        App::advance(3000);
        QCOMPARE(App::names(), QStringList{"/"});
        App::settle();
        QVERIFY(!webView(app->root.get()));
    }
};

int main(int argc, char** argv) {
    previousHandler = qInstallMessageHandler(keepWarnings);
    initBrowserProcesses();
    QApplication a(argc, argv);
    LoginBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_login_browser.moc"
