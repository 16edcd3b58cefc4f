#pragma once
// The home page's controller: the tab list, the selected tab, that tab's feed with its paging,
// the flags the page rebuilds from, the tab buttons' focus nodes, and the application-wide tasks
// that start with the home route (update check, keep-awake, the platform channels' handlers, the
// guide check, the scroll-to-top event).
//
// Two readers outside the page find it by type: the home focus policy reads `currentType`, the
// watch-history page `topTitle`.
//
// A tab list that cannot be had (no connection, an error status, no answer in time) is asked for
// again while the page is in view, after 1, 2, 4 ... and at most 30 s; once the service answers,
// the page fills by itself. A list that arrives and is empty or unreadable ends the asking.
//
// Every feed request carries a generation. A reply, and the delayed steps it schedules, apply
// only while their generation is still the newest: a reply for a tab or a page that is no longer
// the one asked for is dropped, and can neither show the wrong feed nor clear the new tab's flags.

#include "events/event_bus.h"
#include "models/cartoon_home_entity.h"
#include "models/home_recommand_entity.h"
#include "models/home_top_title_entity.h"
#include "models/movie_home_entity.h"
#include "models/music_home_entity.h"
#include "models/opera_home_entity.h"
#include "models/program_home_entity.h"
#include "views/my_focus_node.h"

#include "engine/method_channel.h"
#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "kit/status.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class RecommandProvider;
class HomeCacheProvider;

// The feed of one tab: the entity of its first page, with the rows of later pages appended.
using HomeFeed = std::variant<HomeRecommandEntity, OperaHomeEntity, MovieHomeEntity,
                              CartoonHomeEntity, ProgramHomeEntity, MusicHomeEntity>;

// The grouped rows of six of any feed.
const RecommandRows& loadMoreRowsOf(const HomeFeed& feed);
// The tab type whose entity the feed holds ("recommend", "tv", "movie", "cartoon", "ZongYi", "Mv").
QString feedTypeOf(const HomeFeed& feed);
// Whether a tab type has a feed of its own.
bool hasFeed(const QString& type);

class CommonHomeScreenController : public kit::Controller, public kit::StateMixin<HomeFeed> {
    Q_OBJECT
  public:
    static constexpr qint64 kPageSize = 60;
    static constexpr double kFloatOffset = 120;     // width-scaled
    static constexpr double kPagingDistance = 500;  // height-scaled
    static constexpr int kFlagClearMs = 1000;
    static constexpr int kFloatCheckMs = 300;
    static constexpr int kTabFocusMs = 300;
    static constexpr int kInitialFocusMs = 3000;
    static constexpr int kUpdateDelayMs = 3000;
    static constexpr int kGuideDelayMs = 3000;
    static constexpr int kLanguageStepMs = 300;
    static constexpr int kScrollToTopMs = 300;
    static constexpr qint64 kTabListRetryFirstMs = 1000;
    static constexpr qint64 kTabListRetryMaxMs = 30000;
    // One ask for the tab list that brings no answer in this time is given up and made again.
    static constexpr qint64 kTabListTimeoutMs = 30000;

    static inline const QString kJumpChannel = QStringLiteral("com.velmor.tv.video/jump_plugin");
    static inline const QString kSignChannel = QStringLiteral("com.velmor.tv.video/sign");

    // Looks up the seven providers the home page registers before it; throws kit::NotRegistered
    // when one is missing.
    CommonHomeScreenController();
    ~CommonHomeScreenController() override;

    kit::Rx<QString> currentType{QStringLiteral("recommend")};
    kit::Rx<HomeTopTitleEntity> topTitle{placeholderTopTitle()};
    qint64 page = 1;
    bool hasMore = true;
    kit::Rx<bool> firstLoading{true};
    kit::Rx<bool> loadingMore{false};
    kit::Rx<bool> floatingTitle{false};
    kit::Rx<int> rowCount{0};
    std::optional<HomeFeed> feed;
    // Counts the first pages shown, so the page knows when its rows show another feed.
    int feedSerial = 0;
    kit::Rx<QMap<QString, bool>> tabFocused{initialTabFocused()};
    QMap<QString, MyFocusNode*> tabFocusNodes;  // owned by the controller
    ui::ScrollController* scrollController;     // owned by the controller
    bool updateDialogShown = false;
    // The tab list could not be had yet and is being asked for again (the page says so).
    kit::Rx<bool> serviceUnreachable{false};
    EventSubscription scrollToTopSubscription;

    void onInit() override;
    void onClose() override;
    // The update dialog closed: the "recommend" tab takes the focus it held back, when nothing
    // of the page has it and the page is on top.
    void focusAfterUpdateDialog();

    // Asks for the tab list, again after each failure with a growing wait, and runs the action
    // once it is in.
    QCoro::Task<> getTopTitle(std::function<void()> action);
    // The page is in view (no page covers it; a dialog leaves it in view). The tab list is asked
    // for again only then: a wait that ends while the page is covered goes on when it shows again.
    void setPageShown(bool shown);
    QCoro::Task<> getDate();
    void bigTitleSelected(const QString& type);
    MyFocusNode* getTopButtonFocus(const QString& type, int position = 0);
    // Writes the focus state of one tab button (the map notifies its readers).
    void setTabFocused(const QString& type, bool focused);
    // A tab button gained or lost the focus: its state, and on the inline bar the selection.
    void onTabFocusChanged(const QString& type, bool hasFocus);

    // Start-up tasks.
    QCoro::Task<> updateApp();
    QCoro::Task<> checkPlayerGuide();
    void scrollToTop();

    // The handlers of incoming calls on the two platform channels.
    QCoro::Task<engine::MethodResult> _platformCallHandler(engine::MethodCall call);
    QCoro::Task<engine::MethodResult> _signPlatformCallHandler(engine::MethodCall call);
    // The language step of "playerGuideActivityFinished".
    void applyGuideLanguage(const QString& argument);

    // The newest feed request's generation (tests).
    quint64 generation() const { return feeds_.current().value(); }

    // The providers the controller looks up, registered unless they already are; the home page
    // calls it before it makes the controller.
    static void registerProviders();

    static HomeTopTitleEntity placeholderTopTitle();
    static QMap<QString, bool> initialTabFocused();

  private:
    enum class TabListAnswer { In, Unusable, Unreachable, Gone };
    QCoro::Task<TabListAnswer> askTopTitle();
    void onScroll();
    void startFirstPage();
    QCoro::Task<> getDateFor(kit::Latest::Ticket generation, QString type, qint64 page);
    QCoro::Task<kit::json::Json> requestFeed(QString type, qint64 page);
    void applyFeed(kit::Latest::Ticket generation, qint64 page, const kit::json::Json& body);
    void clearFlagLater(kit::Latest::Ticket generation);
    // The posters that the feed's first screen shows, fetched and decoded while its loading
    // placeholder holds, so that they are there when the rows replace it.
    static void prefetchFirstScreen(const HomeFeed& feed);
    QCoro::Task<engine::MethodResult> getSign();
    QCoro::Task<engine::MethodResult> sendPlayCount(const QVariant& argument, bool print);

    std::shared_ptr<RecommandProvider> recommandProvider_;
    std::shared_ptr<HomeCacheProvider> homeCacheProvider_;
    kit::Latest feeds_;
    bool pageShown_ = true;
    qint64 tabListRetryMs_ = kTabListRetryFirstMs;
    // Set while the asking for the tab list waits for the page to show again.
    std::optional<std::function<void()>> parkedTabListAction_;
};
