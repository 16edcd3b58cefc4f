// A window with a page of test rows driven by the arrow keys.
//
//   focus_demo                                  interactive
//   focus_demo --keys Down,Left,Left --screenshot out.png
//                                               sends the keys to the window, waits for the
//                                               animations, saves a screenshot and exits

#include "demo_page.h"
#include "kit/navigator.h"
#include "ui/screen_scale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMetaEnum>
#include <QTest>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {"keys", "Keys to press, comma separated (Qt::Key names without Key_).", "keys"});
    parser.addOption({"screenshot", "Save the window to this PNG and exit.", "file"});
    parser.process(app);

    QWidget root;
    root.setWindowTitle("focus demo");
    root.resize(1280, 720);
    ui::Screen::track(&root);
    kit::Navigator navigator;
    navigator.setHost(&root);
    demo::DemoNodes nodes;
    // The page is made with default options: 12 lazily built rows of 15 cards. The lambda holds
    // nodes by reference.
    navigator.setRoutes(
        {kit::RouteDef{"/", [&nodes] { return new demo::DemoPage(&nodes, {}); }, {}}});
    ui::FocusManager::instance().bind(&root, &navigator);
    navigator.start("/");
    root.show();

    // With neither option the normal event loop runs. Otherwise the script below drives the
    // window, and events are processed inside the QTest waits.
    if (!parser.isSet("keys") && !parser.isSet("screenshot")) return app.exec();

    if (!QTest::qWaitForWindowExposed(&root)) qWarning("the window was not exposed");
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    for (const QString& name : parser.value("keys").split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // "Down" becomes "Key_Down" and is looked up by name, case included. Trimming allows
        // spaces after the commas. An unknown name ends the run with code 2, after the keys before
        // it have been sent.
        const int key = keys.keyToValue(("Key_" + name.trimmed()).toLatin1(), &ok);
        if (!ok) {
            qWarning("unknown key %s", qPrintable(name));
            return 2;
        }
        // Sent to the native window rather than to a chosen widget, so the key takes the route of
        // real input.
        QTest::keyClick(root.windowHandle(), Qt::Key(key));
        // Longer than a card's 100 ms animation, so its scale can settle before the next key.
        QTest::qWait(150);
    }
    QTest::qWait(400);
    if (parser.isSet("screenshot")) {
        const QString file = parser.value("screenshot");
        if (!root.grab().save(file)) {
            qWarning("could not save %s", qPrintable(file));
            return 1;
        }
        ui::FocusNode* focused = ui::FocusManager::instance().primaryFocus();
        // The label is zero-based: the card reading "2 · 1" prints as "1-0".
        printf("focused: %s\n", focused ? qPrintable(focused->debugLabel()) : "<none>");
    }
    return 0;
}
