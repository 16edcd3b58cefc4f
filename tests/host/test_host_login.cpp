// The real host with the real browser engine, on an X server without a window manager: the login
// page, reached by the pointer from the home page through the user centre, shows the service's
// stand-in QR page, and the window closed while it does ends the program normally. The GL driver
// is not mapped before that page, and QtWebEngine starts with its shared GL context.

#include "browser_checks.h"
#include "host_process.h"
#include "x11_driver.h"

#include "service/content_service.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

// Points in the 1280 x 720 window: the home bar's user button (its right end, left of the clock),
// the user centre's login button, and the login page's square that holds the browser view.
constexpr QPoint kUserButton(1105, 45);
constexpr QPoint kLoginButton(1040, 513);
const QRect kQrSquare(274, 194, 398, 398);

// The log's lines that tell where the program went, for a failure's message (a test message
// is cut at 1000 characters).
QString steps(HostProcess& host) {
    QStringList out;
    for (const QString& line : host.log())
        if (line.contains(QLatin1String("did ")) || line.contains(QLatin1String(" GET ")) ||
            line.contains(QLatin1String("window")) || line.contains(QLatin1String("browser")))
            out << line.left(100);
    return out.join(u'\n');
}

}  // namespace

class HostLoginTest : public QObject {
    Q_OBJECT
    X11Driver x;

  private slots:
    void initTestCase() {
        QVERIFY(x.ok());
        QVERIFY(!x.hasWindowManager());
    }

    void closedOnTheQrPageExitsNormally_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("title bar's close button") << true;
        QTest::newRow("close request to the window") << false;
    }
    void closedOnTheQrPageExitsNormally() {
        QFETCH(bool, byButton);
        service::ContentService svc;
        QVERIFY(svc.start() > 0);
        const QString origin = QString::fromStdString(svc.origin());
        HostProcess host;
        host.start(HostProcess::hostPath(), {}, {}, {},
                   {QStringLiteral("VELMOR_API_BASE=") + origin,
                    QStringLiteral("VELMOR_WECHAT_QRCONNECT=") + origin +
                        QStringLiteral("/connect/qrconnect")});
        unsigned long w = 0;
        QTRY_VERIFY_WITH_TIMEOUT((w = x.windowOf(host.pid())) != 0 && x.isViewable(w), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(host.logContains(QStringLiteral("window shown")), 30000);
        const QRect g = x.geometry(w);
        QCOMPARE(g.size(), QSize(1280, 720));

        // The home page covers itself with its loading look until its feed has come: a click
        // lands on the button once that has gone.
        const auto userCentre = [&] {
            return host.logContains(QStringLiteral("did push /user-center"));
        };
        for (int i = 0; i < 30 && !userCentre(); ++i) {
            x.click(g.topLeft() + kUserButton);
            if (QTest::qWaitFor(userCentre, 2000)) break;
        }
        QVERIFY2(userCentre(), qPrintable(steps(host)));
        // The home page and the user centre draw without GL: its driver comes with the browser.
        const QString mapped = browser_checks::glDriverMapped(QString::number(host.pid()));
        QVERIFY2(mapped.isEmpty(), qPrintable(mapped));
        // The user centre has asked who is logged in: nobody, so its panel shows the login button.
        QTRY_VERIFY_WITH_TIMEOUT(!svc.requests("/app_tv_v1/user/info").empty(), 30000);
        x.click(g.topLeft() + kLoginButton);
        QTRY_VERIFY2_WITH_TIMEOUT(host.logContains(QStringLiteral("did push /login")),
                                  qPrintable(steps(host)), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!svc.requests("/connect/qrconnect").empty(), 90000);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  browser_checks::qrShown(shot, kQrSquare.translated(g.topLeft()))),
                                 60000);
        const QString warning = browser_checks::webEngineStartWarning(host.log());
        QVERIFY2(warning.isEmpty(), qPrintable(warning));
        shot.copy(g).save(QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("host_login_qr_page.png")));

        // The browser's view made Qt give the window a new X window, for its GL surface: the
        // close request goes to that one.
        w = x.windowOf(host.pid());
        QVERIFY(w);
        const QRect now = x.geometry(w);
        QCOMPARE(now, g);
        if (byButton)
            x.click(QPoint(now.right() - 23, now.top() + 16));
        else
            x.requestClose(w);
        QVERIFY2(host.waitForExit(60000), qPrintable(steps(host)));
        QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
        // The end of the program's own log says why it did not end cleanly (a sanitizer's
        // report is printed last).
        const QStringList& log = host.log();
        QVERIFY2(host.process().exitCode() == 0,
                 qPrintable(log.mid(std::max<qsizetype>(0, log.size() - 80)).join(u'\n')));
        QVERIFY(host.logContains(QStringLiteral("engine shut down")));
    }
};

QTEST_MAIN(HostLoginTest)
#include "test_host_login.moc"
