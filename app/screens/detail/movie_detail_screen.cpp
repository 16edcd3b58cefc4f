/*
 * Builds the detail page of one title: a top bar with the back button and two tabs, a scrolling
 * list of detail sections, and a comments view. The widgets read a MovieDetailScreenController and
 * use its focus nodes and scroll controllers, so build() registers it before it makes any part.
 * Changes in the controller come back as rebuilds: new data or episodes go to syncSections, a tab
 * switch to getScreenMainView, loaded comments to syncComments. The details list is made once and
 * hidden while the comments show, whereas the comments body is thrown away and made again. Changes
 * of width or scale pass through followScale, which builds the parts anew.
 */
#include "screens/detail/movie_detail_screen.h"

#include "providers/collect_provider.h"
#include "providers/video_provider.h"
#include "screens/detail/detail_widgets.h"
#include "tools/detail_traversal_policy.h"
#include "tools/dialogs/description_dialog.h"
#include "tools/global_storage.h"
#include "tools/nav_utils.h"
#include "views/asset_file.h"
#include "views/icon_font.h"
#include "views/mouse_arrow_btn.h"
#include "views/movie_detail_star_list.h"
#include "views/page_back_button.h"
#include "views/recommand_small_list.h"
#include "views/text_block.h"
#include "views/title_strip.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

using detail::FaceButton;

namespace {

// These sizes are in design units and go through ui::w before they reach a widget.
constexpr double kCoverWidth = 340;
constexpr double kPosterHeight = 515;
constexpr double kPosterLandscape = 222;
// Has to hold the button row of buildMovieDetail: it starts at 395 and is 130 high, and a focused
// button grows 13 further down, so it ends at 538.
constexpr double kMovieBlock = 560;
constexpr double kInfoLine = 70;
// A strip is its 60 high buttons with 20 free above and below; makeStrip and addArrows repeat that
// 20 as the top offset.
constexpr double kStrip = 100;
constexpr double kStripButton = 60;
constexpr double kGridGap = 12;
constexpr double kGroupTab = 180;
constexpr double kTabWidth = 220;
constexpr double kTabHeight = 70;
constexpr double kCommentItem = 180;
constexpr double kLeftColumn = 400;
// The VIP, favourite and Play buttons are drawn this much larger while focused.
constexpr double kButtonFocusScale = 1.2;

// A missing type counts as not "mtv". The answer picks the landscape poster and the kind of
// related row.
bool isMtv(const View& v) {
    return v.itemType.value_or(QString()) == QLatin1String("mtv");
}

const QImage& vipCorner() {
    // Read from disk once, on first use, and shared by the episode cells. A file that can't be
    // read leaves a null image, which the cells check before drawing.
    static const QImage image(assets::assetFile(QStringLiteral("assets/images/red_vip_right.png")));
    return image;
}

const QImage& defaultAvatar() {
    static const QImage image(
        assets::assetFile(QStringLiteral("assets/images/default_avatar.png")));
    return image;
}

void drawIcon(QPainter& p, const QRectF& box, IconFont::Standard icon, const QColor& colour) {
    IconFont::paint(p, box, IconFont::standard(icon), colour, box.height());
}

// A box of the list that lays its children out itself.
class Block : public QWidget {
  public:
    explicit Block(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
    // Runs at each paint, long after the function that set it has returned, so it must capture
    // copies of what it draws. Left empty, the block paints nothing of its own.
    std::function<void(QPainter&)> painter;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!painter) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painter(p);
    }
};

// The comment total over the top left of the comments tab.
class Badge : public QWidget {
  public:
    Badge(std::shared_ptr<MovieDetailScreenController> c, QWidget* parent)
        : QWidget(parent), controller_(std::move(c)) {
        setFocusPolicy(Qt::NoFocus);
        // The badge covers a corner of the comments tab; a click there has to reach the tab below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        controller_->loadedComments.listen(this, [this] { update(); });
    }
    // The total is the reply's own figure, not the number of comments loaded so far, so it doesn't
    // grow as further pages arrive in the list. A missing figure shows as 0.
    QString text() const {
        return QString::number(controller_->loadedComments().commentData.comment.value_or(0));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(detail::kRed));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        detail::drawText(p, box, text(), 22, Qt::white, Qt::AlignCenter, Qt::LeftToRight);
    }

  private:
    std::shared_ptr<MovieDetailScreenController> controller_;
};

