#include "routes.h"

#include "screens/focus_test_page/focus_test_page.h"
#include "screens/mytest/my_test_focus.h"
#include "screens/mytest/slide_transition_page.h"
#include "screens/mytest/test2_page.h"
#include "screens/placeholder_page.h"
#include "screens/tabbars_screen/common_home_screen.h"
#include "screens/vlc/vlc_player_screen.h"
#include "screens/stars/star_show_screen_controller.h"

#include "kit/registry.h"

namespace {

template <class Page>
kit::RouteDef route(const char* name) {
    return {QString::fromLatin1(name), [] { return static_cast<QWidget*>(new Page); }, {}};
}

kit::RouteDef placeholder(const char* name, const char* className) {
    const QString cls = QString::fromLatin1(className);
    return {QString::fromLatin1(name), [cls] { return static_cast<QWidget*>(new PlaceholderPage(cls)); },
            {}};
}

// The star page's binding: lazy registrations owned by the route being built.
void starShowScreenBinding() {
    kit::Navigator& nav = kit::Navigator::instance();
    const QString tag = nav.parameter(QStringLiteral("tag"));
    const QString id = nav.parameter(QStringLiteral("id"));
    auto& registry = kit::Registry::instance();
    registry.lazyPut<StarShowScreenController>(
        [id] { return std::make_shared<StarShowScreenController>(id); }, tag);
}

}  // namespace

std::vector<kit::RouteDef> buildRoutes() {
    std::vector<kit::RouteDef> routes = {
        route<CommonHomeScreen>("/"),
        route<MyTestFocus>("/MyTestFocus"),
        route<VlcPlayerScreen>("/vlc-player"),
        route<CommonHomeScreen>("/common-home"),
        placeholder("/video-detail", "MovieDetailScreen"),
        route<Test2Page>("/test2"),
        route<SlideTransitionPage>("/test1"),
        placeholder("/device-info", "DeviceInfoScreen"),
        route<FocusTestPage>("/focus-test"),
        placeholder("/history", "HistoryVideoList"),
        placeholder("/search", "SearchScreen"),
        placeholder("/vip-center", "VipBuyScreen"),
        placeholder("/user-center", "UserCenterScreen"),
        placeholder("/collect", "CollectVideoList"),
        placeholder("/login", "LoginScreen"),
        placeholder("/album-list", "VideoAlbumList"),
        placeholder("/album-show", "VideoAlbumShow"),
        placeholder("/star-list", "StarListScreen"),
        placeholder("/all-category", "AllCategoryScreen"),
        placeholder("/user-help", "UserHelpScreen"),
        placeholder("/user-help-detail", "UserHelpDetailScreen"),
        placeholder("/star-show", "StarShowScreen"),
        placeholder("/hot", "HotScreen"),
    };
    routes[21].binding = starShowScreenBinding;
    // "/" and "/common-home" build the same home page.
    routes[3].builder = routes[0].builder;
    return routes;
}
