#include "journey.h"

#include <QTest>

class J : public QObject {
    Q_OBJECT

  private slots:
    void run() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const std::vector<Step> steps{
            {"home", {}, {Await::route("/")}, "account-home"},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
    }
};

QTEST_MAIN(J)
#include "test_journey_account.moc"
