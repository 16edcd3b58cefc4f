// Two backs on the home page within its 2 s window end the program, with exit code 0.

#include "journey.h"

#include <QTest>

class ExitJourney : public QObject {
    Q_OBJECT

  private slots:
    void twoBacksOnHomeExit() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const std::vector<Step> steps{
            {"home", {}, {Await::route("/")}, "exit-home"},
            // Both presses reach the program together, well inside its window.
            {"back twice", {"Escape", "Escape"}},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
        QVERIFY2(j.host().waitForExit(Journey::kDeadlineMs),
                 qPrintable(j.host().log().join(u'\n')));
        QCOMPARE(j.host().process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(j.host().process().exitCode(), 0);
    }
};

QTEST_MAIN(ExitJourney)
#include "test_journey_exit.moc"