// One comment of the list: the like column, the texts and the avatar.
class CommentItem : public MyInkWell {
  public:
    CommentItem(CommentList comment, ui::FocusNode* node, QWidget* parent)
        : MyInkWell(node, parent), comment_(std::move(comment)) {
        setOverlays({false, true, true});
        const bool http = isHttpAddress(comment_.thumb);
        avatar_ = new detail::Picture(comment_.thumb, true, this, false);
        if (!http) avatar_->setFallback(defaultAvatar());
        // Without an http address the default avatar is drawn, in a box of 100 instead of 90.
        big_ = !http;
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        MyInkWell::resizeEvent(event);
        const double side = ui::w(big_ ? 100 : 90);
        const double right = width() - ui::w(20);
        // The avatar ends 30 from the right edge and is centred in height. The diamond in
        // paintEvent is placed from this geometry, so it follows both avatar sizes.
        avatar_->setGeometry(
            QRectF(right - side - ui::w(10), (height() - side) / 2, side, side).toRect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = isFocused();
        // The list packs its items without gaps; this inset makes the space between them. An item
        // of 180 gets a face 164 high, and two neighbours stand 16 apart.
        const QRectF box = QRectF(rect()).adjusted(0, ui::w(8), 0, -ui::w(8));
        const double r = ui::w(12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(focused ? detail::kGold : views::kRestFill));
        p.drawRoundedRect(box, r, r);

        const QColor grey = QColor::fromRgba(detail::kTextGrey);
        const bool liked = comment_.supportStatus.value_or(false);
        // A liked comment keeps its red star under the focus too; only the unliked star turns
        // black to stand out on the gold face.
        const QColor starColour = liked     ? QColor::fromRgba(detail::kRed)
                                  : focused ? Qt::black
                                            : grey;
        const QRectF likeColumn(box.left() + ui::w(20), box.top(), ui::w(90), box.height());
        drawIcon(p,
                 QRectF(likeColumn.center().x() - ui::w(22), likeColumn.top() + ui::w(35),
                        ui::w(44), ui::w(44)),
                 IconFont::Standard::StarBorder, starColour);
        detail::drawText(
            p,
            QRectF(likeColumn.left(), likeColumn.top() + ui::w(85), likeColumn.width(), ui::w(40)),
            QString::number(comment_.support.value_or(0)), 26, focused ? Qt::black : grey,
            Qt::AlignCenter, Qt::LeftToRight);

        const double textLeft = likeColumn.right() + ui::w(20);
        // The 150 kept free holds the 30 right of the avatar, its largest side of 100 and a gap of
        // 20. A larger avatar needs more here, or the texts run under it.
        const double textRight = width() - ui::w(150);
        // In a very narrow item the two edges would cross, and the width must not go below zero.
        const double tw = std::max(0.0, textRight - textLeft);
        const QColor main = focused ? Qt::black : Qt::white;
        detail::drawText(p, QRectF(textLeft, box.top() + ui::w(12), tw, ui::w(40)),
                         comment_.userName.value_or(QString()), 28, main,
                         Qt::AlignRight | Qt::AlignVCenter);
        detail::drawText(p, QRectF(textLeft, box.top() + ui::w(52), tw, ui::w(32)),
                         comment_.updateTime.value_or(QString()), 22, focused ? Qt::black : grey,
                         Qt::AlignRight | Qt::AlignVCenter);
        TextBlock::Style style;
        style.font = views::uiFont(26);
        style.direction = Qt::LayoutDirectionAuto;
        style.alignment = Qt::AlignRight;
        style.maxLines = 2;
        style.ellipsis = true;
        TextBlock text(comment_.content.value_or(QString()), style, tw);
        text.paint(p, QPointF(textLeft, box.top() + ui::w(88)), main);

        // The status is a text; only "1" draws the diamond, a missing one counts as none.
        if (comment_.vipStatus.value_or(QString()) == QLatin1String("1")) {
            const QRect a = avatar_->geometry();
            drawIcon(p, QRectF(a.right() - ui::w(22), a.top() - ui::w(6), ui::w(30), ui::w(30)),
                     IconFont::Standard::Diamond, QColor::fromRgba(detail::kRed));
        }
        // Painted last so that the overlays lie over the face and the texts.
        paintOverlays(p);
    }

  private:
    CommentList comment_;
    detail::Picture* avatar_;
    bool big_ = false;
};

}  // namespace

// --- page ---

MovieDetailScreen::MovieDetailScreen(QWidget* parent)
    : QWidget(parent), state_(new MovieDetailScreenState(this)) {
    setFocusPolicy(Qt::NoFocus);
}

void MovieDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the state widget, so its size follows the page only through this call.
    state_->setGeometry(rect());
}

void MovieDetailScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xFF1B1B26));
    g.setColorAt(1, QColor(0xFF07070B));
    p.fillRect(rect(), g);
}

// --- state ---

MovieDetailScreenState::MovieDetailScreenState(QWidget* parent)
    : QWidget(parent),
      backNode_(new ui::FocusNode(QStringLiteral("back"), this)),
      descriptionNode_(new ui::FocusNode(QStringLiteral("description"), this)),
      commentPlayNode_(new ui::FocusNode(QStringLiteral("comment-play"), this)),
      sectionsTarget_(new QObject(this)),
      barTarget_(new QObject(this)),
      commentsTarget_(new QObject(this)) {
    setFocusPolicy(Qt::NoFocus);
    build();
}

// Asks the navigator first and remembers the last tag it gave, so the page still knows its tag
// when the current route no longer carries one. The default is returned only while no tag has been
// seen. An empty tag that isn't null counts as given.
QString MovieDetailScreenState::tag() {
    const QString fromRoute = kit::Navigator::instance().parameter(QStringLiteral("tag"));
    if (!fromRoute.isNull()) {
        tag_ = fromRoute;
        hasTag_ = true;
        return tag_;
    }
    return hasTag_ ? tag_ : kDefaultTag;
}

bool MovieDetailScreenState::showsVipBadge(const ChildList& episode) {
    // Any type but "0" marks the episode, a missing one too.
    return kit::json::displayText(episode.type) != QLatin1String("0");
}

// The design height of the episode grid: 120 for up to 9 episodes, 230 from 10 on. sectionExtent
// and buildMovieJiInfo both add 20 to it; the two must stay equal, or the list reserves another
// height than the block has.
double MovieDetailScreenState::gridHeight(int shown) {
    return shown >= 10 ? 230 : 120;
}

void MovieDetailScreenState::build() {
    auto& registry = kit::Registry::instance();
    // Providers first (taken registrations keep their instance), then the page's own controller.
    registry.putNew<VideoProvider>();
    registry.putNew<CollectProvider>();
    // A page opened on the title another open page shows (its album strip lists it) must not
    // share that page's controller: the controller's focus nodes would act through the newer
    // page's views and die with them. So the controller goes under the first free name that
    // starts with the tag.
    const QString title = tag();
    // For a title "15" the first open page registers as "15", a second as "15#2", a third as
    // "15#3".
    QString name = title;
    for (int n = 2; registry.isRegistered<MovieDetailScreenController>(name); ++n)
        name = title + QStringLiteral("#%1").arg(n);
    controller_ = registry.put(std::make_shared<MovieDetailScreenController>(), name);

    content_ = new QWidget(this);
    content_->setFocusPolicy(Qt::NoFocus);
    // The bar, the details list and the comments body are all children of content_, so this one
    // policy covers moves between them as well as inside them.
    ui::setTraversalGroup(content_, std::make_shared<DetailTraversalPolicy>());

    MovieDetailScreenController* c = controller_.get();
    // Focus on a tab brings the details list back to its top.
    auto onTabFocus = [this](bool gained) {
        // While the comments show, the hidden details list keeps its position. The scroll
        // controller can only jump once a view is attached to it, hence the check for clients.
        if (gained && controller_->isDetailTab() && controller_->detailScroll->hasClients())
            controller_->detailScroll->jumpTo(0);
    };
    // The node belongs to the controller; passing this as the context ends the connection with the
    // page even if the node lives longer.
    connect(c->commentTabFocus, &ui::FocusNode::focusChanged, this, [this, onTabFocus](bool f) {
        controller_->commentTabFocused.set(f);
        onTabFocus(f);
    });
    connect(c->detailTabFocus, &ui::FocusNode::focusChanged, this, [this, onTabFocus](bool f) {
        controller_->detailTabFocused.set(f);
        onTabFocus(f);
    });
    connect(descriptionNode_, &ui::FocusNode::focusChanged, this, [this](bool f) {
        controller_->descriptionFocused.set(f);
        // The description lies in the first section, so the top of the list brings the whole of
        // that section into view.
        if (f && controller_->detailScroll->hasClients()) controller_->detailScroll->jumpTo(0);
    });

    // One rebuild target per part: a request for one never replaces another's.
    kit::rebuildOn(
        sectionsTarget_, [this] { syncSections(); }, c->data, c->shownEpisodes, c->episodeGroups);
    c->isDetailTab.listen(this, [this] { scheduleSync(); });
    // The badge listens to the same value on its own; this listener only serves the list, and
    // syncComments does nothing while there is no list.
    c->loadedComments.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(commentsTarget_,
                                                        [this] { syncComments(); });
    });
    // The window can change its width, and the scale with it, without this widget being resized at
    // that moment, so resizeEvent alone isn't enough.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { followScale(); });

    // Called directly, not scheduled, so that the tab buttons exist before the focus request
    // below. A later resize to another width builds the parts again through followScale.
    getScreenMainView();
    // The comments tab asks for the focus when first built; Play takes it 30 ms after the
    // controller started.
    c->commentTabFocus->requestFocus();
}

