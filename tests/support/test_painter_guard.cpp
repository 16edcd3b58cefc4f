// The painter guard fails the test in which Qt warns of its painter, on the test's thread or on
// another one, and nothing else: the program runs its child cases and reads their results.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <thread>

namespace {

constexpr char kChildVariable[] = "VELMOR_PAINTER_GUARD_CHILD";

void paintTwice() {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter first(&image);
    QPainter second(&image);  // the device is taken: Qt warns and this painter stays inactive
    second.translate(1, 1);
}

}  // namespace

// The cases the guard judges; run only as the child.
class PainterGuardChild : public QObject {
    Q_OBJECT
  private slots:
    void paintsTwice() { paintTwice(); }
    void paintsTwiceOnAnotherThread() {
        std::thread other(paintTwice);
        other.join();
        QCoreApplication::processEvents();
    }
    void warnsOfSomethingElse() { qWarning("QPaint is not QPainter::"); }
    void paintsOnce() {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::red);
    }
};

class PainterGuardTest : public QObject {
    Q_OBJECT
  private slots:
    void judgesEachCase_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("fails");
        QTest::newRow("two painters on one image") << "paintsTwice" << true;
        QTest::newRow("the same on another thread") << "paintsTwiceOnAnotherThread" << true;
        QTest::newRow("another warning") << "warnsOfSomethingElse" << false;
        QTest::newRow("one painter") << "paintsOnce" << false;
    }
    void judgesEachCase() {
        QFETCH(QString, function);
        QFETCH(bool, fails);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() != 0) == fails, qPrintable(out));
        const QString verdict = fails ? QStringLiteral("FAIL!  : PainterGuardChild::%1()")
                                      : QStringLiteral("PASS   : PainterGuardChild::%1()");
        QVERIFY2(out.contains(verdict.arg(function)), qPrintable(out));
        // The warning itself still reaches the log.
        if (fails) QVERIFY2(out.contains(QLatin1String("QPainter::begin: ")), qPrintable(out));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        PainterGuardChild child;
        return support::runTests(&child, argc, argv);
    }
    PainterGuardTest test;
    return support::runTests(&test, argc, argv);
}

#include "test_painter_guard.moc"
