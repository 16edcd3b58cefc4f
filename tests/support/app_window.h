#pragma once
// The program's surroundings for a screen test, and the application's navigator in a shown
// window bound to the focus manager and the frame scheduler, its first frame rendered.

#include "test_driver.h"

#include "lang/messages.h"
#include "main.h"
#include "tools/global_storage.h"
#include "views/asset_file.h"
#include "views/icon_font.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "services/paths.h"
#include "services/settings_store.h"
#include "ui/screen_scale.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace support {

// The program's translations ("ug") and the fonts of the asset folder, with the global storage
// that start-up registers.
inline void useAppLook() {
    Messages::install();
    kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
    if (!kit::isRegistered<GlobalStorage>()) kit::put(std::make_shared<GlobalStorage>());
    loadAppFonts(assets::assetsDir());
    IconFont::load();
}

// Settings and folders in `scratch`, the program's look, and manual time.
inline void useAppEnvironment(const QTemporaryDir& scratch) {
    services::paths::useTestRoot(scratch.path());
    services::SettingsStore::instance().init();
    useAppLook();
    kit::Time::setManual(true);
}

struct AppWindow : Driver {
    std::unique_ptr<QWidget> root;

    // Routes the shared navigator over a new window of `size` and starts it at "/".
    void openWindow(std::vector<kit::RouteDef> routes, QSize size = QSize(1280, 720),
                    Qt::FocusPolicy policy = Qt::NoFocus) {
        root = std::make_unique<QWidget>();
        window = root.get();
        if (policy != Qt::NoFocus) root->setFocusPolicy(policy);
        root->resize(size);
        ui::Screen::track(root.get());
        kit::Navigator& nav = navigator();
        nav.setHost(root.get());
        nav.setRoutes(std::move(routes));
        ui::FocusManager::instance().bind(root.get(), &nav);
        kit::FrameScheduler::instance().setRoot(root.get());
        root->show();
        nav.start(QStringLiteral("/"));
        kit::FrameScheduler::instance().renderFirstFrame();
        settle();
    }
    // Unbinds the focus and leaves a fresh home page; the window itself stays until reset.
    void release() {
        ui::FocusManager::instance().unbind();
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
    }
};

}  // namespace support
