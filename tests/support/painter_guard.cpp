#include "painter_guard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <cstdio>

namespace support {

namespace {

QtMessageHandler previous = nullptr;

// A warning heard on another thread waits for the main thread, where the running test fails.
QMutex lateMutex;
QStringList late;
bool lateOutsideTests = false;

void failRunningTest(const QString& message, const QMessageLogContext& context) {
    if (!QTest::currentTestFunction()) {
        // Between or after the tests nothing can fail: the run's result says it instead.
        lateOutsideTests = true;
        std::fprintf(stderr, "painter warning outside any test: %s\n", qPrintable(message));
        return;
    }
    // One failure a test is enough; the log shows every warning.
    if (QTest::currentTestFailed()) return;
    const QByteArray text = "Qt warned of its painter: " + message.toUtf8();
    QTest::qFail(text.constData(), context.file ? context.file : __FILE__,
                 context.file ? context.line : __LINE__);
}

void reportLate() {
    QStringList messages;
    {
        QMutexLocker lock(&lateMutex);
        messages.swap(late);
    }
    for (const QString& m : messages) failRunningTest(m, QMessageLogContext());
}

void guard(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previous) previous(type, context, message);
    if (!message.startsWith(QLatin1String(kPainterWarning))) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        failRunningTest(message, context);
        return;
    }
    QMutexLocker lock(&lateMutex);
    late << message;
    QMetaObject::invokeMethod(app, &reportLate, Qt::QueuedConnection);
}

}  // namespace

int runTests(QObject* testObject, int argc, char** argv) {
    QTest::qInit(testObject, argc, argv);
    previous = qInstallMessageHandler(guard);
    int status = QTest::qRun();
    qInstallMessageHandler(previous);
    previous = nullptr;
    reportLate();
    QTest::qCleanup();
    if (lateOutsideTests && status == 0) status = 1;
    return status;
}

}  // namespace support
