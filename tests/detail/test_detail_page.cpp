// The detail page offscreen, driven by real key events: its sections by episode count, the
// first focus, left and right within the buttons, the cells and the strips, Play, the comments
// tab with its paging and like, and the cast row.

#include "detail_fixture.h"

#include "../support/animation_driver.h"
#include "../support/bidi_cases.h"

#include "screens/detail/detail_widgets.h"
#include "tools/nav_utils.h"
#include "views/mouse_arrow_btn.h"
#include "views/movie_detail_star_list.h"
#include "views/page_back_button.h"
#include "views/recommand_small_list.h"

#include "kit/frame_scheduler.h"
#include "ui/focus/focus_manager.h"
#include "ui/scroll/scroll_view.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace detail_fixture;
namespace ids = service::ids;
using Section = MovieDetailScreenState::Section;

class DetailPageTest : public QObject {
    Q_OBJECT
    Env env;

    MovieDetailScreenState* state() {
        auto* page = topContent<MovieDetailScreen>();
        return page ? page->state() : nullptr;
    }
    std::shared_ptr<MovieDetailScreenController> open(qint64 id) {
        openMovieDetailPage(id);
        auto c = kit::find<MovieDetailScreenController>(QString::number(id));
        [&] {
            QTRY_VERIFY(c->view().id == id && !c->detailLoadInFlight());
            env.advance(MovieDetailScreenController::kFirstFocusMs);
            QTRY_VERIFY(c->playFocus->hasFocus());
        }();
        settle();
        return c;
    }
    void settle() {
        home_fixture::settle();
        kit::FrameScheduler::instance().flushRebuilds();
        home_fixture::settle();
    }
    void key(Qt::Key k) {
        QTest::keyClick(env.window.root.get(), k);
        settle();
    }
    ui::FocusNode* focused() { return ui::FocusManager::instance().primaryFocus(); }
    static std::optional<QString> tagOf(ui::FocusNode* node) {
        auto* n = qobject_cast<MyFocusNode*>(node);
        return n ? n->tag : std::nullopt;
    }
    void grab(const QString& name) {
        const QString dir = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(1500);  // the posters and avatars, for the picture only
        env.window.root->grab().save(dir + QLatin1Char('/') + name);
    }

  private slots:
    void initTestCase() {
        env.start([] { return static_cast<QWidget*>(new MovieDetailScreen); });
    }
    void init() { env.reset(); }
    void cleanupTestCase() { env.stop(); }

