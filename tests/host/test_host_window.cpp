// The host's window on an X server without a window manager: hidden until the first frame,
// titled "Velmor", drawn with its title strip, moved by hand, closed by its close button.

#include "host_process.h"
#include "my_window_app.h"
#include "x11_driver.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pixels of the title's gold in a region of the screenshot, the text's smoothed edges, blended
// with the dark strip, included.
int goldPixels(const QImage& shot, const QRect& region) {
    const QColor gold(MyWindowApp::kTitleColor);
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > gold.red() - 55 && c.green() > gold.green() - 60 &&
                c.green() < gold.green() + 30 && c.blue() < gold.blue() + 89)
                ++n;
        }
    }
    return n;
}

}  // namespace

class HostWindowTest : public QObject {
    Q_OBJECT
    X11Driver x;

    unsigned long waitForWindow(HostProcess& host) {
        unsigned long w = 0;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((w = x.windowOf(host.pid())) != 0 && x.isViewable(w) &&
                                         x.title(w) == QLatin1String("Velmor"),
                                     20000);
        }();
        return w;
    }

  private slots:
    void initTestCase() {
        QVERIFY(x.ok());
        QVERIFY(!x.hasWindowManager());
    }

    // Started from another working directory, the host still finds data/ beside itself.
    void opensAfterTheFirstFrameAndClosesWithItsButton() {
        QTemporaryDir elsewhere;
        HostProcess host;
        host.start(HostProcess::hostPath(), {}, {}, elsewhere.path());
        const unsigned long w = waitForWindow(host);
        QVERIFY(w);
        // The server may map the window before the host's line about it reaches our pipe.
        QTRY_VERIFY_WITH_TIMEOUT(host.indexOf(QStringLiteral("window shown")) >= 0, 20000);

        const int held = host.indexOf(QStringLiteral("show held until the application allows it"));
        const int ready = host.indexOf(QStringLiteral("first frame rendered: showing the window"));
        const int allowed = host.indexOf(QStringLiteral("window allowed to be shown: true"));
        const int shown = host.indexOf(QStringLiteral("window shown"));
        QVERIFY2(held >= 0 && held < allowed && allowed < ready && ready < shown,
                 qPrintable(host.log().join(u'\n')));

        const QRect g = x.geometry(w);
        QCOMPARE(g.size(), QSize(1280, 720));
        const QRect area = x.workArea();
        QCOMPARE(g.topLeft(),
                 area.topLeft() + QPoint((area.width() - 1280) / 2, (area.height() - 720) / 2));

        // "Velmor" in gold, 30 px from the left edge, inside the title bar, once the window's
        // first paint has reached the server.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  goldPixels(shot, QRect(g.x() + 30, g.y(), 90, 32)) > 30),
                                 20000);
        shot.save(QDir(QCoreApplication::applicationDirPath())
                      .filePath(QStringLiteral("host_window.png")));
        QCOMPARE(goldPixels(shot, QRect(g.x(), g.y(), 28, 32)), 0);
        // Nowhere else in the strip (the page below has gold focus looks of its own).
        QCOMPARE(goldPixels(shot, QRect(g.x() + 200, g.y(), 800, 20)), 0);

        // Without a window manager the drag area moves the window by hand.
        x.drag(g.topLeft() + QPoint(400, 16), g.topLeft() + QPoint(500, 76));
        QTRY_COMPARE(x.geometry(w).topLeft(), g.topLeft() + QPoint(100, 60));
        // The line may reach our pipe after the window has moved.
        QTRY_VERIFY_WITH_TIMEOUT(host.logContains(QStringLiteral("moving the window by hand")),
                                 20000);

        const QRect moved = x.geometry(w);
        x.click(QPoint(moved.right() - 23, moved.top() + 16));
        QVERIFY(host.waitForExit());
        QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.process().exitCode(), 0);
        QVERIFY(host.logContains(QStringLiteral("engine shut down")));
    }

    // Qt applies the screen's scale: 1280 x 720 logical pixels at 1.5 are 1920 x 1080 pixels, and
    // the close button lies scaled in the top-right corner.
    void scaledScreenKeepsTheLogicalSize() {
        HostProcess host;
        host.start(HostProcess::hostPath(), {}, {}, {}, {QStringLiteral("QT_SCALE_FACTOR=1.5")});
        const unsigned long w = waitForWindow(host);
        QVERIFY(w);
        const QRect g = x.geometry(w);
        QCOMPARE(g.size(), QSize(1920, 1080));
        x.click(QPoint(g.right() - 34, g.top() + 24));
        QVERIFY(host.waitForExit());
        QCOMPARE(host.process().exitCode(), 0);
    }
};

QTEST_MAIN(HostWindowTest)
#include "test_host_window.moc"
