/*
 * Loads one title's detail and comments, cuts its episodes into groups, and starts playback,
 * favourite and like requests. onInit sets videoId, which the first loads spawned by onReady need;
 * a login event spawns both loads again. The parsed entity is shared by pointer with
 * CurrentPlayerController when that is registered, so episode marks and the favourite flag are
 * edited in place and announced through entityChanged. shownEpisodes holds positions in that
 * entity's childList, not copies, so its readers check the bounds again. Detail and comment loads
 * take tickets, so a superseded reply is dropped.
 */
#include "screens/detail/movie_detail_screen_controller.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "providers/collect_provider.h"
#include "providers/player_provider.h"
#include "providers/video_provider.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/global_storage.h"
#include "tools/history_tool.h"
#include "tools/nav_utils.h"

#include "kit/config.h"
#include "kit/console.h"
#include "kit/json.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "ui/screen_scale.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

using kit::print;

// The texts of the success notices; the second word of the first and the third word of the
// third begin with U+0626 followed by U+200D.
const QString kAddedText = QStringLiteral("ساقلاش ئ\u200Dۇتۇقلۇق بولدى");
const QString kCancelledText = QStringLiteral("ساقلاش بىكار قىلىندى");
const QString kLikedText = QStringLiteral("يۈرەك بىرىش ئ\u200Dۇتۇقلۇق بولدى");
const QString kErrorText = QStringLiteral("خاتالىق كۆرۈلدى");

// Yields an empty string when there is no map or no such path, so callers comparing with "add" or
// "cancel" simply match neither.
QString infoOf(const kit::HttpReply& reply) {
    const kit::json::Json* body = reply.map();
    if (!body) return {};
    return kit::json::text(*body, "data.info").valueOr(QString());
}

// Checks the registration at each call rather than keeping a pointer; callers must test for null.
std::shared_ptr<CurrentPlayerController> currentPlayer() {
    if (!kit::isRegistered<CurrentPlayerController>()) return nullptr;
    return kit::find<CurrentPlayerController>();
}

}  // namespace

VideoDetailEntity MovieDetailScreenController::placeholderDetail() {
    return CurrentPlayerController::placeholderDetail();
}

CommentListEntity MovieDetailScreenController::placeholderComments() {
    CommentListEntity e;
    e.code = 200;
    e.msg = QString();
    e.commentData.comment = 0;
    return e;
}

// Scroll controllers and nodes are children of the controller, which owns them through QObject.
// The detail starts as a placeholder rather than null, so code that dereferences data.value()
// works before the first reply.
MovieDetailScreenController::MovieDetailScreenController()
    : commentScroll(new ui::ScrollController(this)),
      detailScroll(new ui::ScrollController(this)),
      videoProvider(kit::find<VideoProvider>()),
      collectProvider(kit::find<CollectProvider>()),
      detailTabFocus(new MyFocusNode(QStringLiteral("top-button"), QStringLiteral("0"), this)),
      commentTabFocus(new MyFocusNode(QStringLiteral("top-button"), QStringLiteral("0"), this)),
      playFocus(new MyFocusNode(QStringLiteral("center-button"), QStringLiteral("0"), this)),
      collectFocus(new MyFocusNode(QStringLiteral("center-button"), QStringLiteral("0"), this)),
      vipFocus(new MyFocusNode(QStringLiteral("center-button"), QStringLiteral("0"), this)),
      data(std::make_shared<VideoDetailEntity>(placeholderDetail())),
      groupScroll(new ui::ScrollController(this)),
      albumScroll(new ui::ScrollController(this)) {
    detailTabFocus->setDebugLabel(QStringLiteral("detail-tab"));
    commentTabFocus->setDebugLabel(QStringLiteral("comment-tab"));
    playFocus->setDebugLabel(QStringLiteral("play"));
    collectFocus->setDebugLabel(QStringLiteral("collect"));
    vipFocus->setDebugLabel(QStringLiteral("vip"));
}

// Covers a controller that is destroyed without onClose having run.
MovieDetailScreenController::~MovieDetailScreenController() {
    loginSubscription.cancel();
}

