// The help pages: the topic list (empty, unparsable replies, Enter on a topic), topic texts as
// plain text, and the topic page's keys: Android's up and down codes and the desktop's arrows.

#include "user_fixture.h"

#include "screens/user/user_help_screen.h"

#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QLabel>

namespace {
const char* kHelp = "/app_tv_v1/Help/App_help";
}

// The tests share one app and its local service. A test sets the reply for the help path, opens a
// page and reads the page's state. The list and the topic page can be opened separately, as
// openTopic passes the text itself.
class HelpTest : public QObject {
    Q_OBJECT
    user_fixture::App app;

    // Waits until the request was made and its topics are in the state, for at most three seconds.
    // The result is dropped because callers check the rows themselves. It suits replies with at
    // least one topic; an empty list would use up the whole wait.
    UserHelpScreen* openList() {
        auto* page = app.open<UserHelpScreen>("/user-help");
        [[maybe_unused]] bool loaded = QTest::qWaitFor(
            [&] { return !app.svc->requests(kHelp).empty() && !page->state()->helpItems.empty(); },
            3000);
        app.frame();
        return page;
    }
    UserHelpDetailScreen* openTopic(const QString& content) {
        return app.open<UserHelpDetailScreen>(
            "/user-help-detail",
            QVariantMap{{"content", content}, {"title", QStringLiteral("ماۋزۇ")}});
    }
    // Hands a raw Android event directly to the focus manager, since app.key only sends desktop
    // keys. Finishing the animations matters: the offset is read right afterwards and has to be at
    // its final value.
    void androidKey(int code) {
        ui::RawKeyEvent e;
        e.kind = ui::KeyDataKind::Android;
        e.keyCode = code;
        ui::FocusManager::instance().offerRawKey(e);
        app.animations.finish();
        app.settle();
    }
    void desktopKey(Qt::Key k) {
        app.key(k);
        app.animations.finish();
        app.settle();
    }

  private slots:
    void initTestCase() {
        app.start({user_fixture::blank("/"), user_fixture::page<UserHelpScreen>("/user-help"),
                   user_fixture::page<UserHelpDetailScreen>("/user-help-detail")});
    }
    void cleanupTestCase() { app.stop(); }
    // Replies set by one test must not reach the next. The request log is emptied too, because
    // openList would otherwise take an earlier test's request for its own.
    void init() {
        app.svc->clearOverrides();
        app.svc->clearRequests();
    }

    void anEmptyListShowsNoRows() {
        app.svc->setReply(kHelp, R"({"code":1,"msg":"","data":[]})");
        auto* page = app.open<UserHelpScreen>("/user-help");
        // Waits for the request, as there will be no row to wait for.
        QTRY_COMPARE(app.svc->requests(kHelp).size(), size_t(1));
        app.frame();
        QCOMPARE(page->list()->itemCount(), 0);
    }

    void anUnparsableBodyKeepsTheRows() {
        auto* page = openList();
        const size_t rows = page->state()->helpItems.size();
        QVERIFY(rows > 0);
        QCOMPARE(page->list()->itemCount(), int(rows));
        // Valid JSON whose data is an object instead of a list, text that is not JSON, and a reply
        // without data: after each of them the rows loaded earlier must still be there.
        for (const char* body : {R"({"code":1,"msg":"","data":{}})", "not json", R"({"code":1})"}) {
            app.svc->setReply(kHelp, body);
            user_fixture::run(page->state()->getHelp());
            QCOMPARE(page->state()->helpItems.size(), rows);
        }
    }

    void enterOpensTheTopicWithItsTextAsPlainText() {
        const QString markup = QStringLiteral("<b>قېلىن</b> <img src=/etc/passwd>");
        // Placed into the JSON reply as it is, which works because it has no double quote or
        // backslash. The same string is then expected back unchanged from the label.
        app.svc->setReply(kHelp,
                          R"({"code":1,"msg":"","data":[{"id":1,"title":"<i>t</i>","content":")" +
                              markup.toStdString() + R"("}]})");
        auto* page = openList();
        QCOMPARE(page->state()->helpItems.size(), size_t(1));
        page->state()->rowNode(0)->requestFocus();
        app.settle();
        QVERIFY(page->state()->itemFocus[0]);
        app.key(Qt::Key_Return);
        app.frame();
        QCOMPARE(app.nav().current()->bareName(), QString("/user-help-detail"));
        auto* topic = qobject_cast<UserHelpDetailScreen*>(app.nav().current()->content());
        QVERIFY(topic);
        QCOMPARE(topic->state()->topicTitle, QString("<i>t</i>"));
        QCOMPARE(topic->content()->text(), markup);
        QCOMPARE(topic->content()->textFormat(), Qt::PlainText);
    }

    void keysScrollByASTepBetweenTheEnds() {
        QStringList lines;
        // Two hundred lines make the text taller than the view by more than three steps, which the
        // check on max below confirms.
        for (int i = 0; i < 200; ++i) lines << QStringLiteral("قۇر %1").arg(i);
        auto* topic = openTopic(lines.join('\n'));
        QVERIFY(topic);
        app.frame();
        ui::ScrollView* view = topic->list();
        const double step = ui::w(400);
        const double max = view->maxOffset();
        QVERIFY(max > 3 * step);
        // Android's codes and the desktop's arrows alike.
        for (bool android : {true, false}) {
            view->jumpTo(0);
            // Follows the offset by the same rule as the page: one step per press, clamped at the
            // ends. If max were 3.5 steps, the presses down would give 1, 2, 3 and 3.5, and those
            // up 2.5, 1.5, 0.5 and 0.
            double expected = 0;
            while (expected < max) {
                android ? androidKey(20) : desktopKey(Qt::Key_Down);
                expected = std::min(max, expected + step);
                QCOMPARE(view->offset(), expected);
            }
            // One press more at the end must change nothing; the same is checked at the top.
            android ? androidKey(20) : desktopKey(Qt::Key_Down);
            QCOMPARE(view->offset(), max);
            while (expected > 0) {
                android ? androidKey(19) : desktopKey(Qt::Key_Up);
                expected = std::max(0.0, expected - step);
                QCOMPARE(view->offset(), expected);
            }
            android ? androidKey(19) : desktopKey(Qt::Key_Up);
            QCOMPARE(view->offset(), 0.0);
        }
        // Other codes do nothing.
        androidKey(21);
        QCOMPARE(view->offset(), 0.0);
    }

    // The text fits the view, so neither kind of key may move it.
    void aShortTopicHasNothingToScroll() {
        auto* topic = openTopic(QStringLiteral("قىسقا"));
        app.frame();
        androidKey(20);
        desktopKey(Qt::Key_Down);
        QCOMPARE(topic->list()->offset(), 0.0);
    }
};

QTEST_MAIN(HelpTest)
#include "test_help.moc"
