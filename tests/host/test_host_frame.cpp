// The frameless window under a window manager: centred on the work area, moved by the system's
// move, maximised and restored, resized at its edge, minimised, and closed by the manager.

#include "host_process.h"
#include "x11_driver.h"

#include <QTest>

class HostFrameTest : public QObject {
    Q_OBJECT
    X11Driver x;

  private slots:
    void initTestCase() {
        QVERIFY(x.ok());
        QTRY_VERIFY_WITH_TIMEOUT(x.hasWindowManager(), 10000);
    }

    void frameUnderAWindowManager() {
        HostProcess host;
        host.start(HostProcess::hostPath());
        unsigned long w = 0;
        QTRY_VERIFY_WITH_TIMEOUT((w = x.windowOf(host.pid())) != 0 && x.isViewable(w) &&
                                     x.title(w) == QLatin1String("Velmor"),
                                 20000);
        const QRect area = x.workArea();
        QRect g;
        QTRY_COMPARE((g = x.geometry(w)).size(), QSize(1280, 720));
        QCOMPARE(g.topLeft(),
                 area.topLeft() + QPoint((area.width() - 1280) / 2, (area.height() - 720) / 2));

        // The drag area hands the move to the window manager.
        x.drag(g.topLeft() + QPoint(400, 16), g.topLeft() + QPoint(550, 116));
        QTRY_COMPARE(x.geometry(w).topLeft(), g.topLeft() + QPoint(150, 100));
        QVERIFY(!host.logContains(QStringLiteral("moving the window by hand")));
        const QRect normal = x.geometry(w);

        // Maximise, then restore, with the middle button of the three.
        x.click(QPoint(normal.right() - 46 - 23, normal.top() + 16));
        QTRY_COMPARE(x.geometry(w), area);
        QVERIFY(x.netWmState(w).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
        x.click(QPoint(area.right() - 46 - 23, area.top() + 16));
        QTRY_COMPARE(x.geometry(w), normal);

        // The bottom-right corner resizes.
        x.drag(normal.bottomRight() - QPoint(1, 1), normal.bottomRight() + QPoint(99, 49));
        QTRY_COMPARE(x.geometry(w).size(), normal.size() + QSize(100, 50));

        const QRect resized = x.geometry(w);
        x.click(QPoint(resized.right() - 2 * 46 - 23, resized.top() + 16));
        QTRY_VERIFY(!x.isViewable(w));

        x.requestClose(w);
        QVERIFY(host.waitForExit());
        QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.process().exitCode(), 0);
    }
};

QTEST_MAIN(HostFrameTest)
#include "test_host_frame.moc"
