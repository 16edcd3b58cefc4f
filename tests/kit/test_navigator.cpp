/*
 * Drives a real kit::Navigator over a host widget and checks how names resolve, which pushes are
 * refused, and what observers, signals, guards and awaiting callers see. Each test gets a new host
 * and navigator already started at "/", so its stack begins with one route. The pages remember the
 * table entry they were built for, which lets a test tell the page shown from the name asked for.
 */
#include "kit/navigator.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using kit::Navigator;
using kit::Route;

namespace {
class Page : public QLabel {
  public:
    // The base is built first and copies the parameter, so moving from it afterwards is fine.
    explicit Page(QString kind) : QLabel(kind), kind(std::move(kind)) {}
    QString kind;
};

// Keeps only the route each call is about, in call order, so one list comparison checks both the
// kind of event and its sequence.
struct Recorder : kit::NavigatorObserver {
    QStringList events;
    void didPush(Route* r, Route*) override { events << "push " + r->name(); }
    void didPop(Route* r, Route*) override { events << "pop " + r->name(); }
    void didRemove(Route* r, Route*) override { events << "remove " + r->name(); }
};

std::vector<kit::RouteDef> table() {
    std::vector<kit::RouteDef> t;
    for (QString name : {"/", "/video-detail", "/vlc-player", "/all-category", "/star-show"}) {
        // The builder holds its own copy of name, because it runs at a later push, when the loop
        // variable is gone.
        t.push_back({name, [name] { return new Page(name); }, {}});
    }
    return t;
}
// Runs up to the wait as soon as it is called, so the route is already pushed when the caller gets
// the task back.
QCoro::Task<> pushThenMark(Navigator* nav, bool* done) {
    co_await nav->pushAndWait("/video-detail");
    *done = true;
}
QString kindOf(Route* r) {
    // The cast is unchecked: it holds only for routes built from table(), not for a dialog, whose
    // content is a plain widget.
    return static_cast<Page*>(r->content())->kind;
}
}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    Navigator* nav = nullptr;
    Recorder rec;

  private slots:
    void init() {
        host = new QWidget;
        host->resize(800, 450);
        nav = new Navigator;
        nav->setHost(host);
        nav->setRoutes(table());
        rec.events.clear();
        // Added before start(), so "push /" is the first event of every test that does not clear
        // the list.
        nav->addObserver(&rec);
        nav->start("/");
    }
    void cleanup() {
        delete nav;
        delete host;
        // Delivers pending deleteLater() calls now, so no widget of one test lives on into the
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void resolution_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::newRow("relative name") << "all-category"
                                       << "/all-category";
        QTest::newRow("nested path") << "/all-category/extra"
                                     << "/all-category";
        QTest::newRow("query ignored") << "/video-detail?id=1"
                                       << "/video-detail";
        QTest::newRow("unknown falls to root") << "/nothing"
                                               << "/";
    }
    void resolution() {
        QFETCH(QString, name);
        QFETCH(QString, page);
        Route* r = nav->push(name);
        QVERIFY(r);
        QCOMPARE(kindOf(r), page);
        // The route keeps the name as it was pushed, not the table entry it resolved to:
        // "/all-category/extra" shows the "/all-category" page under its own name.
        QCOMPARE(r->name(), name);
    }

    void bareNameRule() {
        QVERIFY(nav->push("all-category"));
        // Pushing the bare name that is already on top gives null and adds no route.
        QVERIFY(!nav->push("all-category"));
        QVERIFY(nav->push("/vlc-player"));
        QVERIFY(!nav->push("/vlc-player"));
        // A name with parameters never equals the bare name.
        Route* a = nav->push("/video-detail", {{"id", "5"}, {"tag", "5"}});
        QCOMPARE(a->name(), QString("/video-detail?id=5&tag=5"));
        QVERIFY(nav->push("/video-detail", {{"id", "6"}, {"tag", "6"}}));
        // The root, the two accepted bare names and the two detail pages make five; the refused
        // pushes left nothing behind.
        QCOMPARE(nav->stack().size(), 5);
        // The navigator answers for the current route, while a covered route keeps its own
        // parameters.
        QCOMPARE(nav->parameter("id"), QString("6"));
        QCOMPARE(a->parameter("id"), QString("5"));
    }

    void coverAndPopSignals() {
        QSignalSpy covered(nav, &Navigator::routeCovered);
        QSignalSpy uncovered(nav, &Navigator::routeUncovered);
        Route* home = nav->current();
        Route* detail = nav->push("/video-detail");
        QCOMPARE(covered.count(), 1);
        QCOMPARE(covered.at(0).at(0).value<Route*>(), home);
        QVERIFY(home->host()->isVisible() ==
                detail->host()->isVisible());  // covering is not hiding
        nav->back();
        QCOMPARE(uncovered.count(), 1);
        QCOMPARE(nav->current(), home);
        QCOMPARE(rec.events, (QStringList{"push /", "push /video-detail", "pop /video-detail"}));
    }

    void backOnRootDoesNothingButBackRequestCloses() {
        QSignalSpy close(nav, &Navigator::closeRequested);
        nav->back();
        QCOMPARE(nav->stack().size(), 1);
        QCOMPARE(close.count(), 0);
        // requestBack() is a coroutine because a guard may have to be awaited; waitFor() blocks
        // the test until it is done. On the root it asks to close, where back() stays silent.
        QCoro::waitFor(nav->requestBack());
        QCOMPARE(close.count(), 1);
    }

    void backGuard() {
        Route* detail = nav->push("/video-detail");
        bool allow = false;
        // The guard reads allow each time it runs, so the same guard refuses the first request and
        // lets the second through.
        detail->setBackGuard([&]() -> QCoro::Task<bool> { co_return allow; });
        QCoro::waitFor(nav->requestBack());
        QCOMPARE(nav->current(), detail);
        allow = true;
        QCoro::waitFor(nav->requestBack());
        QCOMPARE(nav->stack().size(), 1);
    }

    void clearAndPushReportsEveryOldRouteRemoved() {
        nav->push("/video-detail", {{"id", "1"}});
        nav->push("/star-show", {{"id", "2"}});
        rec.events.clear();
        nav->clearAndPush("/");
        // The new root is pushed before the old routes go, and these leave from the top down,
        // reported as removed rather than popped. The last "remove /" is the old root.
        QCOMPARE(rec.events, (QStringList{"push /", "remove /star-show?id=2",
                                          "remove /video-detail?id=1", "remove /"}));
        QCOMPARE(nav->stack().size(), 1);
    }

    void awaitedPushCompletesOnRemove() {
        bool done = false;
        auto task = pushThenMark(nav, &done);
        Route* detail = nav->current();
        nav->push("/vlc-player");
        QVERIFY(!done);
        // The awaited route goes from beneath the player, without ever being popped; the waiting
        // caller must still resume.
        nav->removeRoute(detail);
        QTRY_VERIFY(done);
        QCOMPARE(nav->stack().size(), 2);
    }

    void dialogTapOutside() {
        host->show();
        for (bool dismissible : {true, false}) {
            auto* panel = new QWidget;
            panel->resize(100, 100);
            kit::DialogOptions options;
            options.dismissible = dismissible;
            Route* dialog = nav->showDialog(panel, options);
            QVERIFY(dialog->isDialog());
            // This point lies outside the panel, whereas (50, 50) below is in the panel's own
            // coordinates, its middle.
            QTest::mouseClick(dialog->host(), Qt::LeftButton, {}, QPoint(5, 5));
            // One comparison covers both rounds. The dialog pointer is only compared here, since a
            // dismissed route may already be deleted.
            QCOMPARE(nav->current() == dialog, !dismissible);
            // A tap inside never closes it.
            if (!dismissible) {
                QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 50));
                QCOMPARE(nav->current(), dialog);
                // The option governs only the tap outside: back() still closes the dialog, which
                // returns the stack to one route.
                nav->back();
            }
        }
        QCOMPARE(nav->stack().size(), 1);
    }
};

QTEST_MAIN(NavigatorTest)
#include "test_navigator.moc"
