#include "startup.h"

#include "db/app_db.h"
#include "lang/messages.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/player_provider.h"
#include "routes.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/current_player_controller.h"
#include "tools/global_storage.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "plugins/media_player/media_kit.h"
#include "services/settings_store.h"
#include "ui/image_cache.h"
#include "ui/toast_overlay.h"

#include <QWidget>

QWidget* startApplication() {
    // 1. The media kit first of all, before any page can make a player.
    media::initialize();
    media::setTimeScaleSource(&kit::Time::scale);
    // 2. The settings store; everything below may read it.
    services::SettingsStore::instance().init();
    // 3. The system UI mode (no overlays) changes nothing on a desktop.

    // 4. The long-lived objects, in this order; no route owns them.
    kit::put(navicateObserver());
    kit::put(std::make_shared<AppDb>());
    kit::put(std::make_shared<CurrentPlayerController>());
    kit::put(std::make_shared<PlayerProvider>());
    auto storage = kit::put(std::make_shared<GlobalStorage>());
    kit::put(std::make_shared<AllCategoryProvider>());
    kit::put(std::make_shared<AllCategoryScreenController>());

    // 6. The decoded-image cache.
    ui::ImageCache::instance().setLimits(30, 31457280);

    // 7. The locale from the stored language, with the fallback ug_CN.
    Messages::install();
    kit::Translations::instance().setLocale(storage->lang(), QStringLiteral("CN"));

    // 8.-10. The routes, the application on "/", wrapped in the toast overlay.
    auto* routesHost = new QWidget;
    routesHost->setFocusPolicy(Qt::NoFocus);
    kit::Navigator& navigator = kit::Navigator::instance();
    navigator.setRoutes(buildRoutes());
    navigator.setHost(routesHost);
    navigator.addObserver(navicateObserver().get());
    auto* overlay = new ui::ToastOverlay(routesHost);
    navigator.start(QStringLiteral("/"));
    return overlay;
}
