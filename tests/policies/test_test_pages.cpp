// The four test pages on their routes, driven by real key events through the window.

#include "../ui/focus_fixture.h"
#include "animation_driver.h"

#include "screens/focus_test_page/focus_test_page.h"
#include "screens/mytest/my_test_focus.h"
#include "screens/mytest/my_test_focus_controller.h"
#include "screens/mytest/slide_transition_page.h"
#include "screens/mytest/test2_page.h"
#include "screens/tabbars_screen/common_home_screen_controller.h"

#include "kit/registry.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <unistd.h>
#include <QTemporaryFile>
#include <QVariantAnimation>
#include <cstdio>

using fixture::App;
using fixture::primaryLabel;
using fixture::route;

namespace {

// Collects what the code under test prints on standard output.
class StdoutCapture {
  public:
    StdoutCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(file_.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    // The lines printed since the last call.
    QStringList take() {
        std::fflush(stdout);
        file_.seek(read_);
        const QByteArray bytes = file_.readAll();
        read_ += bytes.size();
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
    qint64 read_ = 0;
};

std::vector<kit::RouteDef> testRoutes() {
    return {
        route("/", [] { return new QWidget; }),
        route("/MyTestFocus", [] { return new MyTestFocus; }),
        route("/test2", [] { return new Test2Page; }),
        route("/test1", [] { return new SlideTransitionPage; }),
        route("/focus-test", [] { return new FocusTestPage; }),
    };
}

template <class Page>
Page* top(App& app) {
    return qobject_cast<Page*>(app.nav->current()->content());
}

QString wide(int item) {
    return QStringLiteral("大列表--%1--小列表--10000").arg(item);
}
QString cell(int item, int j) {
    return QStringLiteral("大列表--%1--小列表--%2").arg(item).arg(j);
}

}  // namespace

class TestPagesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        kit::Registry::instance().reset();
        ui::Screen::setWindowSize(QSize(1280, 720));
    }

