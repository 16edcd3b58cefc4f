/*
 * Checks that kit::spawn() runs its failure handler once when a task throws, before or after its
 * first wait, and not on success. Manual time makes the waits end on advance().
 */
#include "kit/task.h"
#include "kit/time.h"

#include <QCoreApplication>
#include <QTest>

#include <stdexcept>

// Coroutines take their state as arguments: a capturing lambda dies before the task resumes.
static QCoro::Task<int> failLater(qint64 ms, bool* started) {
    *started = true;
    co_await kit::delay(ms);
    throw std::runtime_error("reply handler failed");
}

static QCoro::Task<> failAtOnce() {
    throw std::runtime_error("request could not be built");
    // Never reached, but it makes this function a coroutine; without it the exception would escape
    // to the caller before spawn() had a task.
    co_return;
}

static QCoro::Task<> finishLater(qint64 ms, bool* done) {
    co_await kit::delay(ms);
    *done = true;
}

class TaskTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { kit::Time::setManual(true); }
    void cleanup() { kit::Time::setManual(false); }

    void failureOfAStartedTaskIsHandled() {
        bool started = false;
        int failures = 0;
        kit::spawn(failLater(100, &started), "test", [&] { ++failures; });
        // The task runs up to its first wait inside spawn(), without any advance of the clock.
        QVERIFY(started);
        QCOMPARE(failures, 0);
        kit::Time::advance(100);
        QCOMPARE(failures, 1);
    }

    void failureBeforeTheFirstSuspensionIsHandledToo() {
        int failures = 0;
        kit::spawn(failAtOnce(), "test", [&] { ++failures; });
        // The handler has already run when spawn() returns.
        QCOMPARE(failures, 1);
    }

    void successRunsNoHandler() {
        bool done = false;
        int failures = 0;
        kit::spawn(finishLater(50, &done), "test", [&] { ++failures; });
        kit::Time::advance(50);
        QVERIFY(done);
        QCOMPARE(failures, 0);
    }
};

QTEST_GUILESS_MAIN(TaskTest)
#include "test_task.moc"
