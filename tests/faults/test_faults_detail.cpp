// The fault table of the detail page: the title's detail and comments as the page opens, the
// like on a comment and the favourite.

#include "fault_table.h"

#include "screens/detail/movie_detail_screen.h"
#include "screens/detail/movie_detail_screen_controller.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/nav_utils.h"

#include "service/catalogue_ids.h"

using faults::Branch;
using faults::Fault;
using faults::Row;
namespace ids = service::ids;

namespace {

// Describes four requests of the detail page as table rows: how each is sent, how it should end
// under each fault, what page state to read and what counts as success. The first two rows send by
// opening the page; the like and the favourite first need a logged-in user and a page already
// loaded, which openLoaded provides. The helpers look the controller up at each call, so no row
// holds on to a page. The rows capture the application's raw pointer, so they are built after it
// and cleared before it.
const std::string kDetail = "/app_tv_v1/Video/video_read_detail";
const std::string kComments = "/app_tv_v1/Video/comment_detail";
const std::string kLike = "/app_tv_v1/video/video_comment_hand";
const std::string kCollect = "/app_tv_v1/video/video_collection_add";

// Null when no detail page is found; the helpers and state readers below test for that before they
// use it.
std::shared_ptr<MovieDetailScreenController> controller() {
    auto* page = faults::page<MovieDetailScreenState>();
    return page ? page->controller() : nullptr;
}

// A page still without data has no id, which counts as 0 and so as not loaded. The id must be the
// one asked for and no load may be under way.
bool detailLoaded() {
    auto c = controller();
    return c && c->view().id.value_or(0) == ids::kSeries45 && !c->detailLoadInFlight();
}

// An empty list counts as not loaded, so the title opened here must have at least one comment.
bool commentsLoaded() {
    auto c = controller();
    return c && !c->loadedComments().commentData.commentList.empty();
}

// Finds the notice by its widget type, so another open dialog, such as a waiting notice, does not
// pass for success.
bool successShown() {
    return faults::App::dialogOf(
        [](QWidget* w) { return dynamic_cast<SuccessNoticeView*>(w) != nullptr; });
}

}  // namespace

class FaultsDetailTest : public faults::TableTest {
    Q_OBJECT
    int likesAnswered = 0;

    void buildRows() {
        faults::App* a = app.get();
        // Returns after two frames without waiting for a reply, because for the first two rows the
        // opening itself is the request under test.
        const auto openDetail = [a] {
            openMovieDetailPage(ids::kSeries45);
            a->frame();
            a->frame();
        };
        // Waits for the detail and the comments both: the like needs a comment to focus, and no
        // reply of the opening should still be due when the row's own request goes out.
        const auto openLoaded = [a, openDetail] {
            a->login();
            openDetail();
            support::waitFor([] { return detailLoaded() && commentsLoaded(); });
        };

        rows.push_back(
            Row{QStringLiteral("detail: getVideoDetail (Enter on a card: openMovieDetailPage)"),
                kDetail, [] {}, openDetail,
                [](Fault f) {
                    // A fault that brings no reply is only printed and an unreadable reply passes
                    // silently; the rest, `code` 2 among them, end in the error dialog.
                    switch (f) {
                        case Fault::Late:
                        case Fault::Drop:
                            return Branch::Print;  // no reply object at all
                        case Fault::Malformed:
                            return Branch::Nothing;
                        default:
                            return Branch::Error;
                    }
                },
                [] {
                    // "-" means there is no page, "0" a page whose detail never came.
                    auto c = controller();
                    return c ? QString::number(c->view().id.value_or(0)) : QStringLiteral("-");
                },
                QStringLiteral("0"),  // the placeholder stays
                detailLoaded, true});

        // The same opening sends this request too, but here each fault is expected to pass without
        // a sign, leaving the list at 0.
        rows.push_back(Row{QStringLiteral("detail: getCommentList (the page opening)"), kComments,
                           [] {}, openDetail, [](Fault) { return Branch::Nothing; },
                           [] {
                               auto c = controller();
                               return c ? QString::number(
                                              c->loadedComments().commentData.commentList.size())
                                        : QStringLiteral("-");
                           },
                           QStringLiteral("0"), commentsLoaded, true});

        rows.push_back(
            Row{QStringLiteral("detail: postZanComment (comments tab, Enter on a comment)"), kLike,
                [a, openLoaded] {
                    openLoaded();
                    auto c = controller();
                    // The first Enter, on the tab, brings up the comments, so that the send step
                    // has a comment to focus.
                    c->commentTabFocus->requestFocus();
                    a->settle();
                    a->key(Qt::Key_Return);
                },
                [a, this] {
                    // Counted before the key press: if 1 like was answered so far, success needs a
                    // count of 2, and an older answer cannot pass for this one.
                    likesAnswered = a->replies(kLike);
                    controller()->getCommentFocusNode(0)->requestFocus();
                    a->settle();
                    a->key(Qt::Key_Return);
                },
                [](Fault) { return Branch::Nothing; },
                [] {
                    auto c = controller();
                    return c ? QString::number(c->loadedComments().commentData.commentList.size())
                             : QStringLiteral("-");
                },
                std::nullopt,
                // The service toggles the like, so its success notice comes every other time: the
                // answered like with the waiting notice gone is the success here.
                [a, this] {
                    // The second half covers a like whose success notice is still open, when the
                    // dialog count is not 0.
                    return (a->replies(kLike) > likesAnswered && faults::App::dialogCount() == 0) ||
                           successShown();
                }});

        rows.push_back(
            Row{QStringLiteral("detail: collectVideo (Enter on the favourite button)"), kCollect,
                openLoaded,
                [a] {
                    controller()->collectFocus->requestFocus();
                    a->settle();
                    a->key(Qt::Key_Return);
                },
                [](Fault f) { return f == Fault::Code2 ? Branch::Login : Branch::Nothing; },
                [] {
                    // "?" stands for a page whose detail has no favourite mark, "-" for no page.
                    auto c = controller();
                    return c ? c->view().isCollection.value_or(QStringLiteral("?"))
                             : QStringLiteral("-");
                },
                std::nullopt, successShown});
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<faults::App>(
            QStringList{"/", "/common-home", "/login", "/vlc-player", "/star-show", "/vip-center"});
        buildRows();
    }
    void cleanupTestCase() {
        // The rows' closures hold the application's raw pointer, so they go first.
        rows.clear();
        app.reset();
    }
};

QTEST_MAIN(FaultsDetailTest)
#include "test_faults_detail.moc"