void MovieDetailScreenController::onInit() {
    const QString id = kit::Navigator::instance().parameter(QStringLiteral("id"));
    // The whole text must be a number: "12" sets 12, while "12a" or an empty text leaves videoId
    // as it was and only prints a line. The loads in onReady still run in that case.
    bool ok = false;
    const qint64 parsed = id.toLongLong(&ok);
    if (!id.isNull() && ok) {
        videoId = parsed;
    } else {
        print(QStringLiteral("video detail: no id parameter"));
    }

    loginSubscription =
        EventBusUtils::_getInstance().bus.on<LoginEvent>(this, [this](const LoginEvent& event) {
            if (event.action != QLatin1String("login")) return;
            // The reloaded comments start again from page 1; a page still in flight is dropped.
            page = 1;
            hasMore = false;
            // A QCoro task runs at once up to its first wait, so detailBusy_ is already true when
            // getDetail() returns. collectAfterLogin depends on this to notice that the favourite
            // flag is being reloaded.
            kit::spawn(getDetail(), QStringLiteral("getDetail"));
            kit::spawn(getComment(), QStringLiteral("getComment"));
        });

    page = 1;
    hasMore = false;
    connect(commentScroll, &ui::ScrollController::offsetChanged, this,
            [this] { onCommentScroll(); });

    kit::singleShot(kFirstFocusMs, this, [this] { playFocus->requestFocus(); });
    // The provider is looked up when the timer fires, not now, so one registered in the meantime
    // is still found.
    kit::singleShot(kSignDelayMs, this, [] {
        if (!kit::isRegistered<PlayerProvider>()) return;
        auto provider = kit::find<PlayerProvider>();
        kit::spawn(provider->getVideoSign(false), QStringLiteral("getVideoSign"));
    });

    // The nodes' focus is mirrored into observable flags, so what is drawn can follow the flags
    // instead of listening to the nodes.
    connect(playFocus, &ui::FocusNode::focusChanged, this, [this](bool f) { playFocused.set(f); });
    connect(vipFocus, &ui::FocusNode::focusChanged, this, [this](bool f) { vipFocused.set(f); });
    connect(collectFocus, &ui::FocusNode::focusChanged, this,
            [this](bool f) { collectFocused.set(f); });

    connect(groupScroll, &ui::ScrollController::offsetChanged, this, [this] { onGroupScroll(); });
    connect(albumScroll, &ui::ScrollController::offsetChanged, this, [this] { onAlbumScroll(); });
}

void MovieDetailScreenController::onReady() {
    print(QStringLiteral("video id  ") + QString::number(videoId));
    // The two loads run side by side; neither waits for the other, and either may fail alone.
    kit::spawn(getDetail(), QStringLiteral("getDetail"));
    kit::spawn(getComment(), QStringLiteral("getComment"));
}

void MovieDetailScreenController::onClose() {
    loginSubscription.cancel();
}

// --- detail ---

