// A detail request the service fails with 500: the error notice shows over the page, leaves by
// itself after its 3 s, and Back still leads home.

#include "journey.h"

#include <QTest>

class FailureJourney : public QObject {
    Q_OBJECT

  private slots:
    void detailFailsWith500() {
        Journey j;
        j.service().setFailStatus("/app_tv_v1/Video/video_read_detail", 500);
        QVERIFY2(j.start(), qPrintable(j.failure()));
        const QString detail = QStringLiteral("/app_tv_v1/Video/video_read_detail");
        const std::vector<Step> steps{
            {"start",
             {},
             {Await::route("/"), Await::reply("/app_tv_v1/home/Home"),
              Await::request("/images/banner/1001.jpg")},
             "failure-home"},
            {"the first banner",
             {"Down", "Return"},
             {Await::route("/video-detail?id=1001"), Await::request(detail, {{"id", "1001"}}),
              Await::route("ShowErrorDialog")},
             "detail-error",
             false},
            // The program's own time: awaited, not slept.
            {"the notice goes by itself", {}, {Await::popped("ShowErrorDialog")}},
            {"back home", {"Escape"}, {Await::popped("/video-detail?id=1001")}, "failure-back"},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
        QVERIFY(j.host().process().state() == QProcess::Running);
    }
};

QTEST_MAIN(FailureJourney)
#include "test_journey_failure.moc"
