#include "main.h"

#include "my_window_app.h"
#include "startup.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "plugins/app_side/window_frame.h"
#include "plugins/app_side/window_title.h"
#include "ui/focus/focus_manager.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QStringList>

namespace {
Q_LOGGING_CATEGORY(lcStartup, "velmor.app.startup", QtWarningMsg)
}

void appMain(const engine::AppContext& context) {
    loadAppFonts(context.assetsPath());

    auto* root = new MyWindowApp(buildAppChild());
    context.setRootWidget(root);
    // The root keeps Qt's keyboard focus and hands every key to the focus manager.
    ui::FocusManager::instance().bind(root, &kit::Navigator::instance());

    // The run ends with the event loop: what was registered for it is released then, before the
    // engine and the application go, so the work its objects own (their timers, the waits bound
    // to them) ends with them instead of staying suspended past the exit.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { kit::Registry::instance().reset(); });

    kit::FrameScheduler& frames = kit::FrameScheduler::instance();
    frames.setRoot(root);
    window_frame::doWhenWindowReady(&windowReadyStep);
    frames.renderFirstFrame();
}

QWidget* buildAppChild() {
    return startApplication();
}

void loadAppFonts(const QString& assetsPath) {
    const QString folder = assetsPath + QStringLiteral("/fonts/");
    QStringList families;
    for (const QString& file : {QStringLiteral("UKIJTuz.ttf"), QStringLiteral("UKIJTuzBold.ttf")}) {
        const int id = QFontDatabase::addApplicationFont(folder + file);
        if (id < 0) {
            qWarning().noquote() << "font not loaded:" << folder + file;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) families << family;
        }
    }
    // Chinese text: the Uyghur face has no CJK glyphs.
    families << QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitutions(QStringLiteral("VelMorUgFont"), families);
}

void windowReadyStep() {
    qCDebug(lcStartup) << "first frame rendered: showing the window";
    window_title::setVisibility(true);
    window_title::setTitle(QStringLiteral("Velmor"));
}
