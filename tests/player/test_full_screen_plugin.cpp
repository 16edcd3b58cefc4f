// The full-screen plugin in a host window under a window manager: "setFullScreen" true makes the
// window full screen, false returns it to the state it had before (maximised or normal), and a
// call that changes nothing is harmless. The application side calls it through its client.

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "plugins/app_side/full_screen.h"
#include "plugins/full_screen/full_screen_channel.h"
#include "plugins/full_screen/full_screen_plugin.h"

#include <QTest>
#include <QWidget>

namespace {
constexpr int kLimitMs = 20000;
}

class FullScreenPluginTest : public QObject {
    Q_OBJECT
    VelmorViewControllerRef controller = nullptr;
    std::unique_ptr<QWidget> window;

    bool full() const { return window->windowState() & Qt::WindowFullScreen; }
    bool maximised() const { return window->windowState() & Qt::WindowMaximized; }

  private slots:
    void initTestCase() {
        VelmorEngineProperties p{};
        p.assets_path = "probe/assets";
        p.app_program_path = "probe/app.so";
        controller = VelmorViewControllerCreate(640, 360, &p);
        QVERIFY(controller);
        window = std::make_unique<QWidget>();
        auto* view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        view->setParent(window.get());
        window->resize(640, 360);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        FullScreenPluginRegisterWithRegistrar(VelmorEngineGetPluginRegistrarForPlugin(
            VelmorViewControllerGetEngine(controller), "FullScreenPlugin"));
    }
    void cleanupTestCase() {
        window.reset();
        if (controller) VelmorViewControllerDestroy(controller);
    }

    void normalWindow() {
        QTRY_VERIFY_WITH_TIMEOUT(!full() && !maximised(), kLimitMs);
        full_screen::setFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(full(), kLimitMs);
        QVERIFY(full_screen::isFullScreen(window.get()));
        full_screen::setFullScreen(true);  // again: nothing changes
        full_screen::setFullScreen(false);
        QTRY_VERIFY_WITH_TIMEOUT(!full() && !maximised(), kLimitMs);
    }

    void maximisedWindowComesBackMaximised() {
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(maximised(), kLimitMs);
        full_screen::setFullScreen(true);
        QTRY_VERIFY_WITH_TIMEOUT(full(), kLimitMs);
        full_screen::setFullScreen(false);
        // The window manager may report the two state changes one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(!full() && maximised(), kLimitMs);
        window->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!maximised(), kLimitMs);
    }

    void wrongArgumentIsAnError() {
        // Qt sets a requested state at once; the window manager's own reports of the last case's
        // changes may still come, full screen among them, and would be taken for this call's.
        QTRY_VERIFY_WITH_TIMEOUT(!full() && !maximised(), kLimitMs);
        std::optional<engine::MethodResult> result;
        engine::MethodChannel(QString::fromLatin1(kFullScreenChannel))
            .invokeMethod(QString::fromLatin1(kSetFullScreenMethod), QStringLiteral("yes"),
                          [&result](const engine::MethodResult& answer) { result = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kLimitMs);
        QVERIFY(result->isError());
        QVERIFY(!full());
    }
};

QTEST_MAIN(FullScreenPluginTest)
#include "test_full_screen_plugin.moc"
