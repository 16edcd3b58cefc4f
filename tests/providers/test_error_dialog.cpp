// The error notice: its text cut at 14 lines, its size from the design, a tap outside closing it,
// and its own close 3 s after it opened.

#include "kit/navigator.h"
#include "kit/time.h"
#include "tools/dialogs/error_dialog.h"
#include "ui/screen_scale.h"

#include <QLabel>
#include <QTest>

using kit::Navigator;

// The navigator and the clock are shared by all tests here, so cleanup() has to bring the stack
// back to the root page before the next one starts.
class ErrorDialogTest : public QObject {
    Q_OBJECT
    QWidget host;

    // Lists the stack from the bottom up, with a dialog shown as "dialog" whatever its route name,
    // for example "/", "/page", "dialog".
    static QStringList names() {
        QStringList out;
        for (kit::Route* r : Navigator::instance().stack())
            out << (r->isDialog() ? "dialog" : r->name());
        return out;
    }
    // Clicks two pixels in from the host's top left corner, away from the panel. It first checks
    // that a dialog is on top, so the click cannot land on a page.
    static void tapOutside() {
        kit::Route* top = Navigator::instance().current();
        QVERIFY(top && top->isDialog());
        QTest::mouseClick(top->host(), Qt::LeftButton, {}, QPoint(2, 2));
    }

  private slots:
    void initTestCase() {
        // The pixel sizes expected below are written for this window size.
        ui::Screen::setWindowSize({1920, 1080});
        host.resize(1920, 1080);
        host.show();
        Navigator& nav = Navigator::instance();
        nav.setHost(&host);
        nav.setRoutes({{"/", [] { return new QLabel("home"); }, {}},
                       {"/page", [] { return new QLabel("page"); }, {}}});
        nav.start("/");
        kit::Time::setManual(true);
    }
    void cleanup() {
        // Runs before the stack is unwound, so a close timer left by one test cannot fire during
        // the next and take away its page.
        kit::Time::advance(10'000);  // let every pending back fire
        while (Navigator::instance().stack().size() > 1) Navigator::instance().back();
    }

    void cutsTheTextAtFourteenLines() {
        QStringList twenty;
        for (int i = 1; i <= 20; ++i) twenty << QString("line %1").arg(i);
        const QFont font = ErrorNoticeView::textFont();
        const QStringList lines = ErrorNoticeView::visibleLines(twenty.join('\n'), font, 800);
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.first(), QString("line 1"));
        QVERIFY(lines.last().startsWith("line 1"));
        QVERIFY(lines.last().endsWith(QChar(0x2026)));

        const QStringList few = ErrorNoticeView::visibleLines("line 1\nline 2", font, 800);
        QCOMPARE(few, QStringList({"line 1", "line 2"}));
        // One long paragraph wraps within the width and is cut the same way.
        const QStringList wrapped =
            ErrorNoticeView::visibleLines(QString("word ").repeated(400), font, 800);
        QCOMPARE(wrapped.size(), 14);
        QVERIFY(wrapped.last().endsWith(QChar(0x2026)));
        // Includes the last line, so the ellipsis has to fit the width as well.
        for (const QString& line : wrapped)
            QVERIFY(QFontMetricsF(font).horizontalAdvance(line) <= 800);
    }

    void sizeFollowsTheDesign() {
        ErrorNoticeView view("x");
        QCOMPARE(view.sizeHint().width(), 8 + 800 + 8);
        QVERIFY(view.sizeHint().height() > 8 + 800 + 8 + 16);
    }

    void closesItselfAfterThreeSeconds() {
        Navigator::instance().push("/page");
        ShowErrorDialog("failed");
        QCOMPARE(names(), QStringList({"/", "/page", "dialog"}));
        // Checks both sides of the limit: still open at 2,999 ms, closed at 3,000 ms.
        kit::Time::advance(2'999);
        QCOMPARE(names().size(), 3);
        kit::Time::advance(1);
        QCOMPARE(names(), QStringList({"/", "/page"}));
    }

    void aTapFirstLeavesThePageBeneathOpen() {
        Navigator::instance().push("/page");
        ShowErrorDialog("failed");
        kit::Time::advance(1'000);
        tapOutside();
        QCOMPARE(names(), QStringList({"/", "/page"}));
        // Reaches 3 s after opening, when the notice's own close is due. Were that still to go
        // back, it would remove "/page".
        kit::Time::advance(2'000);
        QCOMPARE(names(), QStringList({"/", "/page"}));
    }

    void backOnTheRootDoesNothing() {
        ShowErrorDialog("failed");
        tapOutside();
        QCOMPARE(names(), QStringList({"/"}));
        // The same moment with only the root left: the stack must stay as it is.
        kit::Time::advance(3'000);
        QCOMPARE(names(), QStringList({"/"}));
    }

    void tapOnThePanelKeepsIt() {
        ShowErrorDialog("failed");
        kit::Route* top = Navigator::instance().current();
        // Clicks the middle of the panel, inside the content's area of the host, which must not
        // count as a tap outside.
        QTest::mouseClick(top->host(), Qt::LeftButton, {}, top->content()->geometry().center());
        QCOMPARE(names(), QStringList({"/", "dialog"}));
    }
};

QTEST_MAIN(ErrorDialogTest)
#include "test_error_dialog.moc"
