// The user centre and back; then two backs on the home page within its 2 s window end the
// program, with exit code 0.

#include "journey.h"

#include "views/view_style.h"

#include <QTest>

class ExitJourney : public QObject {
    Q_OBJECT

  private slots:
    void twoBacksOnHomeExit() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const std::vector<Step> steps{
            {"home",
             {},
             {Await::route("/"), Await::reply("/app_tv_v1/home/Home"),
              Await::request("/images/banner/1001.jpg")},
             "exit-home"},
            // The top bar's user button sits above the first tab. Logged out, the page's login
            // button takes the focus; this page's focus look is purple.
            {"the user centre",
             {"Up", "Return"},
             {Await::route("/user-center"), Await::reply("/app_tv_v1/user/info")},
             "user-centre",
             true,
             QRect(900, 470, 280, 90),
             views::kPurple},
            {"home again", {"Escape"}, {Await::popped("/user-center")}, "exit-home-again"},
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