// The tab flag changes inside a tab button's own press handler, and the rebuild replaces that very
// button, so the work is handed to the frame scheduler.
void MovieDetailScreenState::scheduleSync() {
    kit::FrameScheduler::instance().scheduleRebuild(barTarget_, [this] { getScreenMainView(); });
}

// Replaces the whole top bar, since the tab colours are fixed when the buttons are built, then
// brings the body in line with the tab flag. The new buttons are made on the same focus nodes,
// which belong to the controller or to this widget and not to the bar.
void MovieDetailScreenState::getScreenMainView() {
    if (bar_) {
        // Hidden at once so that it is never seen beside the new bar. Deletion waits for the event
        // loop, because one of its buttons may still be handling an event.
        bar_->hide();
        bar_->deleteLater();
    }
    bar_ = buildTopSwitch();
    // Qt doesn't show a child by itself when it is added to a parent that is already visible.
    bar_->show();
    buildBigContainer();
    layoutChildren();
}

QWidget* MovieDetailScreenState::buildTopSwitch() {
    auto* bar = new Block(content_);
    MovieDetailScreenController* c = controller_.get();
    const bool details = c->isDetailTab();
    bar->resize(width(), barHeight());

    // The bar's controls are centred on its design height, but none starts under the window's
    // title strip, which takes the pointer there.
    const double designH = ui::w(kBarHeight);
    back_ = new PageBackButton(bar, backNode_);
    back_->move(int(ui::w(40)), views::belowTitleStrip((designH - back_->height()) / 2));

    // The tab in use rests in gold and the other in grey; purple is kept for the focus, so the
    // open tab and the focused tab can be told apart. The radius of 35 is half the tab's height of
    // 70, which gives round ends.
    auto tabLook = [](bool shown) {
        FaceButton::Look look;
        look.rest = shown ? detail::kGold : detail::kGrey;
        look.focus = detail::kPurple;
        look.radius = 35;
        return look;
    };
    auto tabLabel = [](QString text, bool shown) {
        return [text, shown](QPainter& p, const QRectF& box, bool focused) {
            // Black is only for the open tab at rest, where the face is gold; on purple and grey
            // the text is white.
            const QColor colour = focused ? Qt::white : shown ? Qt::black : Qt::white;
            detail::drawText(p, box, text, 32, colour, Qt::AlignCenter, Qt::RightToLeft);
        };
    };
    const double tabW = ui::w(kTabWidth), tabH = ui::w(kTabHeight);
    const double top = views::belowTitleStrip((designH - tabH) / 2);
    auto* comments = new FaceButton(
        c->commentTabFocus, tabLook(!details), tabLabel(kit::tr("ئىنكاسلار"), !details),
        [this] {
            controller_->isDetailTab.set(false);
            controller_->commentTabFocus->requestFocus();
        },
        bar);
    // The tabs stand 15 to each side of the middle, which leaves 30 between them.
    comments->setGeometry(QRectF(width() / 2.0 - tabW - ui::w(15), top, tabW, tabH).toRect());
    auto* detailsTab = new FaceButton(
        c->detailTabFocus, tabLook(details), tabLabel(kit::tr("تەپسىلاتى"), details),
        [this] {
            // The flag must be set before the focus is asked for: the focus handler reads it to
            // decide whether to bring the details list to its top.
            controller_->isDetailTab.set(true);
            controller_->detailTabFocus->requestFocus();
        },
        bar);
    detailsTab->setGeometry(QRectF(width() / 2.0 + ui::w(15), top, tabW, tabH).toRect());
    // Created after the tabs, because later siblings are painted on top and the badge overlaps the
    // comments tab by its corner.
    auto* badge = new Badge(controller_, bar);
    badge->setGeometry(
        QRectF(comments->x() - ui::w(18), comments->y() - ui::w(12), ui::w(56), ui::w(32))
            .toRect());
    return bar;
}

// Makes the body match the tab flag and can be called again at any time. The details list survives
// a tab switch, so its sections and scroll position are kept. The comments body exists only while
// its tab is open and is built afresh on each return.
void MovieDetailScreenState::buildBigContainer() {
    const bool details = controller_->isDetailTab();
    if (!detailList_) {
        detailList_ = new ui::ScrollView(ui::AxisDirection::Down, content_);
        detailList_->setPadding(listPadding());
        detailList_->setController(controller_->detailScroll);
        detailList_->setItemBuilder([this](int index, double) { return sectionExtent(index); },
                                    [this](int index) { return buildSection(index); });
        // Last in the setup: it sets the item count, and the list then asks the two callbacks
        // above for heights and widgets.
        syncSections();
    }
    detailList_->setVisible(details);
    if (details) {
        if (commentBody_) {
            commentBody_->hide();
            commentBody_->deleteLater();
            commentBody_ = nullptr;
            // The list is a child of the body and goes with it. Clearing this pointer is what
            // tells syncComments that there is nothing to update.
            commentList_ = nullptr;
        }
    } else if (!commentBody_) {
        commentBody_ = new QWidget(content_);
        commentBody_->setFocusPolicy(Qt::NoFocus);
        commentBody_->setGeometry(0, barHeight(), width(), std::max(0, height() - barHeight()));
        buildLeftCommentMovieInfo(commentBody_);
        // buildCommentList returns the ScrollView it makes as a plain QWidget, so the cast holds
        // as long as that stays so.
        commentList_ = static_cast<ui::ScrollView*>(buildCommentList(commentBody_));
        commentBody_->show();
    }
    shownDetailTab_ = details;
}

