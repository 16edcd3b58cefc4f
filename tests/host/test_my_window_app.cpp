// The window frame of the application without the host: its title strip, its fonts, its inert
// buttons, its hold on the keyboard focus, and the window-ready step after the first frame.

#include "main.h"
#include "my_window_app.h"

#include "engine/method_channel.h"
#include "kit/frame_scheduler.h"
#include "plugins/app_side/window_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QTextLayout>
#include <memory>

// Counts the paints a widget receives (an offscreen render paints it too).
class PaintCounter : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

class MyWindowAppTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MyWindowApp> app;
    QWidget* child = nullptr;

    QList<QAbstractButton*> buttons() const {
        return app->titleStrip()->findChildren<QAbstractButton*>();
    }

  private slots:
    void initTestCase() { loadAppFonts(QStringLiteral(VELMOR_ASSETS_DIR)); }

    void init() {
        child = new QWidget;
        app = std::make_unique<MyWindowApp>(child);
        app->setGeometry(0, 0, 1280, 720);
    }

    void cleanup() { app.reset(); }

    // The first frame is rendered while the window is hidden: the children must already be in
    // place without any resize event having reached them.
    void layersAreInPlaceBeforeTheWindowIsShown() {
        QVERIFY(!app->isVisible());
        app->layout()->activate();
        QCOMPARE(child->geometry(), QRect(0, 0, 1280, 720));
        QCOMPARE(app->titleStrip()->geometry(), QRect(0, 0, 1280, MyWindowApp::kTitleStripHeight));
    }

    void titleStripLayout() {
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QLabel* title = app->titleLabel();
        QCOMPARE(title->text(), QStringLiteral("Velmor"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->mapTo(app.get(), QPoint(0, 0)).x(), MyWindowApp::kTitleLeftPadding);
        QCOMPARE(title->font().pixelSize(), MyWindowApp::kTitleFontSize);
        QCOMPARE(QFontInfo(title->font()).family(), QStringLiteral("UKIJ Tuz"));
        QCOMPARE(title->palette().color(QPalette::WindowText).rgba(),
                 QRgb(MyWindowApp::kTitleColor));

        // Minimise, maximise, close, flush with the right edge, the title bar's height.
        auto list = buttons();
        std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList order;
        for (QAbstractButton* b : list) {
            order << b->objectName();
            QCOMPARE(b->height(), qRound(window_frame::titleBarHeight()));
        }
        QCOMPARE(order, (QStringList{QStringLiteral("minimize"), QStringLiteral("maximize"),
                                     QStringLiteral("close")}));
        QCOMPARE(list.last()->mapTo(app.get(), list.last()->rect().topRight()).x(), 1279);

        // Chinese text falls back to the CJK face behind "VelMorUgFont".
        QTextLayout layout(QStringLiteral("中文"), title->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
        QCOMPARE(faces, QStringList{QStringLiteral("WenQuanYi Micro Hei")});
    }

    // Only the bar's contents take the pointer: the padding before the text and the strip below
    // the bar belong to the application underneath.
    void clicksPassTheStripsEmptyParts() {
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QCOMPARE(app->childAt(QPoint(10, 10)), child);
        QCOMPARE(app->childAt(QPoint(400, 34)), child);
        QVERIFY(qobject_cast<window_frame::MoveWindow*>(app->childAt(QPoint(400, 10))));
    }

    // Without the host the buttons find no frame kit and do nothing.
    void buttonsAreInertWithoutTheHost() {
        QVERIFY(!window_frame::api());
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        for (QAbstractButton* b : buttons()) QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseDClick(app->childAt(QPoint(400, 10)), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(app->isVisible());
        QCOMPARE(app->windowState(), Qt::WindowNoState);
    }

    // The root holds Qt's focus; its children never take it, and every key goes to the handler.
    void rootKeepsTheFocusAndHandsOnKeys() {
        QStringList keys;
        app->setKeyHandler([&](QKeyEvent* e) {
            if (e->type() == QEvent::KeyPress) keys << QKeySequence(e->key()).toString();
            return e->key() != Qt::Key_Escape;
        });
        app->show();
        app->activateWindow();
        app->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        for (QWidget* w : app->titleStrip()->findChildren<QWidget*>()) {
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
        QTest::keyClick(app.get(), Qt::Key_Tab);
        QTest::keyClick(app.get(), Qt::Key_Backtab);
        QTest::keyClick(app.get(), Qt::Key_Left);
        QTest::keyClick(app.get(), Qt::Key_Escape);
        QCOMPARE(keys, (QStringList{QStringLiteral("Tab"), QStringLiteral("Backtab"),
                                    QStringLiteral("Left"), QStringLiteral("Esc")}));
        QCOMPARE(QApplication::focusWidget(), app.get());
    }

    // After the first frame, and not before: visible, then the title, neither awaited. The first
    // frame is a real render of the root, also when start-up's controllers asked for an
    // after-frame callback before the root existed.
    void windowReadyStepAfterTheFirstFrame() {
        PaintCounter paints;
        app->installEventFilter(&paints);
        QStringList calls;
        int paintsAtShow = -1;
        engine::setNativeMethodHandler(
            nullptr, QStringLiteral("velmor/window_title"),
            [&](const engine::MethodCall& call, engine::ReplyCallback reply) {
                if (call.method == QLatin1String("setVisibility")) paintsAtShow = paints.count;
                calls << call.method + u'=' + call.arguments.toString();
                reply(engine::MethodResult::success());
            });
        kit::FrameScheduler& frames = kit::FrameScheduler::instance();
        bool earlyCallbackRan = false;
        frames.addPostFrameCallback([&] {
            earlyCallbackRan = true;
            QVERIFY(paints.count >= 1);
        });
        frames.setRoot(app.get());
        window_frame::doWhenWindowReady(&windowReadyStep);
        frames.renderFirstFrame();
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls, (QStringList{QStringLiteral("setVisibility=true"),
                                         QStringLiteral("setTitle=Velmor")}));
        QVERIFY(frames.firstFrameRendered());
        QVERIFY(earlyCallbackRan);
        QVERIFY(paintsAtShow >= 1);
        app->removeEventFilter(&paints);
        frames.setRoot(nullptr);
        engine::setNativeMethodHandler(nullptr, QStringLiteral("velmor/window_title"), {});
    }
};

QTEST_MAIN(MyWindowAppTest)
#include "test_my_window_app.moc"
