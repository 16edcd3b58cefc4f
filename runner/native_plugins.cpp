/*
 * Pairs a registrar name with a registration function in each row of a constant table and walks
 * the table front to back, so the order of the rows is the order of registration.
 */
#include "native_plugins.h"

#include "plugins/browser_view/browser_view_plugin.h"
#include "plugins/full_screen/full_screen_plugin.h"
#include "plugins/media_player/media_player_plugin.h"
#include "plugins/sqlite_libraries/sqlite_libraries_plugin.h"
#include "plugins/window_frame/window_frame_plugin.h"
#include "plugins/window_title/window_title_plugin.h"

void RegisterNativePlugins(VelmorEngineRef engine) {
    using Registration = void (*)(VelmorPluginRegistrarRef);
    // A new plugin needs a row here and the include that declares its function; the pointer is
    // called without a null check.
    static const struct {
        const char* name;
        Registration registerWith;
    } kPlugins[] = {
        {"WindowFramePlugin", &WindowFramePluginRegisterWithRegistrar},
        {"MediaPlayerPlugin", &MediaPlayerPluginRegisterWithRegistrar},
        {"FullScreenPlugin", &FullScreenPluginRegisterWithRegistrar},
        {"SqliteLibrariesPlugin", &SqliteLibrariesPluginRegisterWithRegistrar},
        {"BrowserViewPlugin", &BrowserViewPluginRegisterWithRegistrar},
        {"WindowTitlePlugin", &WindowTitlePluginRegisterWithRegistrar},
    };
    for (const auto& plugin : kPlugins) {
        plugin.registerWith(VelmorEngineGetPluginRegistrarForPlugin(engine, plugin.name));
    }
}