QCoro::Task<> MovieDetailScreenController::getDetail() {
    // Taking a ticket makes an earlier load stale. Each later exit of the newest load passes
    // through settleDetail, whereas a stale one returns without it and leaves detailBusy_ set for
    // the load that replaced it.
    const kit::Latest::Ticket ticket = detailRequests_.next();
    detailBusy_ = true;
    // The local pointer keeps the provider alive across the wait, even if the controller goes away
    // meanwhile.
    auto provider = videoProvider;
    kit::HttpReply reply;
    try {
        // A newer load decides.
        auto answer = co_await kit::guarded(this, detailRequests_, ticket, [&] {
            return provider->getVideoDetail(QString::number(videoId));
        });
        // No member may be touched on this path, as the controller may be gone by now.
        if (!answer) co_return;
        reply = std::move(*answer);
    } catch (const std::exception& e) {
        print(QStringLiteral("getVideoDetail: ") + QString::fromUtf8(e.what()));
    }

    // A call that threw leaves the reply as it was default-built; without a status the load fails
    // with a printed line and no dialog.
    if (!reply.status) {
        print(QStringLiteral("获取数据出错了-----"));
        settleDetail(false);
        co_return;
    }
    // Code 2 is an ordinary error here, unlike in collectVideo, where it opens the login prompt.
    if (!reply.isOk() || reply.hasCode(2)) {
        ShowErrorDialog(kErrorText);
        settleDetail(false);
        co_return;
    }
    const kit::json::Json* body = reply.map();
    if (!reply.hasCode(1) || !body) {
        settleDetail(false);
        co_return;
    }
    auto parsed = kit::json::tryParse<VideoDetailEntity>(*body);
    if (!parsed) {
        print(QStringLiteral("video detail: ") +
              (parsed.error ? parsed.error->message() : QStringLiteral("parse failed")));
        settleDetail(false);
        co_return;
    }

    // Each load makes a new entity instead of overwriting the old one, so holders of the old
    // pointer keep a consistent title. The same pointer goes to the player state, which makes
    // later episode marks visible in both places.
    auto entity = std::make_shared<VideoDetailEntity>(std::move(*parsed.value));
    data.set(entity);
    if (auto current = currentPlayer()) current->data.set(entity);

    const View& v = entity->data.view;
    print(QStringLiteral("actors ") + QString::number(v.actorList.size()));
    cast.update([&](std::vector<ActorList>& list) { list = v.actorList; });
    // The title's own members' flag, not the viewer's membership.
    saveVipState(v.isVip.value_or(false));

    // The order matters: data is already set because updateBigJi reads view(), and the groups must
    // exist before selectedBigJi can flag one. A reload therefore always returns to the first
    // group.
    updateBigJi();
    if (!episodeGroups().empty()) {
        selectedBigJi(0);
    } else {
        // Positions left from an earlier entity would point into a list that is now empty.
        shownEpisodes.set({});
    }

    // Spawned rather than awaited, so settling the detail does not depend on how long the storage
    // takes.
    kit::spawn(
        saveVideo(kit::Time::now(), v.thumb, v.title, v.itemType.value_or(QString()), videoId),
        QStringLiteral("saveVideo"));
    updateViewHistory();
    // Comes last so that the waiters already see the new entity and its flags.
    settleDetail(true);
}

// The flag is cleared and the list moved out before the first callback runs. A callback may thus
// start a load or add a waiter without disturbing this loop; the new waiter is kept for the next
// settling.
void MovieDetailScreenController::settleDetail(bool ok) {
    detailBusy_ = false;
    auto waiters = std::move(detailWaiters_);
    detailWaiters_.clear();
    for (auto& fn : waiters) fn(ok);
}

// Stores the callback even when nothing is loading, in which case it would wait for the next load.
// Callers that want an immediate answer check detailBusy_ first. A callback runs once.
void MovieDetailScreenController::whenDetailSettled(std::function<void(bool)> fn) {
    detailWaiters_.push_back(std::move(fn));
}

void MovieDetailScreenController::updateViewHistory() {
    kit::singleShot(kHistoryDelayMs, this, [this] {
        // The lambda captures nothing and takes its inputs as parameters: a coroutine copies
        // parameters into its frame, while captures would die with the lambda object when this
        // timer callback returns, before the lookup ends.
        auto lookup = [](MovieDetailScreenController* self, qint64 id) -> QCoro::Task<> {
            const auto answer = co_await kit::guarded(self, getVideoInfo(id));
            // The outer optional is empty when the guard stopped the call, the inner one when no
            // row was found.
            if (!answer || !*answer) co_return;
            const std::optional<Video>& row = *answer;
            self->historyRow.set(*row);
            print(QStringLiteral(" --video  ") + QString::number(row->id) + QLatin1Char(' ') +
                  (row->lastIndex ? QString::number(*row->lastIndex) : QStringLiteral("null")) +
                  QLatin1Char(' ') + row->title.value_or(QStringLiteral("null")));
            // The focus look is always drawn from the focus state: no highlight mode to switch.
            if (row->id <= 0) co_return;
            // Read after the wait, so the marks go to the entity held now, even if a reload
            // replaced it during the lookup.
            auto entity = self->data.value();
            for (int position : self->shownEpisodes()) {
                if (position < 0 || position >= int(entity->data.view.childList.size())) continue;
                ChildList& episode = entity->data.view.childList[size_t(position)];
                // Compares the episodes' own index values, not list positions: a lastIndex of 7
                // marks the episode whose index is 7, wherever it stands. If either value is
                // absent, the episode is unmarked.
                episode.selected =
                    row->lastIndex && episode.index && *episode.index == *row->lastIndex;
            }
            // The positions themselves are unchanged, so observers must be told explicitly that
            // the episodes behind them differ.
            self->shownEpisodes.refresh();
            self->entityChanged();
        };
        kit::spawn(lookup(this, view().id.value_or(0)), QStringLiteral("getVideoInfo"));
    });
}

