#pragma once
// The page of route "/video-detail": the top switch between the comments and the details tab,
// then the details list (the movie block, the info line, the album strip, the episode grid, the
// group tabs and the related titles, each under its condition) or the comments tab. Every bit of
// state lives in the page's own MovieDetailScreenController, registered under the page's tag
// (or a name made from it while another open page of the same title holds the tag); focus moves
// under DetailTraversalPolicy.
//
// The details list stays built while the comments tab is shown (hidden, so its nodes take no
// part and its offset stays); the comments tab is built when chosen and dropped when left.

#include "screens/detail/movie_detail_screen_controller.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui
class PageBackButton;

class MovieDetailScreenState : public QWidget {
    Q_OBJECT
  public:
    enum class Section { Movie, Info, Album, Grid, Groups, Related };

    static constexpr double kBarHeight = 110;
    static constexpr double kSideMargin = 60;
    static constexpr double kArrowStep = 885;  // design units, scaled
    static constexpr int kArrowMs = 300;
    static inline const QString kDefaultTag = QStringLiteral("1892644");

    explicit MovieDetailScreenState(QWidget* parent = nullptr);

    // The route's tag when it has one, else the one remembered, else the default.
    QString tag();
    std::shared_ptr<MovieDetailScreenController> controller() const { return controller_; }

    // What the page shows now (tests).
    const std::vector<Section>& sections() const { return sections_; }
    ui::ScrollView* detailList() const { return detailList_; }
    ui::ScrollView* commentList() const { return commentList_; }
    QWidget* commentBody() const { return commentBody_; }
    QWidget* sectionWidget(Section section) const;
    PageBackButton* backButton() const { return back_; }
    ui::FocusNode* descriptionNode() const { return descriptionNode_; }
    ui::FocusNode* commentPlayNode() const { return commentPlayNode_; }
    // The height of the episode grid's block for the shown group (design units).
    static double gridHeight(int shown);
    // Whether an episode cell carries the VIP badge.
    static bool showsVipBadge(const ChildList& episode);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void build();
    void scheduleSync();
    void getScreenMainView();
    QWidget* buildTopSwitch();
    void buildBigContainer();
    void layoutChildren();
    // The top switch's height: its design height, grown where its controls must start below
    // the window's title strip.
    static int barHeight();
    // Rebuilds what is sized by the scale once the page's width or the window's changed.
    void followScale();
    static QMarginsF listPadding();
    void syncSections();
    std::vector<Section> wantedSections() const;
    double sectionExtent(int index) const;
    QWidget* buildSection(int index);
    QWidget* buildMovieDetail();
    QWidget* buildMovieJiTitle();
    QWidget* buildMovieToplamInof();
    QWidget* buildMovieJiInfo();
    QWidget* buildMovieBigJiInof();
    QWidget* buildRelativeMovie();
    QWidget* buildLeftCommentMovieInfo(QWidget* parent);
    QWidget* buildCommentList(QWidget* parent);
    void syncComments();
    double contentWidth() const;

    QString tag_;
    bool hasTag_ = false;
    std::shared_ptr<MovieDetailScreenController> controller_;
    QWidget* content_ = nullptr;
    QWidget* bar_ = nullptr;
    PageBackButton* back_ = nullptr;
    ui::ScrollView* detailList_ = nullptr;
    QWidget* commentBody_ = nullptr;
    ui::ScrollView* commentList_ = nullptr;
    std::vector<Section> sections_;
    mutable std::vector<double> relatedHeight_;
    ui::FocusNode* backNode_;
    ui::FocusNode* descriptionNode_;
    ui::FocusNode* commentPlayNode_;
    QObject* sectionsTarget_;
    QObject* barTarget_;
    QObject* commentsTarget_;
    int shownComments_ = 0;
    bool shownDetailTab_ = true;
    // The page width and the window width the parts were last laid out for.
    QSize builtFor_;
};

class MovieDetailScreen : public QWidget {
    Q_OBJECT
  public:
    explicit MovieDetailScreen(QWidget* parent = nullptr);
    MovieDetailScreenState* state() const { return state_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    MovieDetailScreenState* state_;
};
