#pragma once
// The whole state of one detail page: the title's detail and its comments, page by page, the
// episode groups and the shown group, the focus nodes of every focusable control with their
// group tags, the arrow flags of the two strips, the favourite toggle and the comment like.
// The page renders these fields and calls these operations.
//
// `data` holds the page's entity through a shared pointer, the same one that
// CurrentPlayerController.data holds after a load: the favourite flag and the episode marks are
// written into it, and both holders are refreshed.
//
// Every detail and comment request carries a generation. A reply older than the newest request
// of its kind is dropped and changes nothing: a page still in flight when a login reloads the
// comments cannot append to the reloaded list, nor a reply sent before the login overwrite the
// one sent after it.

#include "db/video.h"
#include "events/event_bus.h"
#include "models/comment_list_entity.h"
#include "models/video_detail_entity.h"
#include "screens/detail/big_ji.h"
#include "views/my_focus_node.h"

#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "ui/scroll/scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Route;
}
class VideoProvider;
class CollectProvider;

class MovieDetailScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr qint64 kCommentLimit = 12;
    static constexpr int kGroupSize = 20;
    static constexpr double kPagingDistance = 20;  // design units, scaled
    static constexpr double kArrowEdge = 10;       // logical pixels of the strips' offsets
    static constexpr int kFirstFocusMs = 30;
    static constexpr int kSignDelayMs = 2000;
    static constexpr int kHistoryDelayMs = 300;

    // Finds the VideoProvider and the CollectProvider the page registers first.
    MovieDetailScreenController();
    ~MovieDetailScreenController() override;

    ui::ScrollController* commentScroll;
    ui::ScrollController* detailScroll;
    kit::Rx<bool> isDetailTab{true};
    std::shared_ptr<VideoProvider> videoProvider;
    std::shared_ptr<CollectProvider> collectProvider;
    qint64 page = 1;
    bool hasMore = false;
    qint64 videoId = 0;
    MyFocusNode* detailTabFocus;
    MyFocusNode* commentTabFocus;
    MyFocusNode* playFocus;
    MyFocusNode* collectFocus;
    MyFocusNode* vipFocus;
    kit::Rx<bool> playFocused{false};
    kit::Rx<bool> collectFocused{false};
    kit::Rx<bool> vipFocused{false};
    kit::Rx<bool> groupRightArrow{true};
    kit::Rx<bool> groupLeftArrow{false};
    kit::Rx<bool> albumRightArrow{true};
    kit::Rx<bool> albumLeftArrow{true};
    kit::Rx<Video> historyRow{Video{}};
    kit::Rx<std::shared_ptr<VideoDetailEntity>> data;  // never null
    kit::Rx<CommentListEntity> loadedComments{placeholderComments()};
    bool loading = false;
    // Positions into the current entity's childList of the shown group's episodes (at most 20).
    kit::Rx<std::vector<int>> shownEpisodes;
    kit::Rx<std::vector<BigJi>> episodeGroups;
    kit::Rx<std::vector<ActorList>> cast;
    QMap<int, MyFocusNode*> episodeFocusNodes;  // owned by the controller
    QMap<int, MyFocusNode*> groupFocusNodes;
    QMap<int, MyFocusNode*> albumFocusNodes;
    kit::Rx<QMap<int, bool>> episodeFocused;
    kit::Rx<QMap<int, bool>> albumFocused;
    kit::Rx<QMap<int, bool>> groupFocused;
    EventSubscription loginSubscription;
    kit::Rx<bool> descriptionFocused{false};
    kit::Rx<bool> commentTabFocused{false};
    kit::Rx<bool> detailTabFocused{false};
    ui::ScrollController* groupScroll;
    ui::ScrollController* albumScroll;
    QMap<int, ui::FocusNode*> commentFocusNodes;
    kit::Rx<QMap<int, bool>> commentFocused;

    void onInit() override;
    void onReady() override;
    void onClose() override;

    QCoro::Task<> getDetail();
    void updateViewHistory();
    void updateBigJi();
    void selectedBigJi(int group);
    void selectedSmallItem(qint64 index);
    QCoro::Task<> getComment();
    QCoro::Task<> zanComment(qint64 commentId);
    QCoro::Task<> collectVideo();

    MyFocusNode* getMovieJiFocusNode(int key);
    MyFocusNode* getBigJiFocusNode(int key);
    MyFocusNode* getBigToplamFocusNode(int key);
    ui::FocusNode* getCommentFocusNode(int key);

    // Both Play buttons: the history row's episode, else the title's first.
    void playFromHistory();
    // An episode cell: the episode at that position of the shown group.
    void playShownEpisode(int position);

    // The title shown (the placeholder until a load succeeds).
    const View& view() const { return data.value()->data.view; }
    // The shown group's episodes, in order.
    std::vector<ChildList> shownEpisodeItems() const;

    // Requests in flight and their generations (tests).
    bool detailLoadInFlight() const { return detailBusy_; }
    quint64 commentGeneration() const { return commentRequests_.current().value(); }

    static VideoDetailEntity placeholderDetail();
    static CommentListEntity placeholderComments();

  private:
    void onCommentScroll();
    void onGroupScroll();
    void onAlbumScroll();
    // Refreshes the entity's holders after a write into it.
    void entityChanged();
    // Makes the current-player state hold this page's title before a play action.
    void shareEntity();
    void play(qint64 index);
    // The favourite's repeat after a login: waits for the detail reload in flight, then toggles
    // only while the title is still not a favourite.
    void collectAfterLogin();
    void whenDetailSettled(std::function<void(bool ok)> fn);
    void settleDetail(bool ok);
    MyFocusNode* keptNode(QMap<int, MyFocusNode*>& nodes, kit::Rx<QMap<int, bool>>& flags, int key,
                          std::optional<QString> tag);

    kit::Latest detailRequests_;
    kit::Latest commentRequests_;
    bool detailBusy_ = false;
    std::vector<std::function<void(bool)>> detailWaiters_;
};