// Both ends of a group are inclusive, zero-based positions, and the last group is cut at the
// list's end. If kGroupSize were 30, 65 episodes would give 0-29, 30-59 and 60-64. No episodes
// give no groups, and none starts selected.
void MovieDetailScreenController::updateBigJi() {
    const int n = int(view().childList.size());
    std::vector<BigJi> groups;
    for (int start = 0; start < n; start += kGroupSize)
        groups.push_back(BigJi{start, std::min(start + kGroupSize - 1, n - 1), false});
    episodeGroups.set(std::move(groups));
}

// Fills shownEpisodes with the group's positions and flags its tab. With groups of 30 and 65
// episodes, group 2 gives 60 to 64. A group outside the range gives an empty list and leaves every
// tab unselected.
void MovieDetailScreenController::selectedBigJi(int group) {
    const int n = int(view().childList.size());
    std::vector<int> shown;
    for (int position = group * kGroupSize; position < (group + 1) * kGroupSize && position < n;
         ++position)
        if (position >= 0) shown.push_back(position);
    shownEpisodes.update([&](std::vector<int>& list) { list = std::move(shown); });
    episodeGroups.update([&](std::vector<BigJi>& groups) {
        for (size_t i = 0; i < groups.size(); ++i) groups[i].selected = int(i) == group;
    });
}

// The argument is an episode's index value, not its position. Shown episodes that do not match are
// unmarked in the same pass, and the marks are written into the shared entity.
void MovieDetailScreenController::selectedSmallItem(qint64 index) {
    auto entity = data.value();
    for (int position : shownEpisodes()) {
        if (position < 0 || position >= int(entity->data.view.childList.size())) continue;
        ChildList& episode = entity->data.view.childList[size_t(position)];
        episode.selected = episode.index && *episode.index == index;
    }
    shownEpisodes.refresh();
    entityChanged();
}

// Returns copies in shown order and skips positions outside the list. Later changes to the marks
// do not reach these copies, so call it again after a refresh.
std::vector<ChildList> MovieDetailScreenController::shownEpisodeItems() const {
    std::vector<ChildList> items;
    const auto& list = view().childList;
    for (int position : shownEpisodes())
        if (position >= 0 && position < int(list.size())) items.push_back(list[size_t(position)]);
    return items;
}

// Needed after in-place edits, because the pointer stays the same and no set announces them. The
// player state is refreshed only if it holds this very entity; another title's entity is left
// alone.
void MovieDetailScreenController::entityChanged() {
    data.refresh();
    if (auto current = currentPlayer(); current && current->data.value() == data.value())
        current->data.refresh();
}

// --- comments ---

QCoro::Task<> MovieDetailScreenController::getComment() {
    const kit::Latest::Ticket ticket = commentRequests_.next();
    // The page is remembered because a login can reset it to 1 during the wait; the reply must be
    // handled as the page that was asked for.
    const qint64 asked = page;
    print(QStringLiteral("comment ") + QString::number(videoId) + QLatin1Char(' ') +
          QString::number(asked));
    auto provider = videoProvider;
    kit::HttpReply reply;
    try {
        // An older reply changes nothing; the newer request resets the flag itself.
        auto answer = co_await kit::guarded(this, commentRequests_, ticket, [&] {
            return provider->getCommentList(QString::number(videoId), asked);
        });
        if (!answer) co_return;
        reply = std::move(*answer);
    } catch (const std::exception& e) {
        print(QStringLiteral("getCommentList: ") + QString::fromUtf8(e.what()));
    }

    // Stays false for a thrown call, a bad code or a failed parse. If page 3 fails, page goes back
    // to 2, so the next scroll asks for 3 again; a failed page 1 stays at 1.
    bool applied = false;
    const kit::json::Json* body = reply.map();
    if (reply.isOk() && reply.hasCode(1) && body) {
        auto parsed = kit::json::tryParse<CommentListEntity>(*body);
        if (parsed) {
            applied = true;
            // A full page is taken to mean that more may follow. When the total is an exact
            // multiple of the limit, one extra request returns an empty page and ends the paging.
            // A failure leaves hasMore untouched, which keeps the retry possible.
            hasMore = qint64(parsed->commentData.commentList.size()) >= kCommentLimit;
            // The first page replaces the whole entity, so a reload drops old comments. Later
            // pages append their comments and keep the other fields, such as the count, from the
            // first page.
            if (asked < 2) {
                loadedComments.update([&](CommentListEntity& e) { e = std::move(*parsed.value); });
            } else {
                loadedComments.update([&](CommentListEntity& e) {
                    auto& list = e.commentData.commentList;
                    for (auto& comment : parsed->commentData.commentList)
                        list.push_back(std::move(comment));
                });
            }
        }
    }
    // A further page that failed is asked for again by the next scroll instead of being skipped.
    if (!applied && asked > 1 && page == asked) page = asked - 1;
    loadedComments.refresh();
    // Cleared after success and failure alike; otherwise one failed page would block all further
    // paging.
    loading = false;
}