    void sectionsFollowTheEpisodes_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<double>("gridHeight");
        QTest::newRow("1 episode") << qint64(ids::kMovieFree) << false << false << 0.0;
        QTest::newRow("8 episodes") << qint64(ids::kFirstSeries + 23) << true << false << 120.0;
        QTest::newRow("20 episodes") << qint64(ids::kSeries20) << true << false << 230.0;
        QTest::newRow("21 episodes") << qint64(ids::kSeries21) << true << true << 230.0;
    }
    void sectionsFollowTheEpisodes() {
        QFETCH(qint64, id);
        QFETCH(bool, grid);
        QFETCH(bool, groups);
        QFETCH(double, gridHeight);
        auto c = open(id);
        const auto& sections = state()->sections();
        auto has = [&](Section s) {
            return std::find(sections.begin(), sections.end(), s) != sections.end();
        };
        QCOMPARE(sections.front(), Section::Movie);
        QCOMPARE(has(Section::Grid), grid);
        QCOMPARE(has(Section::Groups), groups);
        if (grid)
            QCOMPARE(MovieDetailScreenState::gridHeight(int(c->shownEpisodes().size())),
                     gridHeight);
        if (groups) {
            // Enter on the 21-21 tab shows a single episode: the grid goes.
            c->getBigJiFocusNode(1)->requestFocus();
            settle();
            QVERIFY(c->getBigJiFocusNode(1)->hasFocus());
            key(Qt::Key_Return);
            QCOMPARE(int(c->shownEpisodes().size()), 1);
            QVERIFY(!has(Section::Grid));
            QVERIFY(has(Section::Groups));
            // The group tab keeps the focus across the rebuild.
            QVERIFY(c->getBigJiFocusNode(1)->hasFocus());
        }
    }

    void leftAndRightStayWithinTheirGroups() {
        auto c = open(ids::kSeries45);
        QVERIFY(c->playFocus->hasFocus());
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->collectFocus);
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->vipFocus);
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->vipFocus);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(focused(), c->playFocus);
        key(Qt::Key_Right);
        QCOMPARE(focused(), c->playFocus);

        // The episode cells: left and right keep to the cells.
        c->getMovieJiFocusNode(0)->requestFocus();
        settle();
        key(Qt::Key_Left);
        QCOMPARE(tagOf(focused()), std::optional<QString>("center-ji-button"));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(tagOf(focused()), std::optional<QString>("center-ji-button"));

        // The group strip: left and right keep to the strip.
        c->getBigJiFocusNode(0)->requestFocus();
        settle();
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->getBigJiFocusNode(0));
        key(Qt::Key_Right);
        QCOMPARE(focused(), c->getBigJiFocusNode(1));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(focused(), c->getBigJiFocusNode(2));

        // The album strip runs right to left from its first entry.
        QVERIFY(c->data.value()->data.toplam.size() >= 2);
        c->getBigToplamFocusNode(0)->requestFocus();
        settle();
        key(Qt::Key_Right);
        QCOMPARE(focused(), c->getBigToplamFocusNode(0));
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->getBigToplamFocusNode(1));
    }

    // The strips' mouse arrows serve the pointer alone: no arrow key and no Tab ever lands on
    // one, and a click still scrolls. Down goes from Play through the album strip and the
    // episode rows to the group tabs and on to the related titles, each time to a visible item;
    // a strip still scrolls to the entry that takes the focus.
    void keysNeverLandOnTheMouseArrows() {
        auto c = open(ids::kSeries45);
        const QList<MouseArrowBtn*> arrows = state()->findChildren<MouseArrowBtn*>();
        QVERIFY(!arrows.isEmpty());
        auto onArrow = [&] {
            return focused() && qobject_cast<MouseArrowBtn*>(focused()->host()) != nullptr;
        };
        auto within = [](ui::FocusNode* n, const QWidget* view) {
            const QRect box(view->mapTo(view->window(), QPoint(0, 0)), view->size());
            return QRectF(box).adjusted(-1, -1, 1, 1).contains(n->rect());
        };
        // Visible: inside every scroll view that holds it.
        auto visible = [&](ui::FocusNode* n) {
            for (QWidget* w = n->host(); w; w = w->parentWidget())
                if (auto* view = qobject_cast<ui::ScrollView*>(w); view && !within(n, view))
                    return false;
            return true;
        };
        auto isGroup = [&](ui::FocusNode* n) {
            for (int i = 0; i < int(c->episodeGroups().size()); ++i)
                if (n == c->getBigJiFocusNode(i)) return true;
            return false;
        };
        auto isEpisode = [&](ui::FocusNode* n) {
            for (int i = 0; i < int(c->shownEpisodes().size()); ++i)
                if (n == c->getMovieJiFocusNode(i)) return true;
            return false;
        };
        auto down = [&] {
            key(Qt::Key_Down);
            support::animationDriver().finish();
            settle();
            QVERIFY(focused() && !focused()->isScope() && !onArrow());
            QVERIFY2(visible(focused()), qPrintable(focused()->debugLabel()));
        };
        auto isAlbum = [&](ui::FocusNode* n) {
            for (int i = 0; i < int(c->data.value()->data.toplam.size()); ++i)
                if (n == c->getBigToplamFocusNode(i)) return true;
            return false;
        };
        down();
        QVERIFY(isAlbum(focused()));
        down();
        QVERIFY(isEpisode(focused()));
        for (int row = 0; row < 5 && isEpisode(focused()); ++row) down();
        QVERIFY(isGroup(focused()));
        down();
        bool related = false;
        for (QWidget* w = focused()->host(); w && !related; w = w->parentWidget())
            related = qobject_cast<RecommandSmallList*>(w) != nullptr;
        QVERIFY(related);

        for (int i = 0; i < 80; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(!onArrow());
        }
        for (MouseArrowBtn* a : arrows) QVERIFY(!a->focusNode()->canRequestFocus());

        // The album strip runs right to left: Left walks it and it scrolls along.
        const int entries = int(c->data.value()->data.toplam.size());
        QVERIFY(entries >= 2);
        c->getBigToplamFocusNode(0)->requestFocus();
        settle();
        for (int i = 1; i < entries; ++i) {
            key(Qt::Key_Left);
            support::animationDriver().finish();
            settle();
            QCOMPARE(focused(), c->getBigToplamFocusNode(i));
            QVERIFY(visible(focused()));
        }
        // A click on a shown arrow still scrolls its strip; it takes no focus.
        for (MouseArrowBtn* a : state()->findChildren<MouseArrowBtn*>()) {
            const QRect shown(state()->detailList()->mapTo(env.window.root.get(), QPoint(0, 0)),
                              state()->detailList()->size());
            if (!a->isVisibleTo(state()) ||
                !shown.contains(QRect(a->mapTo(env.window.root.get(), QPoint(0, 0)), a->size())))
                continue;
            auto* strip = a->parentWidget()->findChild<ui::ScrollView*>();
            QVERIFY(strip);
            const double before = strip->offset();
            ui::FocusNode* had = focused();
            QTest::mouseClick(env.window.root->windowHandle(), Qt::LeftButton, {},
                              a->mapTo(env.window.root.get(), a->rect().center()));
            support::animationDriver().finish();
            settle();
            QVERIFY(strip->offset() != before || strip->maxOffset() == 0);
            QCOMPARE(focused(), had);
            break;
        }
    }

    // On a series the album strip lies between the buttons and the episodes: Down from each
    // button reaches the strip's shown entry nearest below it, Down from the strip goes on to the
    // episodes, and Up comes back the same way.
    void downFromTheButtonsReachesTheAlbumStrip() {
        auto c = open(ids::kSeries45);
        const int entries = int(c->data.value()->data.toplam.size());
        QVERIFY(entries >= 2);
        auto albumIndex = [&](ui::FocusNode* n) {
            for (int i = 0; i < entries; ++i)
                if (n == c->getBigToplamFocusNode(i)) return i;
            return -1;
        };
        auto shownInStrip = [](ui::FocusNode* n) {
            auto* strip = ui::ScrollView::of(n->host());
            const QRectF box(QPointF(strip->mapTo(strip->window(), QPoint(0, 0))), strip->size());
            return box.intersects(n->rect());
        };
        for (ui::FocusNode* button : {c->playFocus, c->collectFocus, c->vipFocus}) {
            button->requestFocus();
            settle();
            // The nearest entry by its centre among those the strip shows.
            const double x = button->rect().center().x();
            int nearest = -1;
            for (int i = 0; i < entries; ++i) {
                ui::FocusNode* e = c->getBigToplamFocusNode(i);
                if (!e->host() || !shownInStrip(e)) continue;
                if (nearest < 0 ||
                    std::abs(e->rect().center().x() - x) <
                        std::abs(c->getBigToplamFocusNode(nearest)->rect().center().x() - x))
                    nearest = i;
            }
            QVERIFY(nearest >= 0);
            key(Qt::Key_Down);
            support::animationDriver().finish();
            settle();
            QCOMPARE(albumIndex(focused()), nearest);
            key(Qt::Key_Down);
            support::animationDriver().finish();
            settle();
            QCOMPARE(tagOf(focused()), std::optional<QString>("center-ji-button"));
            key(Qt::Key_Up);
            support::animationDriver().finish();
            settle();
            QVERIFY(albumIndex(focused()) >= 0);
            key(Qt::Key_Up);
            support::animationDriver().finish();
            settle();
            QCOMPARE(tagOf(focused()), std::optional<QString>("center-button"));
        }
    }

    void aMemberSeesNoVipButton() {
        env.svc->setUserVip(true);
        env.logIn();
        auto c = open(ids::kSeries20);
        QCOMPARE(c->view().userIsVip, std::optional<qint64>(1));
        QVERIFY(!c->vipFocus->isAttached());
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->collectFocus);
        key(Qt::Key_Left);
        QCOMPARE(focused(), c->collectFocus);
        env.svc->setUserVip(false);
    }

    void enterOnPlayOpensThePlayer() {
        auto c = open(ids::kSeries21);
        auto current = kit::find<CurrentPlayerController>();
        current->currentIndex.set(0);
        key(Qt::Key_Return);
        QTRY_COMPARE(stackNames().last(), QStringLiteral("/vlc-player"));
        QCOMPARE(current->currentIndex(), qint64(1));
        QCOMPARE(current->data.value().get(), c->data.value().get());
    }

    // The album strip lists the title shown: Down then OK from Play opens that title again. The
    // new page is a page of its own: Play is focused and its first Down stays in the content.
    // Back on the first page its controls still act, by mouse and by key.
    void reopeningTheShownTitleFromItsAlbumStrip() {
        auto first = open(ids::kMovieFree);
        MovieDetailScreenState* firstPage = state();
        QCOMPARE(first->data.value()->data.toplam.front().vid,
                 std::optional<qint64>(ids::kMovieFree));
        key(Qt::Key_Down);
        QCOMPARE(focused(), first->getBigToplamFocusNode(0));
        key(Qt::Key_Return);
        QTRY_COMPARE(stackNames().count(QStringLiteral("/video-detail")), 2);

        MovieDetailScreenState* secondPage = state();
        QVERIFY(secondPage != firstPage);
        auto second = secondPage->controller();
        [&] {
            QTRY_VERIFY(second->view().id == ids::kMovieFree && !second->detailLoadInFlight());
            env.advance(MovieDetailScreenController::kFirstFocusMs);
            QTRY_VERIFY(second->playFocus->hasFocus());
        }();
        settle();
        key(Qt::Key_Down);
        QVERIFY(focused() != secondPage->backButton()->focusNode());
        QCOMPARE(focused(), second->getBigToplamFocusNode(0));

        key(Qt::Key_Escape);
        QTRY_COMPARE(stackNames().count(QStringLiteral("/video-detail")), 1);
        QCOMPARE(state(), firstPage);
        QCOMPARE(focused(), first->getBigToplamFocusNode(0));

        // A click on the album entry opens the title again.
        QWidget* entry = first->getBigToplamFocusNode(0)->host();
        QVERIFY(entry);
        QTest::mouseClick(env.window.root->windowHandle(), Qt::LeftButton, {},
                          entry->mapTo(env.window.root.get(), entry->rect().center()));
        QTRY_COMPARE(stackNames().count(QStringLiteral("/video-detail")), 2);
        settle();
        key(Qt::Key_Escape);
        QTRY_COMPARE(stackNames().count(QStringLiteral("/video-detail")), 1);

        // Up to Play, and OK plays.
        key(Qt::Key_Up);
        QCOMPARE(focused(), first->playFocus);
        key(Qt::Key_Return);
        QTRY_COMPARE(stackNames().last(), QStringLiteral("/vlc-player"));
        QCOMPARE(kit::find<CurrentPlayerController>()->data.value().get(),
                 first->data.value().get());
    }

    void theCommentsTab() {
        env.logIn();
        auto c = open(ids::kSeries45);
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 12);
        settle();
        grab(QStringLiteral("detail_1201_details.png"));
        // Moving onto the tab does not switch; Enter does.
        c->commentTabFocus->requestFocus();
        settle();
        QVERIFY(c->isDetailTab());
        key(Qt::Key_Return);
        QVERIFY(!c->isDetailTab());
        QVERIFY(c->commentTabFocus->hasFocus());
        QVERIFY(state()->commentList());
        QVERIFY(!state()->detailList()->isVisible());
        QCOMPARE(c->loadedComments().commentData.comment, std::optional<qint64>(30));

        // Down through the comments until page 2 comes; page 1's items keep their nodes.
        ui::FocusNode* first = c->getCommentFocusNode(0);
        c->getCommentFocusNode(0)->requestFocus();
        settle();
        QVERIFY(first->hasFocus());
        grab(QStringLiteral("detail_1201_comments.png"));
        for (int i = 0; i < 16 && c->loadedComments().commentData.commentList.size() < 24; ++i) {
            key(Qt::Key_Down);
            support::animationDriver().finish();  // the policy's 300 ms scroll
            settle();
        }
        QTRY_COMPARE(int(c->loadedComments().commentData.commentList.size()), 24);
        settle();
        QCOMPARE(c->getCommentFocusNode(0), first);
        QCOMPARE(c->loadedComments().commentData.comment, std::optional<qint64>(30));
        QVERIFY(state()->commentList()->itemCount() == 24);

        // Enter likes the focused comment.
        const size_t likes = env.svc->requests("/app_tv_v1/video/video_comment_hand").size();
        key(Qt::Key_Return);
        QTRY_COMPARE(env.svc->requests("/app_tv_v1/video/video_comment_hand").size(), likes + 1);

        // Back to the details: the list is shown again.
        QTRY_VERIFY(!topContent<WaitingNoticeView>());
        QTRY_VERIFY(topContent<SuccessNoticeView>());
        env.advance(SuccessNoticeView::kBackAfterMs);
        QTRY_VERIFY(!topContent<SuccessNoticeView>());  // it goes back by itself
        QCOMPARE(stackNames().last(), QStringLiteral("/video-detail"));
        c->detailTabFocus->requestFocus();
        settle();
        key(Qt::Key_Return);
        QVERIFY(c->isDetailTab());
        QVERIFY(state()->detailList()->isVisible());
        QVERIFY(!state()->commentBody());
    }

    // The service's texts read in their own direction, whichever the interface language:
    // the title, the category line, the description, the info line and the album strip on the
    // details, the title and a comment's name, time and text on the comments tab. The texts at
    // the right stay right-aligned.
    void serviceTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void serviceTextsReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        const std::string t = text.toStdString();
        env.svc->setReply("/app_tv_v1/Video/video_read_detail",
                          env.detailBody(ids::kSeries45, [&](kit::json::Json& b) {
                              kit::json::Json& v = b["data"]["view"];
                              for (const char* key : {"title", "content", "info", "infos"})
                                  v[key] = t;
                              v["cat_name"] = t;
                              v["city_name"] = "";
                              b["data"]["toplam"][0]["title"] = t;
                          }));
        env.svc->setReply("/app_tv_v1/Video/comment_detail?page=1",
                          env.commentBody(ids::kSeries45, 1, [&](kit::json::Json& b) {
                              kit::json::Json& first = b["data"]["comment_list"][0];
                              for (const char* key : {"user_name", "update_time", "content"})
                                  first[key] = t;
                          }));
        auto c = open(ids::kSeries45);
        QTRY_VERIFY(!c->loadedComments().commentData.commentList.empty());
        settle();
        auto shown = [&](QWidget* view) {
            support::TextRecorder recorder(view->size());
            recorder.record(view);
            return recorder.lines();
        };
        auto count = [&](const std::vector<support::TextLine>& lines) {
            int n = 0;
            for (const support::TextLine& line : lines) n += int(line.visual().count(visual));
            return n;
        };
        // Title, category, description, info and infos, the album entry.
        const auto details = shown(state());
        QVERIFY2(count(details) == 6, qPrintable(support::describe(details)));

        c->commentTabFocus->requestFocus();
        settle();
        key(Qt::Key_Return);
        QVERIFY(!c->isDetailTab());
        settle();
        // The title under the poster; the comment's name, time and text.
        const auto comments = shown(state());
        QVERIFY2(count(comments) == 4, qPrintable(support::describe(comments)));
        QWidget* list = state()->commentList();
        const QRectF listBox(list->mapTo(state(), QPoint(0, 0)), QSizeF(list->size()));
        std::vector<double> rights;
        for (const support::TextLine& line : comments)
            if (line.visual() == visual && listBox.contains(QPointF(line.left(), line.baseline)))
                rights.push_back(line.right());
        QCOMPARE(rights.size(), size_t(3));
        const auto [low, high] = std::minmax_element(rights.begin(), rights.end());
        QVERIFY2(*high - *low < 2, "the comment's texts share their right edge");
    }

    // Every size the page scales follows the window: the side padding, the movie block with its
    // buttons and the episode grid are laid out anew, so nothing shifts or is cut at the right.
    void theLayoutFollowsTheWindowSize() {
        auto c = open(ids::kSeries45);
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            env.window.resize(size);
            settle();
            QWidget* root = env.window.root.get();
            QCOMPARE(state()->size(), size);
            const double side = ui::w(MovieDetailScreenState::kSideMargin);
            QCOMPARE(state()->detailList()->padding().left(), side);
            QCOMPARE(state()->detailList()->padding().right(), side);
            const auto rightIn = [root](QWidget* w, QRect r) {
                return w->mapTo(root, r.topRight()).x() + 1;
            };
            QWidget* movie = state()->sectionWidget(Section::Movie);
            QVERIFY(movie);
            const QString at = QStringLiteral(" at %1").arg(size.width());
            QVERIFY2(std::abs(rightIn(movie, movie->rect()) - (size.width() - side)) <= 1,
                     qPrintable(QString::number(rightIn(movie, movie->rect())) + at));
            detail::FaceButton* play = nullptr;
            for (auto* b : movie->findChildren<detail::FaceButton*>())
                if (b->focusNode() == c->playFocus) play = b;
            QVERIFY(play);
            // The Play button ends inside the block, grown as it is under the focus.
            QVERIFY2(movie->rect().contains(play->geometry()), qPrintable(at));
            QVERIFY(rightIn(movie, play->box()) <= size.width() - side);
            QWidget* grid = state()->sectionWidget(Section::Grid);
            QVERIFY(grid);
            QVERIFY2(std::abs(rightIn(grid, grid->rect()) - (size.width() - side)) <= 1,
                     qPrintable(QString::number(rightIn(grid, grid->rect())) + at));
            ui::FocusableWidget* tenth = nullptr;
            for (auto* cell : grid->findChildren<ui::FocusableWidget*>())
                if (cell->focusNode() == c->getMovieJiFocusNode(9)) tenth = cell;
            QVERIFY(tenth);
            QVERIFY2(std::abs(rightIn(grid, tenth->geometry()) - rightIn(grid, grid->rect())) <= 1,
                     qPrintable(at));
            grab(QStringLiteral("detail-%1.png").arg(size.width()));
        }
    }

    // The focused button is drawn 1.2 times larger about its centre, with round corners, over
    // its box; its neighbours keep their places.
    void theFocusedButtonGrows() {
        auto c = open(ids::kSeries45);
        QWidget* movie = state()->sectionWidget(Section::Movie);
        QVERIFY(movie);
        std::map<ui::FocusNode*, detail::FaceButton*> buttons;
        for (auto* b : movie->findChildren<detail::FaceButton*>())
            if (b->focusNode() == c->playFocus || b->focusNode() == c->collectFocus)
                buttons[b->focusNode()] = b;
        QCOMPARE(buttons.size(), size_t(2));
        detail::FaceButton* play = buttons[c->playFocus];
        detail::FaceButton* favourite = buttons[c->collectFocus];
        QWidget* root = env.window.root.get();
        const auto inWindow = [&](detail::FaceButton* b) {
            return QRect(movie->mapTo(root, b->box().topLeft()), b->box().size());
        };
        const QRect favouriteBox = favourite->box();
        const auto isGold = [](const QImage& image, QPoint at) {
            return image.pixel(at) == detail::kGold;
        };
        QImage shot = root->grab().toImage();
        QRect box = inWindow(play);
        const int grow = int(box.width() * 0.1);
        // Gold beyond the box on every side, as far as the growth reaches.
        QVERIFY(isGold(shot, QPoint(box.left() - grow + 3, box.center().y())));
        QVERIFY(isGold(shot, QPoint(box.right() + grow - 3, box.center().y())));
        QVERIFY(isGold(shot, QPoint(box.center().x(), box.top() - int(box.height() * 0.1) + 3)));
        // Round corners: the grown face's corner stays clear.
        QVERIFY(!isGold(shot, box.topLeft() - QPoint(grow - 1, int(box.height() * 0.1) - 1)));
        QCOMPARE(favourite->geometry(), favouriteBox);

        key(Qt::Key_Left);
        QCOMPARE(focused(), c->collectFocus);
        shot = root->grab().toImage();
        QCOMPARE(play->geometry(), play->box());
        QVERIFY(!isGold(shot, QPoint(box.center().x(), box.top() - int(box.height() * 0.1) + 3)));
        QCOMPARE(favourite->box(), favouriteBox);
        box = inWindow(favourite);
        QVERIFY(isGold(shot, QPoint(box.left() - grow + 3, box.center().y())));
    }

    // The VIP badge marks every episode whose type, as text, is not "0", a missing one too.
    void vipBadgeByType_data() {
        QTest::addColumn<std::optional<kit::json::Json>>("type");
        QTest::addColumn<bool>("badge");
        using kit::json::Json;
        QTest::newRow("0") << std::optional<Json>(Json(0)) << false;
        QTest::newRow("\"0\"") << std::optional<Json>(Json("0")) << false;
        QTest::newRow("1") << std::optional<Json>(Json(1)) << true;
        QTest::newRow("\"1\"") << std::optional<Json>(Json("1")) << true;
        QTest::newRow("2") << std::optional<Json>(Json(2)) << true;
        QTest::newRow("missing") << std::optional<Json>() << true;
    }
    void vipBadgeByType() {
        QFETCH(std::optional<kit::json::Json>, type);
        QFETCH(bool, badge);
        ChildList episode;
        episode.type = type;
        QCOMPARE(MovieDetailScreenState::showsVipBadge(episode), badge);
    }

    // A performer without an id opens nothing.
    void aPerformerWithoutIdOpensNothing() {
        env.svc->setReply("/app_tv_v1/Video/video_read_detail",
                          env.detailBody(ids::kSeries45, [](kit::json::Json& b) {
                              b["data"]["view"]["actor_list"][0].erase("vid");
                          }));
        auto c = open(ids::kSeries45);
        QVERIFY(!c->cast().empty() && !c->cast()[0].vid);
        auto* stars = state()->findChild<MovieDetailStarList*>();
        QVERIFY(stars);
        stars->avatarNode(0)->requestFocus();
        settle();
        key(Qt::Key_Return);
        QCOMPARE(stackNames().last(), QStringLiteral("/video-detail"));
    }

    // An album-strip entry without an id opens nothing and asks for no title of id 0.
    void anAlbumEntryWithoutIdOpensNothing() {
        env.svc->setReply("/app_tv_v1/Video/video_read_detail",
                          env.detailBody(ids::kSeries45, [](kit::json::Json& b) {
                              b["data"]["toplam"][0].erase("vid");
                          }));
        auto c = open(ids::kSeries45);
        QVERIFY(!c->data.value()->data.toplam.empty() && !c->data.value()->data.toplam[0].vid);
        const size_t asked = env.svc->requests("/app_tv_v1/Video/video_read_detail").size();
        c->getBigToplamFocusNode(0)->requestFocus();
        settle();
        const QStringList before = stackNames();
        key(Qt::Key_Return);
        settle();
        QCOMPARE(stackNames(), before);
        QCOMPARE(env.svc->requests("/app_tv_v1/Video/video_read_detail").size(), asked);
        for (const auto& r : env.svc->requests("/app_tv_v1/Video/video_read_detail"))
            QVERIFY(r.queryValue("id") != std::string("0"));
    }

    void theCastRingFollowsTheFocus() {
        auto c = open(ids::kSeries45);
        QVERIFY(c->cast().size() >= 2);
        auto* stars = state()->findChild<MovieDetailStarList*>();
        QVERIFY(stars);
        stars->avatarNode(0)->requestFocus();
        settle();
        QTRY_VERIFY(c->cast()[0].selected);
        QVERIFY(!c->cast()[1].selected);
        // The row runs right to left: the next performer is to the left.
        key(Qt::Key_Left);
        QTRY_VERIFY(c->cast()[1].selected);
        QVERIFY(!c->cast()[0].selected);
        const qint64 star = c->cast()[1].vid.value_or(0);
        key(Qt::Key_Return);
        QTRY_COMPARE(stackNames().last(), QStringLiteral("/star-show"));
        QCOMPARE(kit::Navigator::instance().current()->parameter(QStringLiteral("id")),
                 QString::number(star));
    }
};

QTEST_MAIN(DetailPageTest)
#include "test_detail_page.moc"