void MovieDetailScreenState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone ends here, since followScale returns early when the widths are the
    // same.
    layoutChildren();
    followScale();
}

// Worked out at each call because ui::w follows the current scale; followScale sets it again after
// a change. The side margins must match those contentWidth takes off.
QMarginsF MovieDetailScreenState::listPadding() {
    return QMarginsF(ui::w(kSideMargin), 0, ui::w(kSideMargin), ui::w(40));
}

void MovieDetailScreenState::followScale() {
    // Every part is laid out for the width and the scale it was built at; the window's size
    // change and the page's own resize both come here, and only the first rebuilds.
    const QSize builtFor(width(), ui::Screen::windowSize().width());
    if (builtFor == builtFor_) return;
    builtFor_ = builtFor;
    // The cached height of the related row was measured at the old scale.
    relatedHeight_.clear();
    if (bar_) getScreenMainView();
    if (detailList_) {
        detailList_->setPadding(listPadding());
        syncSections();
    }
    // getScreenMainView leaves an existing comments body alone, but its column and list were
    // placed with the old scale. It is dropped here so that buildBigContainer makes a new one.
    if (commentBody_) {
        commentBody_->hide();
        commentBody_->deleteLater();
        commentBody_ = nullptr;
        commentList_ = nullptr;
        buildBigContainer();
    }
    layoutChildren();
}

// Normally the design height, but more when the title strip pushes the tabs down. Say the bar is
// 100 and tabs 70 high are moved from 15 to 40: they end at 110, and so does the bar. Rounding up
// keeps a fraction of a pixel from cutting them.
int MovieDetailScreenState::barHeight() {
    const double designH = ui::w(kBarHeight), tabH = ui::w(kTabHeight);
    const double tabsBottom = views::belowTitleStrip((designH - tabH) / 2) + tabH;
    return std::max(int(designH), int(std::ceil(tabsBottom)));
}

// The bar takes the top; the details list and the comments body get the same rectangle below it,
// as only one of them shows at a time. In a window lower than the bar their height stops at 0.
void MovieDetailScreenState::layoutChildren() {
    if (!content_) return;
    content_->setGeometry(rect());
    const int barH = barHeight();
    if (bar_) bar_->setGeometry(0, 0, width(), barH);
    if (detailList_) detailList_->setGeometry(0, barH, width(), std::max(0, height() - barH));
    if (commentBody_) commentBody_->setGeometry(0, barH, width(), std::max(0, height() - barH));
}

double MovieDetailScreenState::contentWidth() const {
    return std::max(0.0, width() - 2 * ui::w(kSideMargin));
}

// Decides which sections the title has, in the order they stand on the page; the film block is
// there for every title. The controller's data must hold a value when this runs.
std::vector<MovieDetailScreenState::Section> MovieDetailScreenState::wantedSections() const {
    const VideoDetailEntity& e = *controller_->data.value();
    const View& v = e.data.view;
    std::vector<Section> out{Section::Movie};
    if (!v.info.isEmpty() || !v.infos.isEmpty()) out.push_back(Section::Info);
    if (!e.data.toplam.empty()) out.push_back(Section::Album);
    // A single episode gets no grid. With 21 episodes the second group holds just one, so while
    // that group is shown the grid goes and the group strip stays.
    if (controller_->shownEpisodes().size() >= 2) out.push_back(Section::Grid);
    // Groups hold 20 episodes, so 21 is the first count that makes a second group to choose.
    if (v.childList.size() >= 21) out.push_back(Section::Groups);
    if (!e.data.relevantList.empty()) out.push_back(Section::Related);
    return out;
}

void MovieDetailScreenState::syncSections() {
    if (!detailList_) return;
    // Must come first: the list's callbacks look their index up in this vector as soon as the
    // count below changes.
    sections_ = wantedSections();
    relatedHeight_.clear();
    detailList_->setItemCount(int(sections_.size()));
    // The number of sections can stay the same while their kinds or heights change, so a new count
    // alone wouldn't refresh the extents or the widgets.
    detailList_->invalidateExtents();
    detailList_->rebuildItems();
}

// Sections have no fixed index: the related row is item 1 when only the film block comes before it
// and item 5 when all the others do. So the position is searched for at each call, and a section
// the title lacks gives null.
QWidget* MovieDetailScreenState::sectionWidget(Section section) const {
    if (!detailList_) return nullptr;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i] == section) return detailList_->itemWidget(int(i));
    return nullptr;
}

// Gives the list a section's height without building the section, except for the related row. Each
// fixed height has to agree with what the matching build function lays out.
double MovieDetailScreenState::sectionExtent(int index) const {
    if (index < 0 || index >= int(sections_.size())) return 0;
    switch (sections_[size_t(index)]) {
        case Section::Movie:
            return ui::w(kMovieBlock);
        case Section::Info:
            return ui::w(kInfoLine);
        case Section::Album:
        case Section::Groups:
            return ui::w(kStrip);
        case Section::Grid:
            // 20 shown episodes give 230 + 20 = 250 design units, the same sum buildMovieJiInfo
            // uses for its block.
            return ui::w(gridHeight(int(controller_->shownEpisodes().size())) + 20);
        case Section::Related: {
            // The vector serves as an optional: empty means not measured yet, otherwise it holds
            // one height. syncSections and followScale empty it, so the probe is built once for
            // each set of data and scale.
            if (relatedHeight_.empty()) {
                // The row sets its own height; measure one made for the purpose.
                auto* probe = const_cast<MovieDetailScreenState*>(this)->buildRelativeMovie();
                relatedHeight_.push_back(probe->height());
                delete probe;
            }
            return relatedHeight_.front();
        }
    }
    return 0;
}