void MovieDetailScreenController::onCommentScroll() {
    const double distance = std::abs(commentScroll->maxScrollExtent() - commentScroll->offset());
    // The distance to the end is compared in scaled units. hasMore is false until a first page has
    // been applied, so scrolling during that load asks for nothing.
    if (distance < ui::w(kPagingDistance) && hasMore && !loading) {
        // Both are set before the spawn: getComment reads page as soon as it starts, and loading
        // stops the following scroll events from asking for more pages meanwhile.
        page += 1;
        loading = true;
        kit::spawn(getComment(), QStringLiteral("getComment"));
    }
}

QCoro::Task<> MovieDetailScreenController::zanComment(qint64 commentId) {
    // Held weakly, so the pointer turns null if the notice's route is deleted during the request.
    const QPointer<kit::Route> notice = ShowWaitingDialog();
    auto provider = videoProvider;
    // Copied before the wait because it is printed afterwards, when the controller may no longer
    // exist.
    const QString id = QString::number(videoId);
    // A failed call reads as a failed reply.
    std::optional<kit::HttpReply> reply = kit::HttpReply{};
    try {
        reply = co_await kit::guarded(
            this, [&] { return provider->postZanComment(id, QString::number(commentId)); });
    } catch (const std::exception& e) {
        print(QStringLiteral("postZanComment: ") + QString::fromUtf8(e.what()));
    }
    // The print and the notice's close belong to the press, whether or not the page still lives.
    print(id + QLatin1Char(' ') + QString::number(commentId));
    CloseWaitingDialog(notice);
    // An empty optional means that the page has gone, unlike a failed reply. After a valid reply,
    // anything but "add" ends without a notice.
    if (!reply) co_return;
    if (reply->isOk() && reply->hasCode(1) && infoOf(*reply) == QLatin1String("add"))
        ShowSuccessDialog(kLikedText);
}

// --- favourite ---

QCoro::Task<> MovieDetailScreenController::collectVideo() {
    const QPointer<kit::Route> notice = ShowWaitingDialog();
    auto provider = collectProvider;
    // A failed call reads as a failed reply.
    std::optional<kit::HttpReply> answer = kit::HttpReply{};
    try {
        answer = co_await kit::guarded(
            this, [&] { return provider->collectVideo(QString::number(videoId)); });
    } catch (const std::exception& e) {
        print(QStringLiteral("collectVideo: ") + QString::fromUtf8(e.what()));
    }
    // Closed before any branch, so the login prompt or a success notice opens after the waiting
    // notice has been dealt with.
    CloseWaitingDialog(notice);
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    if (!reply.isOk()) co_return;
    if (reply.hasCode(2)) {
        // The prompt outlives the page's scope: its action checks that the controller lives.
        QPointer<MovieDetailScreenController> self(this);
        ShowLoginDialog([self] {
            if (self && !self->isClosed()) self->collectAfterLogin();
        });
        co_return;
    }
    if (!reply.hasCode(1)) co_return;
    print(QString::fromUtf8(kit::config::redactedBody(reply.bodyBytes())));
    const QString info = infoOf(reply);
    // Taken after the wait, since a reload may have replaced the entity. No wait follows, so the
    // reference stays valid to the end.
    View& v = data.value()->data.view;
    // The flag follows the service's answer instead of being flipped locally; any other answer
    // leaves it as it was.
    if (info == QLatin1String("add")) {
        ShowSuccessDialog(kAddedText);
        v.isCollection = QStringLiteral("1");
    } else if (info == QLatin1String("cancel")) {
        ShowSuccessDialog(kCancelledText);
        v.isCollection = QStringLiteral("0");
    }
    entityChanged();
}