    void myTestFocusUnderTheHomeRules() {
        App app(testRoutes());
        app.start();
        app.nav->push("/MyTestFocus");
        App::settle();
        StdoutCapture out;

        // Nothing focused: the node with the smallest top edge.
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), wide(1));
        QCOMPARE(out.take(), QStringList{});
        // Down: the strip at the button's right end meets the next item's wide button; the
        // cells in between stand at the left and do not meet it.
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), wide(2));
        // The list scrolls it to its middle, animated.
        QVERIFY(top<MyTestFocus>(app)->getMainList()->isAnimating());
        // Nothing lies beyond the wide button's edges: no row rule on this page, so the move
        // prints and fails.
        app.key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), wide(2));
        QCOMPARE(out.take(), QStringList{"没有了-----"});
        app.key(Qt::Key_Left);
        QCOMPARE(out.take(), QStringList{"没有了-----"});
        // The grids are vertical views: their cells move by the band rule.
        auto* page = top<MyTestFocus>(app);
        page->getItemFocus(1, 0)->requestFocus();
        app.key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), cell(2, 2));
        app.key(Qt::Key_Right);  // the wide buttons lie further right but outside the band
        QCOMPARE(primaryLabel(), cell(2, 2));
        QCOMPARE(out.take(), QStringList{});
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), wide(2));
    }

    void myTestFocusReadsTheCurrentTabWhenThereIsOne() {
        CommonHomeScreenController::registerProviders();
        auto home = kit::put(std::make_shared<CommonHomeScreenController>());
        App app(testRoutes());
        app.start();
        app.nav->push("/MyTestFocus");
        App::settle();
        // The lookup of the home controller runs on every move and changes nothing here.
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), wide(2));
        QCOMPARE(home.use_count(), 2L);
    }

    void myTestFocusKeepsItsController() {
        App app(testRoutes());
        app.start();
        app.nav->push("/MyTestFocus");
        App::settle();
        auto* first = top<MyTestFocus>(app);
        auto controller = kit::find<MyTestFocusController>();
        ui::FocusNode* node = first->getItemFocus(0, 1);
        QCOMPARE(node->debugLabel(), cell(1, 2));
        QVERIFY(!app.nav->push("/MyTestFocus"));  // the open route again: nothing
        app.nav->push("/test2");
        app.nav->push("/MyTestFocus");
        App::settle();
        QVERIFY(top<MyTestFocus>(app) != first);
        QCOMPARE(kit::find<MyTestFocusController>(), controller);
        QCOMPARE(top<MyTestFocus>(app)->getItemFocus(0, 1), node);
    }

    void focusTestPageUnderTheTestRules() {
        App app(testRoutes());
        app.start();
        app.nav->push("/focus-test");
        App::settle();
        StdoutCapture out;

        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), QString("hello1"));
        QCOMPARE(out.take(), QStringList{});
        app.key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), QString("hello2"));
        QCOMPARE(out.take(), (QStringList{"down", "---hello--- 找到了----"}));
        // Into the reversed row: its last button stands at its left end, nearest hello2.
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), QString("1-4"));
        out.take();
        app.key(Qt::Key_Left);
        QCOMPARE(primaryLabel(), QString("1-4"));
        QCOMPARE(out.take(), (QStringList{"left", "当前获取焦点的地方 可滚动---"}));
        app.key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), QString("1-3"));
        out.take();
        app.key(Qt::Key_Up);
        QCOMPARE(primaryLabel(), QString("hello2"));
        QCOMPARE(out.take(), (QStringList{"left", "---null", "---null", "---hello--- 找到了----"}));
    }

    void focusTestPageJumps() {
        App app(testRoutes());
        app.start();
        app.nav->push("/focus-test");
        App::settle();
        StdoutCapture out;
        app.key(Qt::Key_Down);  // hello1
        app.key(Qt::Key_Down);  // the row
        app.key(Qt::Key_Down);  // grid row 0, the column nearest 1-4
        QCOMPARE(primaryLabel(), QString("1"));
        auto* list = ui::ScrollView::of(ui::FocusManager::instance().primaryFocus()->host());
        list = ui::ScrollView::of(list);  // the grid's own view lies inside the big list
        QVERIFY(list);
        for (int i = 0; i < 3; ++i) app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), QString("19"));
        QVERIFY(list->offset() > 0);
        QVERIFY(!list->isAnimating());
        // Its own stack has nothing to go back to: the back key leaves the page.
        app.key(Qt::Key_Escape);
        App::settle();
        QCOMPARE(app.nav->current()->name(), QString("/"));
    }

    void test2ReportsFocusChanges() {
        App app(testRoutes());
        app.start();
        app.nav->push("/test2");
        App::settle();
        StdoutCapture out;
        app.key(Qt::Key_Down);
        App::settle();
        QCOMPARE(out.take(), QStringList{"first focused true"});
        app.key(Qt::Key_Down);
        App::settle();
        QCOMPARE(out.take(), (QStringList{"first focused false", "second focused true"}));
    }

    void slideTransitionRunsBothWays() {
        support::AnimationDriver driver;
        App app(testRoutes());
        app.start();
        app.nav->push("/test1");
        App::settle();
        auto* page = top<SlideTransitionPage>(app);
        QPointer<QVariantAnimation> animation = page->animation();
        QCOMPARE(animation->loopCount(), -1);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        driver.advance(1);
        QCOMPARE(page->slide(), 1.0);  // a box height above its place
        const QRectF up = page->boxRect();
        driver.advance(1);
        QCOMPARE(page->slide(), 0.0);
        QCOMPARE(page->boxRect().top() - up.top(), 100.0);
        app.nav->back();
        App::settle();
        QVERIFY(!animation);
    }
};

QTEST_MAIN(TestPagesTest)
#include "test_test_pages.moc"