// Follows the same section order as sectionExtent, so index i means the same part in both. An
// index out of range gives an empty widget, which spares the list a null.
QWidget* MovieDetailScreenState::buildSection(int index) {
    if (index < 0 || index >= int(sections_.size())) return new QWidget;
    switch (sections_[size_t(index)]) {
        case Section::Movie:
            return buildMovieDetail();
        case Section::Info:
            return buildMovieJiTitle();
        case Section::Album:
            return buildMovieToplamInof();
        case Section::Grid:
            return buildMovieJiInfo();
        case Section::Groups:
            return buildMovieBigJiInof();
        case Section::Related:
            return buildRelativeMovie();
    }
    return new QWidget;
}

QWidget* MovieDetailScreenState::buildMovieDetail() {
    MovieDetailScreenController* c = controller_.get();
    const View& v = c->view();
    const double W = contentWidth();
    auto* block = new Block;
    block->resize(int(W), int(ui::w(kMovieBlock)));

    // Still in design units here and scaled when the poster is placed. The texts and buttons
    // beside it keep their places for either poster height.
    const double posterH = isMtv(v) ? kPosterLandscape : kPosterHeight;
    if (isHttpAddress(v.thumb)) {
        auto* poster = new detail::Picture(v.thumb, false, block);
        poster->setGeometry(QRectF(0, 0, ui::w(kCoverWidth), ui::w(posterH)).toRect());
    }

    // The text column starts 40 past the cover, at 380 design units, even when there is no poster
    // to draw.
    const double x0 = ui::w(kCoverWidth + 40);
    const double cw = std::max(0.0, W - x0);
    const QString title = v.title.value_or(QString());
    const QString score = kit::json::displayText(v.score);
    // The dot is added whether or not both names are present.
    const QString category =
        v.catName.value_or(QString()) + QLatin1Char('.') + v.cityName.value_or(QString());
    block->painter = [x0, cw, title, score, category](QPainter& p) {
        const QColor gold = QColor::fromRgba(detail::kGold);
        const QRectF row(x0, 0, cw, ui::w(70));
        drawIcon(p, QRectF(row.left(), row.top() + ui::w(15), ui::w(40), ui::w(40)),
                 IconFont::Standard::Star, gold);
        // The score box ends at 168 and the title starts at 180, so a long title is cut short
        // before it reaches the score.
        detail::drawText(p, QRectF(row.left() + ui::w(48), row.top(), ui::w(120), row.height()),
                         score, 34, gold, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight);
        detail::drawText(p,
                         QRectF(row.left() + ui::w(180), row.top(), cw - ui::w(180), row.height()),
                         title, 44, Qt::white, Qt::AlignRight | Qt::AlignVCenter);
        detail::drawText(p, QRectF(x0, ui::w(70), cw, ui::w(50)), category, 28, QColor(0xFFCCCCCC),
                         Qt::AlignRight | Qt::AlignVCenter);
    };

    auto* stars = new MovieDetailStarList(c->cast, block);
    // Limited to the column and set against its right end, so a narrow page shortens the star list
    // rather than pushing it over the poster.
    const double starsW = std::min(ui::w(MovieDetailStarList::kWidth), cw);
    stars->setGeometry(
        QRectF(x0 + cw - starsW, ui::w(120), starsW, ui::w(MovieDetailStarList::kHeight)).toRect());

    // The description: two lines; pressing it shows the whole text.
    const QString content = v.content;
    // Without a text the focus passes the description by. The node outlives this block, so it is
    // set both ways on each build; otherwise an earlier title without a text would leave it
    // switched off.
    descriptionNode_->setCanRequestFocus(!content.isEmpty());
    FaceButton::Look plain;
    plain.rest = 0x00000000;
    plain.focus = detail::kGold;
    auto* description = new FaceButton(
        descriptionNode_, plain,
        [content](QPainter& p, const QRectF& box, bool focused) {
            TextBlock::Style style;
            style.font = views::uiFont(26);
            style.direction = Qt::LayoutDirectionAuto;
            style.alignment = Qt::AlignRight;
            style.maxLines = 2;
            style.ellipsis = true;
            const double pad = ui::w(12);
            TextBlock text(content, style, std::max(0.0, box.width() - 2 * pad));
            text.paint(p, QPointF(box.left() + pad, box.top() + pad),
                       focused ? Qt::black : Qt::white);
        },
        [this, title, content, category] {
            // A node that can't take the focus doesn't stop a mouse click, so an empty text is
            // checked here too.
            if (content.isEmpty()) return;
            ShowMovieDetailDescriptionDialog(title, content, category);
        },
        block);
    description->setGeometry(QRectF(x0, ui::w(260), cw, ui::w(100)).toRect());

    // The buttons, packed to the right end: VIP (non-members only), favourite, Play.
    const double bw = ui::w(240), bh = ui::w(130), gap = ui::w(40), by = ui::w(395);
    // The end button keeps room to grow under the focus inside the block, which clips it.
    double right = x0 + cw - std::max(ui::w(20), bw * (kButtonFocusScale - 1) / 2);
    // Each call puts a button to the left of the one before, so the order of the calls is the
    // order from the right. With R as the column's right end, the right edges fall at R - 24, R -
    // 304 and R - 584. setBox, not setGeometry, is what lets these buttons grow.
    auto place = [&](FaceButton* b) {
        b->setBox(QRectF(right - bw, by, bw, bh).toRect());
        right -= bw + gap;
    };
    // Within the button's height of 130 the icon takes 10 to 74 and the label 76 to 120. The font
    // and pen are restored in between, so they don't carry over into the label or the overlays.
    auto iconAndLabel = [](QPainter& p, const QRectF& box, const QString& icon,
                           const QFont& iconFont, const QString& label, const QColor& colour) {
        p.save();
        p.setFont(iconFont);
        p.setPen(colour);
        p.drawText(QRectF(box.left(), box.top() + ui::w(10), box.width(), ui::w(64)),
                   Qt::AlignCenter, icon);
        p.restore();
        detail::drawText(p,
                         QRectF(box.left() + ui::w(6), box.top() + ui::w(76),
                                box.width() - ui::w(12), ui::w(44)),
                         label, 26, colour, Qt::AlignCenter, Qt::RightToLeft);
    };

    FaceButton::Look gold;
    gold.focusScale = kButtonFocusScale;
    const QString playLabel = kit::tr("قويۇش");
    place(new FaceButton(
        c->playFocus, gold,
        [iconAndLabel, playLabel](QPainter& p, const QRectF& box, bool focused) {
            iconAndLabel(p, box, IconFont::standard(IconFont::Standard::PlayCircleFilled),
                         IconFont::font(ui::w(56)), playLabel, focused ? Qt::black : Qt::white);
        },
        [this] { controller_->playFromHistory(); }, block));

    // Read once, when the block is built: the button's icon, colour and label change only when the
    // sections are rebuilt. A missing value counts as not a favourite.
    const bool favourite = v.isCollection.value_or(QStringLiteral("0")) == QLatin1String("1");
    const QString favLabel = favourite ? kit::tr("ساقلاشتىن يۇيۇش") : kit::tr("ساقلىۋالىمەن");
    place(new FaceButton(
        c->collectFocus, gold,
        [iconAndLabel, favourite, favLabel](QPainter& p, const QRectF& box, bool focused) {
            // Red wins over the focus, so a favourite can be recognised on the gold face as well.
            const QColor colour = favourite ? QColor::fromRgba(detail::kRed)
                                  : focused ? Qt::black
                                            : Qt::white;
            iconAndLabel(p, box,
                         IconFont::standard(favourite ? IconFont::Standard::Star
                                                      : IconFont::Standard::StarBorder),
                         IconFont::font(ui::w(56)), favLabel, colour);
        },
        [this] { kit::spawn(controller_->collectVideo(), QStringLiteral("collectVideo")); },
        block));

    // A missing membership value counts as 0, so the button is offered then too. Being the last
    // one placed, it can be left out without a gap in the row.
    if (v.userIsVip.value_or(0) == 0) {
        FaceButton::Look orange;
        orange.rest = 0xFFFF8A00;
        orange.focus = detail::kPurple;
        orange.focusScale = kButtonFocusScale;
        const QString vipLabel = kit::tr("ئالى ئەزا بولۇش");
        place(new FaceButton(
            c->vipFocus, orange,
            [iconAndLabel, vipLabel](QPainter& p, const QRectF& box, bool focused) {
                iconAndLabel(p, box, IconFont::text(IconFont::Glyph::Vip),
                             IconFont::font(ui::w(56)), vipLabel, focused ? Qt::white : Qt::black);
            },
            [] { kit::Navigator::instance().push(QStringLiteral("/vip-center")); }, block));
    }
    return block;
}

