/*
 * Runs the home page: it asks for the tab list, loads the selected tab's feed page by page and
 * sets the reactive flags that go with each step. Start-up leads from the tab-list loop to
 * startFirstPage, and from there to getDate, which later scrolls and tab selections call too. The
 * page number, the current type and the generation counter are shared by these paths, so a caller
 * sets page and type before it calls getDate, which reads them once. Delayed steps check the
 * generation or the type again when they fire, because the viewer may have moved on. Alongside
 * this the controller answers two platform channels, runs the update check and hands focus between
 * tab buttons.
 */
#include "screens/tabbars_screen/common_home_screen_controller.h"

#include "events/event_bus_utils.h"
#include "events/home_scroll_to_top_event.h"
#include "models/app_update_entity.h"
#include "models/home_recommand_load_more.h"
#include "providers/home_cache_provider.h"
#include "providers/home_section_providers.h"
#include "providers/player_provider.h"
#include "providers/recommand_provider.h"
#include "providers/user_provider.h"
#include "tools/dialogs/update_dialogs.h"
#include "tools/global_storage.h"
#include "tools/history_tool.h"

#include "kit/config.h"
#include "kit/console.h"
#include "kit/frame_scheduler.h"
#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "services/app_info.h"
#include "services/keep_awake.h"
#include "ui/focus/focus_manager.h"
#include "ui/network_image.h"
#include "ui/screen_scale.h"

#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <type_traits>

