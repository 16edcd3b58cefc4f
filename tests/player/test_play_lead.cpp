// How far ahead of its play a medium is served: the play counted across libVLC's clock starting
// again (discontinuities, Periods), never faster than real time, afresh at a seek; and a reply
// past the bound held until the play has used bytes, or until the medium goes.

#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/play_lead.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using media::PlayLead;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// libVLC's reports of a play: every 250 ms of real time, its clock moved by step (0 when it
// stands), starting again from 0 after each run of runLength; bytes served before each report.
struct Play {
    PlayLead& lead;
    PlayLead::Clock::time_point at{};
    std::chrono::milliseconds time{0};
    uint64_t most = 0;  // the most ahead of the play seen

    void run(std::chrono::milliseconds real, uint64_t bytesPerReport,
             std::chrono::milliseconds step, std::chrono::milliseconds runLength) {
        for (auto spent = 0ms; spent < real; spent += 250ms) {
            lead.serve(bytesPerReport);
            most = std::max(most, lead.ahead());
            at += 250ms;
            time += step;
            if (time > runLength) time = 0ms;
            lead.playedTo(time, at);
        }
    }
};

}  // namespace

class PlayLeadTest : public QObject {
    Q_OBJECT
  private slots:
    // A film whose clock starts again at each part (6 parts of 30 s at 40 Mbit/s, an advert and
    // the film, Periods) is counted as played throughout: what is ahead stays what a couple of
    // seconds of it weigh, as for the film in one piece.
    void playIsCountedAcrossRestartsOfTheClock_data() {
        QTest::addColumn<int>("runMs");
        QTest::newRow("one piece") << 1000000;
        QTest::newRow("parts of 30 s") << 30000;
        QTest::newRow("an advert of 5 s, then parts") << 5000;
        QTest::newRow("parts of a second") << 1000;
    }
    void playIsCountedAcrossRestartsOfTheClock() {
        QFETCH(int, runMs);
        PlayLead lead;
        Play play{lead};
        // 5 MB a second of play, 180 s.
        play.run(180s, 5 * kMiB / 4, 250ms, std::chrono::milliseconds(runMs));
        QVERIFY2(play.most <= 16 * kMiB, qPrintable(QString::number(play.most / kMiB)));
        QVERIFY(play.most < PlayLead::kAheadBytes);
    }

    // What no real time backs is no play: a clock that jumps forward, or one that stands while
    // the bytes come, leaves the bytes ahead.
    void aClockThatDoesNotMoveInRealTimeIsNoPlay_data() {
        QTest::addColumn<int>("stepMs");
        QTest::newRow("a clock that stands") << 0;
        QTest::newRow("a clock that jumps a minute a report") << 60000;
    }
    void aClockThatDoesNotMoveInRealTimeIsNoPlay() {
        QFETCH(int, stepMs);
        PlayLead lead;
        Play play{lead};
        play.run(1s, 0, 250ms, 1000000ms);  // the play began
        const uint64_t before = lead.ahead();
        play.run(60s, kMiB, std::chrono::milliseconds(stepMs), 1000000000ms);
        if (stepMs == 0)
            QCOMPARE(lead.ahead(), before + 240 * kMiB);
        else  // counted at the real time's pace: two seconds' bytes ahead, as for a play
            QVERIFY2(lead.ahead() >= 7 * kMiB && lead.ahead() <= 10 * kMiB,
                     qPrintable(QString::number(lead.ahead() / kMiB)));
    }

    // A seek or a replay spends what was served; the clock's next report starts a new run, not a
    // step from the old position.
    void aRestartSpendsWhatWasServed() {
        PlayLead lead;
        Play play{lead};
        play.run(2s, 8 * kMiB, 0ms, 1000000ms);
        QCOMPARE(lead.ahead(), 64 * kMiB);
        lead.restart();
        QCOMPARE(lead.ahead(), uint64_t(0));
        lead.serve(kMiB);
        lead.playedTo(3600s, play.at += 250ms);
        QCOMPARE(lead.ahead(), kMiB);
    }

    // Past the bound a reply waits until the play has used bytes, and gives up when the medium
    // stops or goes; within it, it goes at once.
    void aReplyPastTheBoundIsHeld_data() {
        QTest::addColumn<int>("release");
        QTest::newRow("the play moves on") << 0;
        QTest::newRow("a seek") << 1;
        QTest::newRow("the medium stops") << 2;
        QTest::newRow("the medium goes") << 3;
    }
    void aReplyPastTheBoundIsHeld() {
        QFETCH(int, release);
        PlayLead lead;
        media::MediumSession session;
        QVERIFY(lead.hold(session));
        lead.serve(PlayLead::kAheadBytes + 1);
        std::atomic<int> held{-1};
        std::thread reply([&] { held = lead.hold(session) ? 1 : 0; });
        Play play{lead};
        switch (release) {
            case 0:
                play.run(3s, 0, 250ms, 1000000ms);
                break;
            case 1:
                lead.restart();
                break;
            case 2:
                session.stop();
                break;
            case 3:
                lead.close();
                break;
        }
        reply.join();
        QCOMPARE(held.load(), release < 2 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(PlayLeadTest)
#include "test_play_lead.moc"