QWidget* MovieDetailScreenState::buildMovieJiTitle() {
    const View& v = controller_->view();
    auto* block = new Block;
    const QString info = v.info, infos = v.infos;
    // The block gets no size here, so the painter reads it at paint time. Capturing the bare
    // pointer is sound because the painter is a member of that block and can't outlive it.
    block->painter = [block, info, infos](QPainter& p) {
        const QRectF box(0, 0, block->width(), block->height());
        // Two halves with 20 between them: one ends 10 before the middle and the other starts 10
        // after it. Each text is cut inside its own half.
        const QRectF half(0, 0, box.width() / 2 - ui::w(10), box.height());
        detail::drawText(p, half, info, 28, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
        detail::drawText(p, half.translated(box.width() / 2 + ui::w(10), 0), infos, 28, Qt::white,
                         Qt::AlignRight | Qt::AlignVCenter);
    };
    return block;
}

namespace {

// A strip section: the list with its two mouse arrows over its ends.
struct Strip {
    Block* block;
    ui::ScrollView* list;
};

// Sets up a strip without its items. The caller still has to give the list a builder and then a
// count, and add the arrows last so that they lie over the list. The block has no parent yet; it
// is returned for the section list to place.
Strip makeStrip(double width, ui::AxisDirection axis, ui::ScrollController* scroll) {
    auto* block = new Block;
    block->resize(int(width), int(ui::w(kStrip)));
    auto* list = new ui::ScrollView(axis, block);
    list->setGeometry(0, int(ui::w(20)), int(width), int(ui::w(kStripButton)));
    // Has the list keep entries ready 600 design units beyond its visible ends.
    list->setCacheExtent(ui::w(600));
    list->setController(scroll);
    return {block, list};
}

// The two flags are captured by reference, so they must live as long as the arrows; here they are
// members of the controller, which the page holds. Each listener is tied to its arrow and ends
// with it when the section is rebuilt.
void addArrows(Block* block, double width, kit::Rx<bool>& leftFlag, kit::Rx<bool>& rightFlag,
               std::function<void()> onLeft, std::function<void()> onRight) {
    const double h = ui::w(kStripButton);
    auto* left = new MouseLeftBtn(h, std::move(onLeft), block);
    left->setGeometry(0, int(ui::w(20)), MouseArrowBtn::kWidth, int(h));
    auto* right = new MouseRightBtn(h, std::move(onRight), block);
    right->setGeometry(int(width) - MouseArrowBtn::kWidth, int(ui::w(20)), MouseArrowBtn::kWidth,
                       int(h));
    // The flags may already be set when a strip is rebuilt, so their present values are applied
    // before listening for changes.
    left->setVisible(leftFlag());
    right->setVisible(rightFlag());
    leftFlag.listen(left, [left, &leftFlag] { left->setVisible(leftFlag()); });
    rightFlag.listen(right, [right, &rightFlag] { right->setVisible(rightFlag()); });
}

// A strip entry: a button inside the gap the strip leaves between entries.
QWidget* stripEntry(FaceButton* button, double extent) {
    auto* cell = new QWidget;
    cell->setFocusPolicy(Qt::NoFocus);
    // The cell becomes the owner, so deleting the cell deletes the button.
    button->setParent(cell);
    // A group tab's extent of 200 leaves a button of 180 from 10 to 190, which puts 20 between
    // neighbours. Plain geometry is used, so entries don't grow.
    button->setGeometry(QRectF(ui::w(10), 0, extent - ui::w(20), ui::w(kStripButton)).toRect());
    return cell;
}

}  // namespace

QWidget* MovieDetailScreenState::buildMovieToplamInof() {
    MovieDetailScreenController* c = controller_.get();
    const double W = contentWidth();
    Strip strip = makeStrip(W, ui::AxisDirection::Left, c->albumScroll);
    // A copy, because the builders run again as the strip scrolls, when the controller may already
    // hold other data.
    const std::vector<Toplam> entries = c->data.value()->data.toplam;
    auto extent = [entries](int i) {
        const QString t =
            i < int(entries.size()) ? entries[size_t(i)].title.value_or(QString()) : QString();
        // The extent follows the title: 60 is the room around the text inside the button and 20
        // the gap stripEntry takes off. A text 200 wide gives an extent of 280 and a button of
        // 260.
        return ui::w(views::boundingTextSize(t, 28, 600).width() + 60 + 20);
    };
    strip.list->setItemBuilder(
        [extent](int i, double) { return extent(i); },
        [this, entries, extent](int i) -> QWidget* {
            const Toplam entry = entries[size_t(i)];
            // The first test matters: two missing ids would compare equal, and an entry without an
            // id would be marked as the current title.
            const bool current = entry.vid && entry.vid == controller_->view().id;
            FaceButton::Look look;
            look.pressed = detail::kRed;
            const QString title = entry.title.value_or(QString());
            auto* b = new FaceButton(
                controller_->getBigToplamFocusNode(i), look,
                [title, current](QPainter& p, const QRectF& box, bool focused) {
                    const QColor colour = focused   ? QColor(Qt::black)
                                          : current ? QColor::fromRgba(detail::kGold)
                                                    : QColor(Qt::white);
                    detail::drawText(p, box, title, 28, colour, Qt::AlignCenter);
                },
                [vid = entry.vid] {
                    if (vid) openMovieDetailPage(*vid);  // an entry without an id opens nothing
                });
            return stripEntry(b, extent(i));
        });
    strip.list->setItemCount(int(entries.size()));
    ui::ScrollController* scroll = c->albumScroll;
    const QEasingCurve bounce = ui::easingCurve(ui::ScrollCurve::BounceIn);
    addArrows(
        strip.block, W, c->albumLeftArrow, c->albumRightArrow,
        [scroll, bounce] {
            // This strip runs from right to left, so a growing offset reveals entries on the left
            // and the left arrow adds to it. The group strip runs the other way and has the signs
            // swapped.
            scroll->animateTo(scroll->offset() + ui::w(kArrowStep), kArrowMs, bounce);
        },
        [scroll, bounce] {
            scroll->animateTo(scroll->offset() - ui::w(kArrowStep), kArrowMs, bounce);
        });
    return strip.block;
}

QWidget* MovieDetailScreenState::buildMovieJiInfo() {
    MovieDetailScreenController* c = controller_.get();
    const double W = contentWidth();
    // Each button keeps its own copy of what it shows. A new selection or episode range appears
    // when syncSections rebuilds the grid.
    const std::vector<ChildList> shown = c->shownEpisodeItems();
    auto* block = new Block;
    block->resize(int(W), int(ui::w(gridHeight(int(shown.size())) + 20)));
    const double gap = ui::w(kGridGap);
    // Ten columns have nine gaps between them. At scale 1 a width of 1708 gives (1708 - 108) / 10
    // = 160 for a cell and about 95 for its height.
    const double cellW = (W - 9 * gap) / 10;
    const double cellH = cellW / 1.68;
    for (int i = 0; i < int(shown.size()); ++i) {
        const ChildList episode = shown[size_t(i)];
        // Position 13 falls in row 1, column 3, both counted from 0.
        const int row = i / 10, col = i % 10;
        const bool vip = showsVipBadge(episode);
        // The label is the episode's own number, while the focus node and the press use its
        // position among the shown ones. In a later group the two differ, so they must not be
        // exchanged.
        const QString label = QString::number(episode.index.value_or(0));
        const bool selected = episode.selected;
        auto* cell = new FaceButton(
            c->getMovieJiFocusNode(i), FaceButton::Look{},
            [label, selected, vip](QPainter& p, const QRectF& box, bool focused) {
                const QColor colour = focused    ? QColor(Qt::black)
                                      : selected ? QColor::fromRgba(detail::kGold)
                                                 : QColor(Qt::white);
                detail::drawText(p, box, label, 32, colour, Qt::AlignCenter, Qt::LeftToRight);
                // The corner picture is drawn after the label, against the top right of the face,
                // and is skipped when its file couldn't be read.
                if (vip && !vipCorner().isNull()) {
                    const double bw = ui::w(54), bh = ui::w(27);
                    p.drawImage(QRectF(box.right() - bw, box.top(), bw, bh), vipCorner());
                }
            },
            [this, i] { controller_->playShownEpisode(i); }, block);
        cell->setGeometry(
            ui::edgeRect(col * (cellW + gap), ui::w(10) + row * (cellH + gap), cellW, cellH));
    }
    return block;
}

QWidget* MovieDetailScreenState::buildMovieBigJiInof() {
    MovieDetailScreenController* c = controller_.get();
    const double W = contentWidth();
    Strip strip = makeStrip(W, ui::AxisDirection::Right, c->groupScroll);
    // Copied for the same reason as the album entries: items are built while scrolling. The gold
    // mark of the selected group is fixed in the copy until the next rebuild.
    const std::vector<BigJi> groups = c->episodeGroups();
    // The same for each tab, as the labels are short ranges: a group from 20 to 39 reads "21-40".
    // The extra 20 is the gap stripEntry takes off again.
    const double extent = ui::w(kGroupTab + 20);
    strip.list->setItemBuilder([extent](int, double) { return extent; },
                               [this, groups, extent](int i) -> QWidget* {
                                   const BigJi g = groups[size_t(i)];
                                   auto* b = new FaceButton(
                                       controller_->getBigJiFocusNode(i), FaceButton::Look{},
                                       [g](QPainter& p, const QRectF& box, bool focused) {
                                           const QColor colour =
                                               focused      ? QColor(Qt::black)
                                               : g.selected ? QColor::fromRgba(detail::kGold)
                                                            : QColor(Qt::white);
                                           detail::drawText(p, box, g.label(), 28, colour,
                                                            Qt::AlignCenter, Qt::LeftToRight);
                                       },
                                       [this, i] { controller_->selectedBigJi(i); });
                                   return stripEntry(b, extent);
                               });
    strip.list->setItemCount(int(groups.size()));
    ui::ScrollController* scroll = c->groupScroll;
    const QEasingCurve bounce = ui::easingCurve(ui::ScrollCurve::BounceIn);
    addArrows(
        strip.block, W, c->groupLeftArrow, c->groupRightArrow,
        [scroll, bounce] {
            // This strip runs from left to right, so the left arrow goes back by lowering the
            // offset.
            scroll->animateTo(scroll->offset() - ui::w(kArrowStep), kArrowMs, bounce);
        },
        [scroll, bounce] {
            scroll->animateTo(scroll->offset() + ui::w(kArrowStep), kArrowMs, bounce);
        });
    return strip.block;
}

// Also called by sectionExtent just to measure the row, which is then deleted at once, so it must
// do no more than build the widget. The row sets its own height, and that is the extent the list
// uses.
QWidget* MovieDetailScreenState::buildRelativeMovie() {
    const VideoDetailEntity& e = *controller_->data.value();
    const QString title = kit::tr("مۇناسىۋەتلىك فىلىملەر");
    if (isMtv(e.data.view)) return new RecommandSmallMvList(title, e.data.relevantList);
    return new RecommandSmallList(title, e.data.relevantList);
}

// --- comments tab ---

QWidget* MovieDetailScreenState::buildLeftCommentMovieInfo(QWidget* parent) {
    const View& v = controller_->view();
    auto* column = new Block(parent);
    const double colW = ui::w(kLeftColumn);
    // Already scaled here, unlike the value of the same name in buildMovieDetail, so it must not
    // go through ui::w again.
    const double posterH = ui::w(isMtv(v) ? kPosterLandscape : kPosterHeight);
    // The 220 below the poster holds the title, from 10 to 70, and the Play button, from 90 to
    // 170.
    column->setGeometry(QRectF(ui::w(kSideMargin), ui::w(10), colW, posterH + ui::w(220)).toRect());
    if (isHttpAddress(v.thumb)) {
        auto* poster = new detail::Picture(v.thumb, false, column);
        // The cover of 340 is centred in the column of 400, with 30 free on each side.
        poster->setGeometry(
            QRectF((colW - ui::w(kCoverWidth)) / 2, 0, ui::w(kCoverWidth), posterH).toRect());
    }
    const QString title = v.title.value_or(QString());
    column->painter = [title, posterH, colW](QPainter& p) {
        detail::drawText(p, QRectF(0, posterH + ui::w(10), colW, ui::w(60)), title, 32, Qt::white,
                         Qt::AlignCenter);
    };
    const QString playLabel = kit::tr("قويۇش");
    auto* play = new FaceButton(
        commentPlayNode_, FaceButton::Look{},
        [playLabel](QPainter& p, const QRectF& box, bool) {
            const double icon = ui::w(44);
            const QFont font = views::uiFont(30);
            // The label's width is measured so that text, gap and icon are centred as one piece. A
            // text 60 wide gives 60 + 8 + 44 = 112, starting 56 left of the middle.
            const double textW = QFontMetricsF(font).horizontalAdvance(playLabel);
            const double x = box.center().x() - (textW + ui::w(8) + icon) / 2;
            // drawText cuts the label to its box, so the extra 2 keeps a rounded width from
            // turning its end into an ellipsis.
            detail::drawText(p, QRectF(x, box.top(), textW + 2, box.height()), playLabel, 30,
                             Qt::white, Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft);
            drawIcon(p, QRectF(x + textW + ui::w(8), box.center().y() - icon / 2, icon, icon),
                     IconFont::Standard::PlayArrow, Qt::white);
        },
        [this] { controller_->playFromHistory(); }, column);
    play->setGeometry(
        QRectF((colW - ui::w(300)) / 2, posterH + ui::w(90), ui::w(300), ui::w(80)).toRect());
    return column;
}

QWidget* MovieDetailScreenState::buildCommentList(QWidget* parent) {
    auto* list = new ui::ScrollView(ui::AxisDirection::Down, parent);
    // Starts 40 past the left column, so its sum has to change with the column's width.
    const double left = ui::w(kSideMargin + kLeftColumn + 40);
    list->setGeometry(QRectF(left, 0, std::max(0.0, width() - left - ui::w(kSideMargin)),
                             std::max(0.0, double(height() - barHeight())))
                          .toRect());
    list->setPadding(QMarginsF(0, ui::w(10), 0, ui::w(20)));
    list->setController(controller_->commentScroll);
    list->setItemBuilder(
        [](int, double) { return ui::w(kCommentItem); },
        [this](int i) -> QWidget* {
            // Read from the controller at each call, not copied like the strips' entries, because
            // the list grows by further pages while its builder stays the same.
            const auto& comments = controller_->loadedComments().commentData.commentList;
            // The comments can become fewer before syncComments has lowered the count; such an
            // index gets an empty widget.
            if (i < 0 || i >= int(comments.size())) return new QWidget;
            const CommentList comment = comments[size_t(i)];
            auto* item = new CommentItem(comment, controller_->getCommentFocusNode(i), nullptr);
            const qint64 id = comment.id.value_or(0);
            item->setOnTap([this, id] {
                kit::spawn(controller_->zanComment(id), QStringLiteral("zanComment"));
            });
            return item;
        });
    // Must be the count given to the list, since syncComments compares against it to tell a
    // further page from a changed list.
    shownComments_ = int(controller_->loadedComments().commentData.commentList.size());
    list->setItemCount(shownComments_);
    list->show();
    return list;
}

// Brings the list in line with the loaded comments. While the details tab is open there is no
// list, and nothing is lost: buildCommentList reads the current comments when the tab is opened
// again.
void MovieDetailScreenState::syncComments() {
    if (!commentList_) return;
    const int count = int(controller_->loadedComments().commentData.commentList.size());
    // Going from 20 to 40 comments only raises the count, so the first 20 items, and a focus on
    // one of them, are left alone.
    if (count > shownComments_) {
        // A further page: the items of the earlier pages stay as they are.
        shownComments_ = count;
        commentList_->setItemCount(count);
        return;
    }
    // With the same or a smaller count the entries themselves may have changed, such as a like on
    // one of them. The items hold copies, so they have to be built again to show it.
    shownComments_ = count;
    commentList_->setItemCount(count);
    commentList_->rebuildItems();
}