// Waits up to twice before toggling: first for the login prompt to finish, then for a detail load
// still in flight. If neither applies, it goes on at once.
void MovieDetailScreenController::collectAfterLogin() {
    // The service toggles: an account that already held the title would lose it. So the retry
    // reads the flag of the detail the login reloads, and toggles only to add.
    QPointer<MovieDetailScreenController> self(this);
    auto toggleIfNotFavourite = [self] {
        if (!self || self->isClosed()) return;
        // A detail without the flag counts as "0", so it is added; any value other than "0" counts
        // as already held.
        if (self->view().isCollection.value_or(QStringLiteral("0")) != QLatin1String("0")) return;
        kit::spawn(self->collectVideo(), QStringLiteral("collectVideo"));
    };
    auto afterReload = [self, toggleIfNotFavourite] {
        if (!self || self->isClosed()) return;
        // Tested when the prompt has finished, not when the login arrived. If the reload has
        // settled by then, the flag is fresh and no waiter is needed, and one added now would wait
        // for another load.
        if (!self->detailBusy_) {
            toggleIfNotFavourite();
            return;
        }
        self->whenDetailSettled([toggleIfNotFavourite](bool ok) {
            // A failed reload shows its notice; the viewer can press again.
            if (ok) toggleIfNotFavourite();
        });
    };
    // The prompt closes itself by a blind back shortly after the login: the toggle's own
    // notices must not open above it before, or that back would close them instead.
    kit::Route* top = kit::Navigator::instance().current();
    // The sheet may be the route's content itself or sit deeper inside it, hence both tests. With
    // any other route on top there is no prompt to wait for.
    if (top && top->isDialog() && top->content() &&
        (dynamic_cast<LoginPromptSheet*>(top->content()) ||
         top->content()->findChild<LoginPromptSheet*>())) {
        // With this controller as context, Qt drops the connection when it is destroyed; the
        // single-shot type keeps it to one run.
        connect(
            top, &kit::Route::finished, this, [afterReload] { afterReload(); },
            Qt::SingleShotConnection);
        return;
    }
    afterReload();
}

// --- play ---

void MovieDetailScreenController::shareEntity() {
    // After a back from a second detail page, or a login that reloads both, the current-player
    // state may hold the other title.
    if (auto current = currentPlayer()) current->data.set(data.value());
}

void MovieDetailScreenController::play(qint64 index) {
    // Set before the player page is spawned, so the page finds the chosen episode. Callers share
    // the entity first, so that the index and the title belong together.
    if (auto current = currentPlayer()) current->currentIndex.set(index);
    selectedSmallItem(index);
    kit::spawn(goToPlayerPage(), QStringLiteral("goToPlayerPage"));
}

// Resumes the remembered episode if the title still has it. With episodes indexed 1 to 12, a
// lastIndex of 5 plays 5, while 40 plays the first one. Without episodes nothing opens.
void MovieDetailScreenController::playFromHistory() {
    shareEntity();
    const auto& episodes = view().childList;
    if (episodes.empty()) return;
    const Video& row = historyRow();
    if (row.lastIndex && row.id > 0) {
        for (const ChildList& episode : episodes) {
            if (episode.index && *episode.index == *row.lastIndex) {
                play(*row.lastIndex);
                return;
            }
        }
        // An index that names no episode of the title plays its first one.
    }
    play(episodes.front().index.value_or(0));
}

// Goes from cell to list position to episode index. With groups of 30 and the second one shown,
// cell 4 holds position 34, and the index stored in childList[34] is played.
void MovieDetailScreenController::playShownEpisode(int position) {
    shareEntity();
    const auto& shown = shownEpisodes();
    if (position < 0 || position >= int(shown.size())) return;
    const int at = shown[size_t(position)];
    const auto& episodes = view().childList;
    if (at < 0 || at >= int(episodes.size())) return;
    play(episodes[size_t(at)].index.value_or(0));
}

