// The host program: opens the window, starts the engine with the application program from
// "data" beside the executable, and runs the event loop until the window is closed.

#include "command_line.h"
#include "host_window.h"

#include "engine/client.h"
#include "plugins/browser_view/browser_view_plugin.h"
#include "plugins/media_player/media_kit.h"
#include "plugins/window_frame/window_frame_api.h"
#include "plugins/window_frame/window_frame_plugin.h"

#include <QApplication>
#include <QIcon>
#include <QWindow>

namespace {

// Runs before main: the frame kit must know its flags before any window exists.
unsigned int ConfigureCustomFrame() {
    return WindowFrameConfigure(VELMOR_FRAME_CUSTOM_FRAME | VELMOR_FRAME_HIDE_ON_STARTUP);
}
[[maybe_unused]] const unsigned int customFrameConfigured = ConfigureCustomFrame();

// Reading the icon loads Qt's image format plugins and libjpeg, milliseconds that the first frame
// need not wait for: it is read once the first window has been exposed and painted, after every
// event of that turn.
class IconAfterFirstExpose : public QObject {
  public:
    explicit IconAfterFirstExpose(QString path) : path_(std::move(path)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return false;
    }
    void customEvent(QEvent*) override { QApplication::setWindowIcon(QIcon(path_)); }

  private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread runs: the environment is only safe to change now.
    media::hideProxyFromLibVlc();
    // The viewer's first Play should not wait for libVLC to start: the home page makes it once
    // it has been left alone for a while.
    media::allowWarmUp();
    initBrowserProcesses();

    // Read before the application object, which takes Qt's own options out of argv.
    std::vector<std::string> arguments = CommandLineArgumentsUtf8(argc, argv);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    IconAfterFirstExpose icon(QApplication::applicationDirPath() +
                              QStringLiteral("/data/assets/images/app_icon.png"));

    engine::EngineProject project("data");
    project.SetEntryPointArguments(std::move(arguments));

    HostWindow window(project);
    if (!window.OpenWindow(QStringLiteral("video"), QPoint(10, 10), QSize(1280, 720))) return 1;
    window.SetQuitWhenClosed(true);
    application.exec();
    return 0;
}
