/*
 * Builds the table that ties each route name to a page factory and, where needed, to a binding
 * that registers what the page uses. Only the star page has a binding here. It reads its
 * parameters from the navigator when it runs, so the navigator must hold that route's tag and id
 * by then.
 */
#include "routes.h"

#include "providers/collect_provider.h"
#include "providers/star_provider.h"
#include "screens/all_category/all_category_screen.h"
#include "screens/detail/movie_detail_screen.h"
#include "screens/device_info_screen.h"
#include "screens/focus_test_page/focus_test_page.h"
#include "screens/hot/hot_screen.h"
#include "screens/login/login_screen.h"
#include "screens/mytest/my_test_focus.h"
#include "screens/mytest/slide_transition_page.h"
#include "screens/mytest/test2_page.h"
#include "screens/search/search_screen.h"
#include "screens/stars/star_list_screen.h"
#include "screens/stars/star_show_screen.h"
#include "screens/stars/star_show_screen_controller.h"
#include "screens/tabbars_screen/common_home_screen.h"
#include "screens/user/collect_video_list_screen.h"
#include "screens/user/history_video_list_screen.h"
#include "screens/user/user_center_screen.h"
#include "screens/user/user_help_screen.h"
#include "screens/user/vip_buy_screen.h"
#include "screens/video_album/video_album_list.h"
#include "screens/video_album/video_album_show.h"
#include "screens/vlc/vlc_player_screen.h"

#include "kit/registry.h"

namespace {

// The factory makes a new Page on every call and gives it no parent, so whoever calls it has to
// take it over. Page must derive from QWidget and be constructible without arguments. Without a
// binding the std::function stays empty and must be tested before it is called.
template <class Page>
kit::RouteDef route(const char* name, std::function<void()> binding = {}) {
    return {QString::fromLatin1(name), [] { return static_cast<QWidget*>(new Page); },
            std::move(binding)};
}

// The star page's binding: lazy registrations owned by the route being built.
void starShowScreenBinding() {
    // Both parameters are copied now because the controller's factory below runs later, when the
    // navigator may already hold those of another route.
    kit::Navigator& nav = kit::Navigator::instance();
    const QString tag = nav.parameter(QStringLiteral("tag"));
    const QString id = nav.parameter(QStringLiteral("id"));
    auto& registry = kit::Registry::instance();
    registry.lazyPut<StarProvider>([] { return std::make_shared<StarProvider>(); });
    registry.lazyPut<CollectProvider>([] { return std::make_shared<CollectProvider>(); });
    // The tag keeps star pages apart: each tag gets a controller made with its own id. The two
    // providers hold nothing of the route and are registered without a tag.
    registry.lazyPut<StarShowScreenController>(
        [id] { return std::make_shared<StarShowScreenController>(id); }, tag);
}

}  // namespace

std::vector<kit::RouteDef> buildRoutes() {
    // Each route carries its page and its binding: nothing depends on where a route stands.
    return {
        route<CommonHomeScreen>("/"),
        route<MyTestFocus>("/MyTestFocus"),
        route<VlcPlayerScreen>("/vlc-player"),
        // The same home page as "/".
        route<CommonHomeScreen>("/common-home"),
        route<MovieDetailScreen>("/video-detail"),
        route<Test2Page>("/test2"),
        route<SlideTransitionPage>("/test1"),
        route<DeviceInfoScreen>("/device-info"),
        route<FocusTestPage>("/focus-test"),
        route<HistoryVideoList>("/history"),
        route<SearchScreen>("/search"),
        route<VipBuyScreen>("/vip-center"),
        route<UserCenterScreen>("/user-center"),
        route<CollectVideoList>("/collect"),
        route<LoginScreen>("/login"),
        route<VideoAlbumList>("/album-list"),
        route<VideoAlbumShow>("/album-show"),
        route<StarListScreen>("/star-list"),
        route<AllCategoryScreen>("/all-category"),
        route<UserHelpScreen>("/user-help"),
        route<UserHelpDetailScreen>("/user-help-detail"),
        route<StarShowScreen>("/star-show", starShowScreenBinding),
        route<HotScreen>("/hot"),
    };
}