namespace {

using kit::print;

using engine::MethodCall;
using engine::MethodResult;

// Wraps a finished result in a task, so that the channel lambdas can return the same type whether
// the controller still exists or not.
QCoro::Task<MethodResult> answer(MethodResult result) {
    co_return result;
}

// Takes integer variants only: a missing key, a double or a number sent as text such as "12" gives
// nullopt instead of being converted. A present zero is a valid value, so callers test the
// optional and not the number.
std::optional<qint64> integerArgument(const QVariantMap& map, const QString& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    switch (it->typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return it->toLongLong();
        default:
            return std::nullopt;
    }
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

MethodResult badArgument(const QString& method) {
    return MethodResult::error(QStringLiteral("bad-argument"),
                               QStringLiteral("unexpected argument for ") + method);
}

// Writes error only on failure, and always some text then, since getDateFor takes a non-empty
// failure text as the sign that a step failed. E has to be one of HomeFeed's alternatives for the
// return to compile.
template <class E>
std::optional<HomeFeed> parseFeed(const kit::json::Json& body, QString& error) {
    auto parsed = kit::json::tryParse<E>(body);
    if (!parsed) {
        error = parsed.error ? parsed.error->message() : QStringLiteral("parse failed");
        return std::nullopt;
    }
    return HomeFeed(std::move(*parsed.value));
}

// The type names here have to agree with hasFeed, requestFeed and feedTypeOf. A type known to
// hasFeed but not added here would be requested and then fail with "no feed for".
std::optional<HomeFeed> parseFirstPage(const QString& type, const kit::json::Json& body,
                                       QString& error) {
    if (type == QLatin1String("recommend")) return parseFeed<HomeRecommandEntity>(body, error);
    if (type == QLatin1String("tv")) return parseFeed<OperaHomeEntity>(body, error);
    if (type == QLatin1String("movie")) return parseFeed<MovieHomeEntity>(body, error);
    if (type == QLatin1String("cartoon")) return parseFeed<CartoonHomeEntity>(body, error);
    if (type == QLatin1String("ZongYi")) return parseFeed<ProgramHomeEntity>(body, error);
    if (type == QLatin1String("Mv")) return parseFeed<MusicHomeEntity>(body, error);
    error = QStringLiteral("no feed for ") + type;
    return std::nullopt;
}

}  // namespace

// The explicit reference return type matters: a deduced one would copy the rows, and the function
// would return a reference to a temporary. The result points into the feed and is valid only as
// long as the entity it came from stays in place.
const RecommandRows& loadMoreRowsOf(const HomeFeed& feed) {
    return std::visit(
        [](const auto& e) -> const RecommandRows& { return e.data.loadMoreRecommandItems; }, feed);
}

// The cases follow the order of the alternatives in HomeFeed, so reordering that variant means
// reordering these too; the compiler would not notice a mismatch.
QString feedTypeOf(const HomeFeed& feed) {
    switch (feed.index()) {
        case 0:
            return QStringLiteral("recommend");
        case 1:
            return QStringLiteral("tv");
        case 2:
            return QStringLiteral("movie");
        case 3:
            return QStringLiteral("cartoon");
        case 4:
            return QStringLiteral("ZongYi");
        case 5:
            return QStringLiteral("Mv");
    }
    // Reached only by a variant left without a value by an exception, whose index matches no case.
    return {};
}

// "cat", "all" and types the service adds later are not in the list. getDateFor sends such types
// down its separate branch, which leaves the stored feed as it is.
bool hasFeed(const QString& type) {
    static const QStringList types = {QStringLiteral("recommend"), QStringLiteral("tv"),
                                      QStringLiteral("movie"),     QStringLiteral("cartoon"),
                                      QStringLiteral("ZongYi"),    QStringLiteral("Mv")};
    return types.contains(type);
}

// Has to run before the constructor, which looks up seven of these types and fails when one is
// missing.
void CommonHomeScreenController::registerProviders() {
    // Registrations of types already registered keep their first instance: a page built again
    // changes nothing.
    auto& registry = kit::Registry::instance();
    registry.putNew<RecommandProvider>();
    registry.putNew<MusicProvider>();
    registry.putNew<OperaProvider>();
    registry.putNew<MovieProvider>();
    registry.putNew<CartoonProvider>();
    registry.putNew<ProgramProvider>();
    registry.putNew<HomeCacheProvider>();
    registry.putNew<UserProvider>();
}

// Gives topTitle a value to show until askTopTitle stores the service's list.
HomeTopTitleEntity CommonHomeScreenController::placeholderTopTitle() {
    HomeTopTitleEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

// "Mv" has no entry at first; setTabFocused inserts one the first time that tab's focus changes.
// Readers of the map therefore have to cope with a missing key.
QMap<QString, bool> CommonHomeScreenController::initialTabFocused() {
    QMap<QString, bool> map;
    for (const char* type : {"recommend", "tv", "movie", "cartoon", "ZongYi", "cat", "all"})
        map.insert(QString::fromLatin1(type), false);
    return map;
}

CommonHomeScreenController::CommonHomeScreenController()
    : scrollController(new ui::ScrollController(this)) {
    recommandProvider_ = kit::find<RecommandProvider>();
    homeCacheProvider_ = kit::find<HomeCacheProvider>();
    // Looked up only: the sections load through the home-feed client.
    kit::find<OperaProvider>();
    kit::find<MovieProvider>();
    kit::find<CartoonProvider>();
    kit::find<ProgramProvider>();
    kit::find<MusicProvider>();
}

// Cancelled here as well as in onClose, so that a controller destroyed without being closed does
// not leave its subscription behind.
CommonHomeScreenController::~CommonHomeScreenController() {
    scrollToTopSubscription.cancel();
}

// Installs the channel handlers first, then starts the independent tasks, and asks for the tab
// list last. The scroll listener is connected before that, so it is in place when the first feed
// moves the list.
void CommonHomeScreenController::onInit() {
    // The handlers guard the controller: a call that arrives after it ended is not answered by it.
    QPointer<CommonHomeScreenController> self(this);
    engine::MethodChannel(kJumpChannel).setMethodCallHandler([self](MethodCall call) {
        if (!self) return answer(MethodResult::notImplemented());
        return self->_platformCallHandler(std::move(call));
    });
    engine::MethodChannel(kSignChannel).setMethodCallHandler([self](MethodCall call) {
        if (!self) return answer(MethodResult::notImplemented());
        return self->_signPlatformCallHandler(std::move(call));
    });

    kit::spawn(updateApp(), "updateApp");

    // The focus look is always drawn from the focus state (the views never follow the last input
    // device), which is the keyboard-style highlight everywhere: nothing to switch.

    services::keep_awake::setEnabled(true);

    scrollToTopSubscription = EventBusUtils::_getInstance().bus.on<HomeScrollToTopEvent>(
        this, [this](const HomeScrollToTopEvent&) { scrollToTop(); });

    // The guide check starts 3 s after start-up, whatever has become of the tab list by then.
    kit::singleShot(kGuideDelayMs, this,
                    [this] { kit::spawn(checkPlayerGuide(), "checkPlayerGuide"); });

    connect(scrollController, &ui::ScrollController::offsetChanged, this, [this] { onScroll(); });
    // The first feed waits for the tab list, because askTopTitle sets currentType to the first
    // tab's type and getDate reads it. Without a usable list, startFirstPage does not run.
    kit::spawn(getTopTitle([this] { startFirstPage(); }), "getTopTitle");
}

void CommonHomeScreenController::onClose() {
    scrollToTopSubscription.cancel();
}

// Runs as getTopTitle's action, once currentType holds the first tab. The paging state is reset
// before getDate, which reads page at once.
void CommonHomeScreenController::startFirstPage() {
    page = 1;
    loadingMore.set(false);
    hasMore = true;
    kit::spawn(getDate(), "getDate");
    // The focus delay counts from the end of the frame, not from this call: the tab buttons get a
    // frame to be built and then 3 s more before one of them is focused.
    kit::FrameScheduler::instance().addPostFrameCallback(
        [this] {
            kit::singleShot(kInitialFocusMs, this, [this] {
                // With the update dialog open the focus would be pulled from under it;
                // focusAfterUpdateDialog makes up for it when the dialog finishes.
                if (updateDialogShown) return;
                // The node is created here if no bar has asked for it yet. Focusing it runs
                // onTabFocusChanged, which selects "recommend" on the inline bar; if that is the
                // current tab already, bigTitleSelected returns without loading again.
                getTopButtonFocus(QStringLiteral("recommend"), 0)->requestFocus();
            });
        },
        this);
}

void CommonHomeScreenController::focusAfterUpdateDialog() {
    // The dialog held back the first tab focus; once it is gone that focus is due, unless the
    // viewer already moved into the page (the dialog may open over it) or the page is covered.
    MyFocusNode* tab = getTopButtonFocus(QStringLiteral("recommend"), 0);
    ui::FocusScopeNode* scope = ui::FocusManager::instance().topScope();
    // Three reasons to leave the focus alone: there is no scope at all, the tab lies in another
    // scope than the top one because something covers the page, or something in the scope already
    // has the focus.
    if (!scope || tab->enclosingScope() != scope || scope->focusedChild()) return;
    tab->requestFocus();
}

void CommonHomeScreenController::scrollToTop() {
    // Without an attached view there is no position to animate, so an event that arrives before
    // the list is built is dropped.
    if (!scrollController->hasClients()) return;
    scrollController->animateTo(0, kScrollToTopMs, ui::easingCurve(ui::ScrollCurve::Ease));
}

// --- tab list and feeds ---

QCoro::Task<> CommonHomeScreenController::getTopTitle(std::function<void()> action) {
    // The controller can be destroyed while the ask is pending, so self is tested before any
    // member is touched after the await.
    QPointer<CommonHomeScreenController> self(this);
    for (;;) {
        const TabListAnswer answer = co_await askTopTitle();
        if (!self || answer == TabListAnswer::Gone) co_return;
        if (answer != TabListAnswer::Unreachable) {
            // The service answered: what it said ends the asking, whatever it was.
            serviceUnreachable.set(false);
            // Only a stored list runs the action. An unusable answer ends the loop too, but leaves
            // the page without a first request.
            if (answer != TabListAnswer::In || !action) co_return;
            try {
                action();
            } catch (const std::exception& e) {
                print(QStringLiteral("获取分类失败: ") + QString::fromUtf8(e.what()));
            }
            co_return;
        }
        // The waits run 1000, 2000, 4000, 8000, 16000 and then 30000 ms, as min(32000, 30000) caps
        // the sixth. The next wait is kept in a member, so asking resumed after a covered page
        // goes on from the grown value and does not start at 1 s again.
        serviceUnreachable.set(true);
        const qint64 wait = tabListRetryMs_;
        tabListRetryMs_ = std::min(wait * 2, kTabListRetryMaxMs);
        if (!co_await kit::guarded(this, kit::delay(wait, this))) co_return;
        // Tested after the wait and not before it: a page covered and shown again within one wait
        // loses nothing, and the loop simply asks again.
        if (!pageShown_) {
            // Nobody sees the page: it asks again when it shows.
            parkedTabListAction_ = std::move(action);
            co_return;
        }
    }
}

void CommonHomeScreenController::setPageShown(bool shown) {
    pageShown_ = shown;
    // This tests whether an action is parked, not whether the function in it is callable. A loop
    // started with an empty action is therefore parked and resumed like any other.
    if (!shown || !parkedTabListAction_ || isClosed()) return;
    // The action is taken out and the slot emptied before the new loop starts. A second call with
    // shown true then finds nothing parked and cannot start a second loop beside the first, and
    // the new loop may park again.
    std::function<void()> action = std::move(*parkedTabListAction_);
    parkedTabListAction_.reset();
    kit::spawn(getTopTitle(std::move(action)), "getTopTitle");
}

QCoro::Task<CommonHomeScreenController::TabListAnswer> CommonHomeScreenController::askTopTitle() {
    auto provider = homeCacheProvider_;
    // The ask's requests belong to an owner of their own, which the time-out ends: the service
    // may take the connection and never answer, and the tab-list client waits without limit.
    QPointer<QObject> attempt = new QObject(this);
    // Closing, the time-out and the normal end can all delete the attempt. The QPointer turns null
    // with the first deletion, and deleting null does nothing, so their order does not matter.
    connect(this, &kit::Controller::closing, attempt, [attempt] { delete attempt.data(); });
    // This timer is not stopped when an answer arrives; it then finds the pointer null.
    kit::singleShot(kTabListTimeoutMs, this, [attempt] { delete attempt.data(); });
    std::optional<kit::json::Json> body;
    try {
        auto answer = co_await kit::guarded(
            this, kit::ownedBy(attempt, [&] { return provider->getTopCategory(); }));
        // An empty result means that the controller ended during the ask. Gone makes getTopTitle
        // stop without touching the page's state.
        if (!answer) co_return TabListAnswer::Gone;
        body = std::move(*answer);
    } catch (const kit::HttpError& e) {
        // Has to be read before the next line deletes the attempt: a pointer already null here is
        // what tells a time-out from an ordinary failure in the log.
        const bool timedOut = !attempt;
        delete attempt.data();
        print(QStringLiteral("获取分类失败: ") +
              (timedOut ? QStringLiteral("超时") : QString::fromUtf8(e.what())));
        // A reply with a success status was the service's own: a body that is no JSON object
        // does not parse, and asking again would bring the same.
        co_return e.reply().isOk() ? TabListAnswer::Unusable : TabListAnswer::Unreachable;
    } catch (const std::exception& e) {
        delete attempt.data();
        print(QStringLiteral("获取分类失败: ") + QString::fromUtf8(e.what()));
        // Only an HttpError can lead to another ask; other exceptions end the asking, as an
        // unreadable list does.
        co_return TabListAnswer::Unusable;
    }
    delete attempt.data();
    try {
        auto parsed = kit::json::tryParse<HomeTopTitleEntity>(*body);
        if (!parsed) {
            print(QStringLiteral("获取分类失败: ") +
                  (parsed.error ? parsed.error->message() : QStringLiteral("parse")));
            co_return TabListAnswer::Unusable;
        }
        // An empty list is refused before front() is called on it, which needs at least one
        // element.
        if (parsed->data.navbar.empty()) {
            print(QStringLiteral("获取分类失败: navbar 为空"));
            co_return TabListAnswer::Unusable;
        }
        // Copied out before the next line moves the parsed entity away. The list is stored before
        // the type, so a listener of currentType already finds the list that the type belongs to.
        const QString first = parsed->data.navbar.front().type.value_or(QString());
        topTitle.set(std::move(*parsed.value));
        currentType.set(first);
        co_return TabListAnswer::In;
    } catch (const std::exception& e) {
        print(QStringLiteral("获取分类失败: ") + QString::fromUtf8(e.what()));
        co_return TabListAnswer::Unusable;
    }
}

QCoro::Task<> CommonHomeScreenController::getDate() {
    // Taking the next generation makes earlier requests outdated at once, even before this one is
    // sent. Type and page are handed over by value, so a later tab change cannot alter a request
    // already under way.
    const kit::Latest::Ticket generation = feeds_.next();
    return getDateFor(generation, currentType(), page);
}

QCoro::Task<kit::json::Json> CommonHomeScreenController::requestFeed(QString type,
                                                                     qint64 pageNumber) {
    // The local shared pointer keeps the provider alive across the await, even if the controller
    // goes meanwhile.
    auto provider = homeCacheProvider_;
    if (type == QLatin1String("recommend")) co_return co_await provider->getRecommand(pageNumber);
    if (type == QLatin1String("tv")) co_return co_await provider->getOpera(pageNumber);
    if (type == QLatin1String("movie")) co_return co_await provider->getMovie(pageNumber);
    if (type == QLatin1String("cartoon")) co_return co_await provider->getCartoon(pageNumber);
    if (type == QLatin1String("ZongYi")) co_return co_await provider->getProgramma(pageNumber);
    // Everything not named above ends here, which is meant for "Mv": getDateFor lets only types
    // known to hasFeed come this far.
    co_return co_await provider->getMusic(pageNumber);
}

QCoro::Task<> CommonHomeScreenController::getDateFor(kit::Latest::Ticket generation, QString type,
                                                     qint64 pageNumber) {
    // These flags hold back further paging in onScroll. A successful load lowers its flag through
    // clearFlagLater, 1 s after the rows are in.
    if (pageNumber == 1)
        firstLoading.set(true);
    else
        loadingMore.set(true);

    // For a type without a feed of its own the reply only has to arrive: its content is not read,
    // and feed, rowCount and hasMore stay as they were.
    if (!hasFeed(type)) {
        auto provider = recommandProvider_;
        if (!co_await kit::guarded(this, feeds_, generation,
                                   [&] { return provider->getRecommand(); }))
            co_return;
        if (pageNumber == 1 && scrollController->hasClients()) scrollController->jumpTo(0);
        clearFlagLater(generation);
        refreshState();
        co_return;
    }

    // From here on failure decides the outcome: the request and the parsing write their error text
    // into it, and the state is changed only if it is still empty.
    kit::json::Json body;
    QString failure;
    try {
        // A reply for a tab or a page that is no longer the one asked for is dropped.
        auto answer = co_await kit::guarded(this, feeds_, generation,
                                            [&] { return requestFeed(type, pageNumber); });
        if (!answer) co_return;
        body = std::move(*answer);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }

    std::optional<HomeFeed> firstPage;
    std::optional<HomeRecommandLoadMore> morePage;
    if (failure.isEmpty()) {
        // Page 1 has a model for each tab type, while the later pages of all tabs share
        // HomeRecommandLoadMore and are added to the stored feed. Without a stored first page
        // there is nothing to add to.
        if (pageNumber < 2) {
            firstPage = parseFirstPage(type, body, failure);
        } else if (!feed) {
            failure = QStringLiteral("no first page to add to");
        } else {
            auto parsed = kit::json::tryParse<HomeRecommandLoadMore>(body);
            if (parsed)
                morePage = std::move(*parsed.value);
            else
                failure = parsed.error ? parsed.error->message() : QStringLiteral("parse failed");
        }
    }

    if (!failure.isEmpty()) {
        print(QStringLiteral("获取数据失败: ") + failure);
        // A first page keeps its placeholder until a tab is selected again. A further page is
        // asked for again by a later scroll: the page number goes back, and the flag clears as
        // after a success.
        if (pageNumber > 1) {
            // If page 3 fails, page returns to 2, so the next scroll near the end asks for 3 again
            // and no page is skipped. The flag stays up for 1 s more, which keeps a list resting
            // at its end from asking again at once.
            page = pageNumber - 1;
            kit::singleShot(kFlagClearMs, this, [this, generation] {
                if (feeds_.isCurrent(generation)) loadingMore.set(false);
            });
        }
        co_return;
    }

    if (firstPage) {
        // Comes before the move on the next line, which takes the entity's contents out of
        // firstPage.
        prefetchFirstScreen(*firstPage);
        feed = std::move(firstPage);
        ++feedSerial;
        const size_t count =
            std::visit([](const auto& e) { return e.data.recommendForyou.size(); }, *feed);
        // A full page of 60 suggests that more may follow, while 45 items mean the end. A feed of
        // exactly 120 items costs one further request: page 3 brings none, and hasMore turns false
        // there.
        hasMore = count == size_t(kPageSize);
    } else {
        std::visit([&](auto& e) { e.data.addRecommandItem(morePage->data.recommendForyou); },
                   *feed);
        hasMore = morePage->data.recommendForyou.size() == size_t(kPageSize);
    }
    // Counts the grouped rows and not the single videos. It is set after the feed has changed, so
    // that a listener reading the feed finds as many rows as the count says.
    rowCount.set(int(loadMoreRowsOf(*feed).size()));
    change(feed, kit::Status::success());

    // Only a first page returns the list to the top; a further page is added below and must not
    // move the viewer.
    if (pageNumber == 1) {
        if (scrollController->hasClients()) scrollController->jumpTo(0);
        kit::singleShot(kFloatCheckMs, this, [this, generation] {
            // A tab chosen within these 300 ms has its own request, whose steps decide about the
            // bar.
            if (!feeds_.isCurrent(generation)) return;
            if (currentType() != QLatin1String("all")) floatingTitle.set(false);
        });
    }
    clearFlagLater(generation);
    refreshState();
}

void CommonHomeScreenController::prefetchFirstScreen(const HomeFeed& feed) {
    // At the lengths and fits the cards load them with (ImageSwipper's banners, Recommand4Grid's
    // cards), so that the cards find them under the same keys. A banner spans 887 of the 1920
    // design units of every window width: the first three show.
    std::visit(
        [](const auto& e) {
            // With fewer than three banners only those present are fetched, and an empty slider
            // gives zero rounds.
            const size_t banners = std::min<size_t>(e.data.slider.size(), 3);
            for (size_t i = 0; i < banners; ++i)
                ui::NetworkImage::prefetch(e.data.slider[i].thumb.value_or(QString()),
                                           2.5 * ui::w(871));
            // The branch is decided at compile time, because the other entities need not have a
            // recommend list for this code to compile.
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, HomeRecommandEntity>) {
                for (const CommonItemVideo& item : e.data.recommend)
                    ui::NetworkImage::prefetch(item.thumb.value_or(QString()), ui::w(410));
            }
        },
        feed);
}

void CommonHomeScreenController::clearFlagLater(kit::Latest::Ticket generation) {
    kit::singleShot(kFlagClearMs, this, [this, generation] {
        // If another request was made within the second, the flags belong to that one and this
        // timer leaves them alone.
        if (!feeds_.isCurrent(generation)) return;
        // Reading page now rather than at the request is sound, because page changes together with
        // a new generation, which the check above would have caught.
        if (page == 1)
            firstLoading.set(false);
        else
            loadingMore.set(false);
    });
}

// Two thresholds on the same offset. With a scale of 1 the floating bar shows above 120, and in a
// list with a maximum extent of 4000 the next page is requested above 3500.
void CommonHomeScreenController::onScroll() {
    const double offset = scrollController->offset();
    floatingTitle.set(offset > ui::w(kFloatOffset));
    if (offset > scrollController->maxScrollExtent() - ui::h(kPagingDistance) && hasMore &&
        !loadingMore() && !firstLoading()) {
        // Raised before getDate, which reads it. The task runs up to its first wait straight away
        // and raises loadingMore, so the next offset change does not request another page.
        page += 1;
        kit::spawn(getDate(), "getDate");
    }
}

void CommonHomeScreenController::bigTitleSelected(const QString& type) {
    // Selecting the current tab again neither reloads nor scrolls. This also ends the circle in
    // which the delayed focus below calls back into this method through onTabFocusChanged.
    if (type == currentType()) return;
    if (type != QLatin1String("all")) {
        kit::singleShot(kFloatCheckMs, this, [this] {
            // The offset is read only with exactly one view attached; with none or several, the
            // bar stays as it is.
            if (scrollController->positionCount() == 1)
                floatingTitle.set(scrollController->offset() > ui::w(kFloatOffset));
        });
    }
    kit::singleShot(kTabFocusMs, this, [this, type] {
        // When several tabs are passed quickly, only the one still selected after 300 ms takes the
        // focus, so older timers do not pull it back.
        if (currentType() != type) return;
        if (MyFocusNode* node = tabFocusNodes.value(type)) node->requestFocus();
    });
    currentType.set(type);
    if (type == QLatin1String("all")) {
        // Nothing is loaded for it, and a reply still on its way belongs to the tab left.
        feeds_.invalidate();
        floatingTitle.set(true);
        return;
    }
    // Reset after currentType is set and before getDate, which reads both. A loadingMore left up
    // by the previous tab would otherwise block paging here, as that tab's timer no longer
    // applies.
    page = 1;
    loadingMore.set(false);
    hasMore = true;
    kit::spawn(getDate(), "getDate");
}

MyFocusNode* CommonHomeScreenController::getTopButtonFocus(const QString& type, int /*position*/) {
    // One node per type for the controller's lifetime, made on first use. The position has no
    // influence on which node is returned.
    if (MyFocusNode* node = tabFocusNodes.value(type)) return node;
    auto* node = new MyFocusNode(QStringLiteral("home-title-button"), type, this);
    node->setDebugLabel(type);
    // One listener per node: the inline and the floating bar hand the node back and forth.
    connect(node, &ui::FocusNode::focusChanged, this, [this, type](bool hasFocus, bool restored) {
        // Focus given back as a route above closes is no new choice of the tab.
        restored ? setTabFocused(type, true) : onTabFocusChanged(type, hasFocus);
    });
    tabFocusNodes.insert(type, node);
    return node;
}

void CommonHomeScreenController::onTabFocusChanged(const QString& type, bool hasFocus) {
    // The state is written for gain and loss alike, so the button left behind is drawn unfocused
    // even if no selection follows.
    setTabFocused(type, hasFocus);
    if (!hasFocus) return;
    // On the floating bar the focus moves between tabs without selecting them.
    if (floatingTitle() && currentType() != QLatin1String("all")) return;
    // Reached on the inline bar or when leaving "all". In the second case the floating bar is
    // still up and has to go before the new tab is selected: moving from "all" to "tv" lowers it
    // and then loads "tv".
    if (type != QLatin1String("all")) floatingTitle.set(false);
    bigTitleSelected(type);
}

void CommonHomeScreenController::setTabFocused(const QString& type, bool focused) {
    // Changing the map through update is what tells its readers; the insert replaces an existing
    // entry for the type.
    tabFocused.update([&](QMap<QString, bool>& map) { map.insert(type, focused); });
}

// --- start-up tasks ---

QCoro::Task<> CommonHomeScreenController::updateApp() {
    const QString version = services::app_info::version();
    print(QStringLiteral("version: ") + version + QStringLiteral("+") +
          services::app_info::buildNumber());
    // The check waits 3 s after start-up and ends quietly if the controller has closed by then.
    if (!co_await kit::guarded(this, kit::delay(kUpdateDelayMs, this))) co_return;
    // Every desktop takes the desktop check, with the entry of the desktop we follow (entry 0).
    auto provider = recommandProvider_;
    try {
        const auto answer =
            co_await kit::guarded(this, [&] { return provider->updateMacWindowsApp(); });
        if (!answer) co_return;
        const kit::HttpReply& reply = *answer;
        const kit::json::Json* body = reply.map();
        if (!body) co_return;
        auto parsed = kit::json::tryParse<AppUpdateEntity>(*body);
        if (!parsed) co_return;
        print(QString::fromUtf8(kit::config::redactedBody(reply)));
        const QString local = services::app_info::version();
        // The entry and its version are both optional in the answer; without them there is nothing
        // to compare and no dialog.
        if (parsed->data.empty() || !parsed->data.front().vCode) co_return;
        if (needUpdate(local, *parsed->data.front().vCode)) {
            // Set before the dialog is opened, so that the delayed first focus in startFirstPage
            // already sees it.
            updateDialogShown = true;
            if (kit::Route* dialog = showUpdateDialogWindows(*parsed)) {
                connect(dialog, &kit::Route::finished, this, [this] { focusAfterUpdateDialog(); });
            }
        }
    } catch (const std::exception& e) {
        print(QStringLiteral("检查更新失败: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CommonHomeScreenController::checkPlayerGuide() {
    // Held locally, and nothing of the controller is used after the await, so this task needs no
    // guard against the controller ending first.
    auto provider = homeCacheProvider_;
    try {
        const kit::json::Json body = co_await provider->getPlayerGuideVideoUrl();
        // Only a mobile build opens the guide; the desktop drops the answer.
        (void)kit::json::at(body, "data.0.v_code", kit::json::Kind::Any);
    } catch (const std::exception& e) {
        print(QStringLiteral("获取引导视频失败: ") + QString::fromUtf8(e.what()));
    }
}

// --- platform channels ---

QCoro::Task<MethodResult> CommonHomeScreenController::getSign() {
    try {
        // Looked up for each call instead of being held as a member; the local pointer keeps the
        // provider through the await. Both channels use this method, and an exception goes back to
        // the caller as an error result.
        auto provider = kit::find<PlayerProvider>();
        const QString sign = co_await provider->getVideoSign();
        co_return MethodResult::success(sign);
    } catch (const std::exception& e) {
        co_return MethodResult::error(QStringLiteral("getSign"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<MethodResult> CommonHomeScreenController::sendPlayCount(const QVariant& argument,
                                                                    bool printResult) {
    // The id has to arrive as text: a number such as 42 is answered with "bad-argument" and
    // nothing is sent.
    if (!isText(argument)) co_return badArgument(QStringLiteral("sendPlayCount"));
    // Copied before the await, as the argument is only a reference into the calling handler's
    // data.
    const QString id = argument.toString();
    try {
        auto provider = kit::find<PlayerProvider>();
        const QString result = co_await provider->videViewUpdate(id);
        if (printResult)
            print(QStringLiteral("sendPlayCount: ") + id + QStringLiteral(" ") + result);
        co_return MethodResult::success(result);
    } catch (const std::exception& e) {
        co_return MethodResult::error(QStringLiteral("sendPlayCount"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<MethodResult> CommonHomeScreenController::_platformCallHandler(MethodCall call) {
    // A reference into the handler's own copy of the call, which lives as long as the coroutine
    // does, so it stays valid across the awaits below.
    const QString& method = call.method;
    if (method == QLatin1String("goToVipPage")) {
        kit::Navigator::instance().push(QStringLiteral("/vip-center"));
        co_return MethodResult::success();
    }
    if (method == QLatin1String("onUpdateVideoPlayerProgress")) {
        if (call.arguments.typeId() != QMetaType::QVariantMap) co_return badArgument(method);
        const QVariantMap map = call.arguments.toMap();
        const auto vid = integerArgument(map, QStringLiteral("vid"));
        const auto index = integerArgument(map, QStringLiteral("index"));
        const auto duration = integerArgument(map, QStringLiteral("duration"));
        // Tests for presence only, so a progress or an index of 0 is accepted.
        if (!vid || !index || !duration) co_return badArgument(method);
        // The caller is answered without waiting for the update, so success means that the
        // arguments were accepted, not that the progress has been stored.
        kit::spawn(updateVideoProgress(*vid, *index, *duration), "updateVideoProgress");
        co_return MethodResult::success();
    }
    if (method == QLatin1String("playerGuideActivityFinished")) {
        if (!isText(call.arguments)) co_return badArgument(method);
        const QString language = call.arguments.toString();
        // The call is answered first and the language applied 300 ms later, because that step
        // replaces the whole page stack.
        kit::singleShot(kLanguageStepMs, this, [this, language] { applyGuideLanguage(language); });
        co_return MethodResult::success(QString());
    }
    if (method == QLatin1String("getSign")) co_return co_await getSign();
    if (method == QLatin1String("sendPlayCount"))
        co_return co_await sendPlayCount(call.arguments, true);
    print(QStringLiteral("未实现的方法: ") + method);
    co_return MethodResult::notImplemented();
}

// Offers only two of the other channel's methods, through the same helpers; here the play count's
// result is not printed.
QCoro::Task<MethodResult> CommonHomeScreenController::_signPlatformCallHandler(MethodCall call) {
    if (call.method == QLatin1String("getSign")) co_return co_await getSign();
    if (call.method == QLatin1String("sendPlayCount"))
        co_return co_await sendPlayCount(call.arguments, false);
    print(QStringLiteral("未实现的方法: ") + call.method);
    co_return MethodResult::notImplemented();
}

void CommonHomeScreenController::applyGuideLanguage(const QString& argument) {
    // Falls back to a storage object of its own when none is registered, so the language can be
    // read and saved either way.
    std::shared_ptr<GlobalStorage> storage = kit::isRegistered<GlobalStorage>()
                                                 ? kit::find<GlobalStorage>()
                                                 : std::make_shared<GlobalStorage>();
    if (storage->lang() == argument) return;
    // "1" is Uyghur, anything else Chinese; the store keeps the code every other reader expects.
    const QString language =
        argument == QLatin1String("1") ? QStringLiteral("ug") : QStringLiteral("zh");
    // Locale and stored language are both set before the navigation below, so that the new home
    // page is built in the new language.
    kit::Translations::instance().setLocale(language, QStringLiteral("CN"));
    storage->setLang(language);
    // The new home page replaces this controller: nothing of it is touched after this.
    kit::Navigator::instance().clearAndPush(QStringLiteral("/"));
}
