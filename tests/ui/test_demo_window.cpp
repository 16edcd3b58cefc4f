// The page of test rows in a real X window: arrow keys sent to the window move the focus and the
// rows scroll; the grabbed window shows the gold frame on the focused card.

#include "../support/animation_driver.h"
#include "demo_page.h"
#include "kit/navigator.h"
#include "ui/focus/traversal_policy.h"

#include <QApplication>
#include <QDir>
#include <QTest>

class DemoWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void arrowKeysDriveTheRows() {
        support::AnimationDriver& animations = support::animationDriver();
        QWidget root;
        root.resize(1280, 720);
        kit::Navigator navigator;
        navigator.setHost(&root);
        demo::DemoNodes nodes;
        demo::DemoPage* page = nullptr;
        navigator.setRoutes(
            {kit::RouteDef{"/", [&] { return page = new demo::DemoPage(&nodes, {}); }, {}}});
        ui::FocusManager::instance().bind(&root, &navigator);
        navigator.start("/");
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        auto press = [&](Qt::Key k, int times = 1) {
            for (int i = 0; i < times; ++i) QTest::keyClick(root.windowHandle(), k);
        };
        press(Qt::Key_Down);  // nothing focused: the first card of the first row
        QVERIFY(nodes.node(0, 0)->hasFocus());
        press(Qt::Key_Left, 7);  // along the right-to-left row, which scrolls to show each card
        QVERIFY(nodes.node(0, 7)->hasFocus());
        auto* strip = ui::scrollViewOf(nodes.node(0, 7));
        QVERIFY(strip && strip->offset() > 0);
        press(Qt::Key_Down, 3);  // down the list, which scrolls to keep the row in view
        QVERIFY(page->list()->offset() > 0);
        ui::FocusNode* focused = ui::FocusManager::instance().primaryFocus();
        QVERIFY(focused && focused->debugLabel().startsWith("3-"));

        animations.finish();  // the focused card's growth
        const QImage shot = root.grab().toImage();
        const QString file =
            QDir(QCoreApplication::applicationDirPath()).filePath("demo_window.png");
        QVERIFY(shot.save(file));
        // The frame is drawn inside the card's edge, at its top centre.
        const QRectF r = focused->rect();
        const QColor frame = shot.pixelColor(int(r.center().x()), int(r.top()) + 3);
        QVERIFY2(qAbs(frame.red() - demo::kGold.red()) < 40 &&
                     qAbs(frame.green() - demo::kGold.green()) < 40 && frame.blue() < 80,
                 qPrintable(frame.name()));
        ui::FocusManager::instance().unbind();
    }
};

QTEST_MAIN(DemoWindowTest)
#include "test_demo_window.moc"