// --- strips ---

void MovieDetailScreenController::onGroupScroll() {
    // Each arrow tells that there is more on its side. If kArrowEdge were 10 and max 1000, offset
    // 5 would show the right arrow only, 500 both and 995 the left only. The start is tested
    // first, so it wins when both edges overlap.
    const double offset = groupScroll->offset();
    const double max = groupScroll->maxScrollExtent();
    print(QStringLiteral("group offset ") + QString::number(offset));
    if (offset < kArrowEdge) {
        groupRightArrow.set(true);
        groupLeftArrow.set(false);
    } else if (offset > max - kArrowEdge) {
        groupRightArrow.set(false);
        groupLeftArrow.set(true);
    } else {
        groupRightArrow.set(true);
        groupLeftArrow.set(true);
    }
}

void MovieDetailScreenController::onAlbumScroll() {
    // Mirrors onGroupScroll: offset 0 is the right-hand edge, so only the left arrow shows there,
    // and only the right one near max.
    const double offset = albumScroll->offset();
    const double max = albumScroll->maxScrollExtent();
    // The album strip runs reversed: its start is at the right-hand edge.
    if (offset < kArrowEdge) {
        albumRightArrow.set(false);
        albumLeftArrow.set(true);
    } else if (offset > max - kArrowEdge) {
        albumRightArrow.set(true);
        albumLeftArrow.set(false);
    } else {
        albumRightArrow.set(true);
        albumLeftArrow.set(true);
    }
}

// --- nodes ---

MyFocusNode* MovieDetailScreenController::keptNode(QMap<int, MyFocusNode*>& nodes,
                                                   kit::Rx<QMap<int, bool>>& flags, int key,
                                                   std::optional<QString> tag) {
    // A kept node is returned as it is, so a rebuilt cell gets the same node back; the tag counts
    // only at the first creation. The flags map is captured by reference, so it must be a member
    // of the controller, never a local.
    if (MyFocusNode* node = nodes.value(key)) return node;
    auto* node = new MyFocusNode(std::move(tag), QStringLiteral("0"), this);
    connect(node, &ui::FocusNode::focusChanged, this, [&flags, key](bool hasFocus) {
        flags.update([&](QMap<int, bool>& map) { map.insert(key, hasFocus); });
    });
    nodes.insert(key, node);
    return node;
}

// Episodes, groups and albums have separate maps, so the same key can be used in all three without
// a clash.
MyFocusNode* MovieDetailScreenController::getMovieJiFocusNode(int key) {
    MyFocusNode* node =
        keptNode(episodeFocusNodes, episodeFocused, key, QStringLiteral("center-ji-button"));
    node->setDebugLabel(QStringLiteral("ji-") + QString::number(key));
    return node;
}

MyFocusNode* MovieDetailScreenController::getBigJiFocusNode(int key) {
    MyFocusNode* node = keptNode(groupFocusNodes, groupFocused, key, std::nullopt);
    node->setDebugLabel(QStringLiteral("group-") + QString::number(key));
    return node;
}

MyFocusNode* MovieDetailScreenController::getBigToplamFocusNode(int key) {
    MyFocusNode* node = keptNode(albumFocusNodes, albumFocused, key, std::nullopt);
    node->setDebugLabel(QStringLiteral("album-") + QString::number(key));
    return node;
}

// Same keep-and-reuse scheme as keptNode, written out here because comments use plain focus nodes,
// which that helper's map type cannot hold.
ui::FocusNode* MovieDetailScreenController::getCommentFocusNode(int key) {
    if (ui::FocusNode* node = commentFocusNodes.value(key)) return node;
    auto* node = new ui::FocusNode(QStringLiteral("comment-") + QString::number(key), this);
    connect(node, &ui::FocusNode::focusChanged, this, [this, key](bool hasFocus) {
        commentFocused.update([&](QMap<int, bool>& map) { map.insert(key, hasFocus); });
    });
    commentFocusNodes.insert(key, node);
    return node;
}
