#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Counts the objects alive in coroutine frames: a frame left suspended, or destroyed without its
// locals, shows as a count that does not return to zero.
struct Probe {
    static inline int alive = 0;
    Probe() { ++alive; }
    Probe(const Probe&) { ++alive; }
    ~Probe() { --alive; }
};

class Page : public kit::Controller {
  public:
    int applied = 0;
    QList<int> appliedValues;
    kit::Latest requests;
};

// Coroutines take their state as arguments: a capturing lambda dies before the task resumes.
QCoro::Task<int> answerLater(qint64 ms, int value) {
    Probe inCall;
    co_await kit::delay(ms);
    co_return value;
}

QCoro::Task<int> failLater(qint64 ms) {
    Probe inCall;
    co_await kit::delay(ms);
    throw std::runtime_error("request failed");
}

QCoro::Task<> load(Page* page, qint64 ms, int value, int* resumed) {
    Probe inCaller;
    const auto answer = co_await kit::guarded(page, answerLater(ms, value));
    ++*resumed;
    if (!answer) co_return;
    page->applied += *answer;
}

QCoro::Task<> loadNewest(Page* page, qint64 ms, int value) {
    Probe inCaller;
    const kit::Latest::Ticket ticket = page->requests.next();
    const auto answer = co_await kit::guarded(page, page->requests, ticket, answerLater(ms, value));
    if (!answer) co_return;
    page->appliedValues.append(*answer);
}

// Pages of one choice share its ticket; a new choice drops them all.
QCoro::Task<> loadPage(Page* page, qint64 ms, int value) {
    const kit::Latest::Ticket ticket = page->requests.current();
    const auto answer = co_await kit::guarded(page, page->requests, ticket, answerLater(ms, value));
    if (!answer) co_return;
    page->appliedValues.append(*answer);
}

QCoro::Task<> waitOnly(Page* page, qint64 ms, bool* touched) {
    Probe inCaller;
    if (!co_await kit::guarded(page, kit::delay(ms))) co_return;
    *touched = true;
}

QCoro::Task<> loadFailing(Page* page, qint64 ms, int* caught, int* resumed) {
    Probe inCaller;
    std::optional<int> answer;
    try {
        answer = co_await kit::guarded(page, failLater(ms));
    } catch (const std::exception&) {
        // Runs only while the page lives.
        ++*caught;
        page->applied = -1;
        co_return;
    }
    ++*resumed;
    if (answer) page->applied = *answer;
}

}  // namespace

class GuardTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        kit::Time::setManual(true);
        Probe::alive = 0;
    }
    void cleanup() {
        kit::Registry::instance().reset();
        kit::Time::setManual(false);
        QCOMPARE(Probe::alive, 0);
    }

    void aLivingOwnerGetsTheResult() {
        auto page = std::make_unique<Page>();
        int resumed = 0;
        kit::spawn(load(page.get(), 100, 7, &resumed), "load");
        QCOMPARE(Probe::alive, 2);
        kit::Time::advance(100);
        QCOMPARE(resumed, 1);
        QCOMPARE(page->applied, 7);
        QCOMPARE(Probe::alive, 0);
    }

    // The caller sees an empty result and touches nothing of its page; both frames end.
    void anOwnerDestroyedOrClosedWhileWaitingIsNotTouched_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("destroyed") << true;
        QTest::newRow("closed") << false;
    }
    void anOwnerDestroyedOrClosedWhileWaitingIsNotTouched() {
        QFETCH(bool, destroy);
        auto& registry = kit::Registry::instance();
        std::shared_ptr<Page> page = registry.put(std::make_shared<Page>());
        int resumed = 0;
        bool touched = false;
        kit::spawn(load(page.get(), 100, 7, &resumed), "load");
        kit::spawn(waitOnly(page.get(), 100, &touched), "wait");
        QCOMPARE(Probe::alive, 3);

        registry.remove<Page>();  // closes it; a newer page may still hold it
        QVERIFY(page->isClosed());
        if (destroy) page.reset();
        kit::Time::advance(100);

        QCOMPARE(resumed, 1);
        QVERIFY(!touched);
        if (!destroy) QCOMPARE(page->applied, 0);
        QCOMPARE(Probe::alive, 0);
    }

    void onlyTheNewestRequestIsApplied() {
        auto page = std::make_unique<Page>();
        // The older request answers last, the newest first: order of answers decides nothing.
        kit::spawn(loadNewest(page.get(), 300, 1), "first");
        kit::spawn(loadNewest(page.get(), 200, 2), "second");
        kit::spawn(loadNewest(page.get(), 100, 3), "third");
        kit::Time::advance(300);
        QCOMPARE(page->appliedValues, QList<int>{3});

        // A reset drops the request in flight without starting another.
        kit::spawn(loadNewest(page.get(), 100, 4), "fourth");
        page->requests.invalidate();
        kit::Time::advance(100);
        QCOMPARE(page->appliedValues, QList<int>{3});
        QCOMPARE(Probe::alive, 0);
    }

    void requestsOfOneTicketCountTogether() {
        auto page = std::make_unique<Page>();
        page->requests.invalidate();  // a choice
        kit::spawn(loadPage(page.get(), 100, 1), "page 1");
        kit::spawn(loadPage(page.get(), 200, 2), "page 2");
        kit::Time::advance(100);
        page->requests.invalidate();  // the next choice, before page 2 answers
        kit::spawn(loadPage(page.get(), 100, 3), "page 1 again");
        kit::Time::advance(100);
        QCOMPARE(page->appliedValues, (QList<int>{1, 3}));
    }

    void aNewestRequestOfADestroyedOwnerIsDropped() {
        auto page = std::make_unique<Page>();
        kit::spawn(loadNewest(page.get(), 100, 1), "load");
        page.reset();
        kit::Time::advance(100);
        QCOMPARE(Probe::alive, 0);
    }

    // A failure reaches the caller while its page lives, and is dropped once the page is gone.
    void aFailureReachesOnlyALivingOwner() {
        int caught = 0;
        int resumed = 0;
        auto page = std::make_unique<Page>();
        kit::spawn(loadFailing(page.get(), 100, &caught, &resumed), "load");
        kit::Time::advance(100);
        QCOMPARE(caught, 1);
        QCOMPARE(resumed, 0);
        QCOMPARE(page->applied, -1);

        int failures = 0;
        kit::spawn(loadFailing(page.get(), 100, &caught, &resumed), "load", [&] { ++failures; });
        page.reset();
        kit::Time::advance(100);
        QCOMPARE(caught, 1);
        QCOMPARE(resumed, 1);
        QCOMPARE(failures, 0);
        QCOMPARE(Probe::alive, 0);
    }

    void aCallThatIsAlreadyDoneNeedsNoWait() {
        auto page = std::make_unique<Page>();
        int resumed = 0;
        kit::spawn(load(page.get(), 0, 5, &resumed), "load");
        kit::Time::advance(0);
        QCOMPARE(resumed, 1);
        QCOMPARE(page->applied, 5);
    }
};

QTEST_GUILESS_MAIN(GuardTest)
#include "test_guard.moc"
