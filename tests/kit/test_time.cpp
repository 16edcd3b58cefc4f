#include "kit/time.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <cstdlib>

// Coroutine lambdas must not capture: the closure dies before the coroutine resumes.
static QCoro::Task<> waitThenMark(qint64 ms, bool* flag) {
    co_await kit::delay(ms);
    *flag = true;
}

// Marks whether the owner was still there when the wait ended, and that the coroutine finished.
static QCoro::Task<> waitOnOwner(qint64 ms, QObject* owner, bool* ownerAlive, bool* finished) {
    QPointer<QObject> self(owner);
    co_await kit::delay(ms, owner);
    *ownerAlive = !self.isNull();
    *finished = true;
}

class TimeTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { kit::Time::setManual(false); }

    void manualTimersFireInDeadlineOrder() {
        kit::Time::setManual(true);
        QStringList fired;
        QObject owner;
        kit::singleShot(3000, &owner, [&] { fired << "3s"; });
        kit::singleShot(300, &owner, [&] { fired << "300ms"; });
        kit::Timer poll;
        poll.setInterval(1000);
        QObject::connect(&poll, &kit::Timer::timeout, [&] { fired << "poll"; });
        poll.start();
        const qint64 t0 = kit::Time::monotonicMs();
        kit::Time::advance(2999);
        QCOMPARE(fired, (QStringList{"300ms", "poll", "poll"}));
        kit::Time::advance(1);
        // Equal deadlines fire in the order the timers were started.
        QCOMPARE(fired, (QStringList{"300ms", "poll", "poll", "3s", "poll"}));
        QCOMPARE(kit::Time::monotonicMs() - t0, 3000);
    }

    void oneShotDroppedWithItsOwner() {
        kit::Time::setManual(true);
        bool fired = false;
        auto* owner = new QObject;
        kit::singleShot(10, owner, [&] { fired = true; });
        delete owner;
        kit::Time::advance(20);
        QVERIFY(!fired);
    }

    void delayResumesAfterAdvance() {
        kit::Time::setManual(true);
        bool resumed = false;
        auto task = waitThenMark(1800000, &resumed);
        kit::Time::advance(1799999);
        QVERIFY(!resumed);
        kit::Time::advance(1);
        QVERIFY(resumed);
    }

    // A wait bound to an owner ends with the owner: the coroutine runs to its end at once (no
    // frame is left on a timer) and sees the owner gone; with the owner alive it waits its time.
    void delayEndsWithItsOwner() {
        kit::Time::setManual(true);
        bool alive = true, finished = false;
        auto* owner = new QObject;
        auto task = waitOnOwner(5000, owner, &alive, &finished);
        kit::Time::advance(100);
        QVERIFY(!finished);
        delete owner;
        QVERIFY(finished);
        QVERIFY(!alive);
        QVERIFY(task.isReady());

        QObject kept;
        bool keptAlive = false, keptFinished = false;
        auto second = waitOnOwner(5000, &kept, &keptAlive, &keptFinished);
        kit::Time::advance(4999);
        QCoreApplication::processEvents();
        QVERIFY(!keptFinished);
        kit::Time::advance(1);
        QCoreApplication::processEvents();
        QVERIFY(keptFinished && keptAlive);
    }

    void realTimeWallClockIsTheSystems() {
        // An hour of manual time must not stay on the clock once real time is back: the
        // signature's `time` and the top bar's clock read the system's.
        kit::Time::setManual(true);
        const QDateTime start = kit::Time::now();
        kit::Time::advance(3600 * 1000);
        QCOMPARE(start.msecsTo(kit::Time::now()), qint64(3600 * 1000));
        kit::Time::setManual(false);
        QVERIFY(std::abs(QDateTime::currentDateTime().secsTo(kit::Time::now())) < 60);

        kit::Time::setScale(0.5);
        kit::Time::setScale(1.0);
        QVERIFY(std::abs(QDateTime::currentDateTime().secsTo(kit::Time::now())) < 60);
    }

    void manualClockStartsFromTheSystemsWallTime() {
        kit::Time::setManual(true);
        const QDateTime start = kit::Time::now();
        QVERIFY(std::abs(QDateTime::currentDateTime().secsTo(start)) < 60);
        kit::Time::advance(250);
        QCOMPARE(start.msecsTo(kit::Time::now()), qint64(250));
    }

    void scaledClockRunsFaster() {
        kit::Time::setScale(0.001);
        const QDateTime before = kit::Time::now();
        bool fired = false;
        QObject owner;
        kit::singleShot(5000, &owner, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
        QVERIFY(before.msecsTo(kit::Time::now()) >= 4000);
        kit::Time::setScale(1.0);
    }
};

QTEST_MAIN(TimeTest)
#include "test_time.moc"
