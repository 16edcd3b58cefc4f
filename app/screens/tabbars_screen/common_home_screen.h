#pragma once
// The home page (routes "/" and "/common-home"): one vertical list of the top bar, the inline tab
// bar, the current tab's banner and section rows and the grouped rows that paging adds, under
// the home focus policy; a floating copy of the tab bar covers the top of the list once it is
// scrolled down. Its back action scrolls back to the top, or asks for a second press within 2 s
// before the application may be left.
//
// Rows outside the list's built range are destroyed and built again when they come back (the
// top bar then fetches the user name again). Rows 0 to 2 stay as they are while the feed
// changes; the rows from the banner on are made anew for every feed the list shows.

#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "screens/tabbars_screen/home_tab_bar.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
namespace kit {
class Navigator;
class Route;
}  // namespace kit
namespace ui {
class ScrollView;
}
namespace home {
class HomeRow;
}  // namespace home
class HomeAppBar;

class CommonHomeScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kCacheExtent = 600;       // height-scaled
    static constexpr double kTopInset = 10;           // px
    static constexpr double kStripRowHeight = 2;      // the list's first row, above the top bar
    static constexpr double kBackScrollLimit = 1080;  // height-scaled
    static constexpr int kBackWindowMs = 2000;
    static constexpr int kBackScrollMs = 300;
    static constexpr int kBackFocusMs = 300;
    // The words under the ring while the tab list is asked for again: their translation key,
    // their size and where they stand (height-scaled below the page's centre, width-scaled in
    // from each side).
    static constexpr const char* kUnreachableText =
        "مۇلازىمېتىرغا ئۇلىنالمىدى، ئاپتوماتىك قايتا ئۇرۇنۇۋاتىدۇ";
    static constexpr double kNoticeSize = 30;
    static constexpr double kNoticeTop = 60;
    static constexpr double kNoticeSide = 120;

    explicit CommonHomeScreen(QWidget* parent = nullptr);
    ~CommonHomeScreen() override;

    std::shared_ptr<CommonHomeScreenController> controller() const { return controller_; }
    int backPressCount = 0;

    // The page's answer when the navigation asks whether it may be left: true lets it go.
    QCoro::Task<bool> onBack();

    // Rows the list holds for the current state.
    int rowCountShown() const;
    // The content of a built row, or nullptr.
    QWidget* rowContent(int index) const;
    ui::ScrollView* list() const { return list_; }
    home::HomeTabBar* floatingBar() const { return floatingBar_; }
    home::HomeTabBar* inlineBar() const { return inlineBar_; }
    HomeAppBar* appBar() const;
    // The loading indicator shown until the first feed arrives.
    QWidget* progressIndicator() const { return progress_; }
    // The words under the indicator while the tab list cannot be had and is asked for again.
    QLabel* unreachableNotice() const { return notice_; }
    QWidget* mainView() const { return main_; }

    // The page background of a tab type.
    static QBrush getDecoration(const QString& type, double width);
    // The list's top inset: kTopInset, grown where the top bar's buttons would otherwise start
    // under the window's title strip (a small window scales the bar up against it).
    static double topInset();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void scheduleSync();
    // The controller's state view: the progress indicator while it loads, the error text, or
    // the main view with the current feed.
    void _buildMixState();
    // The back-action scope and home policy over the list and the floating bar; brought up to
    // date with the observables it reads.
    void getScreenMainView();
    void syncRows();
    // The tab bar: the inline one (row 2) or the floating one over the list. Only one of them
    // carries the buttons at a time.
    home::HomeTabBar* buildBigTitle(bool isListItem = true, QWidget* parent = nullptr);
    void syncBars();
    void followWindowSize();
    void layoutChildren();
    void attachBackGuard();
    // Tells the controller whether the page is in view: no page route stands above its route.
    void followCoverage();
    double extentOf(int index) const;
    QWidget* buildRow(int index);
    QWidget* buildBigListItem(int index);
    void rowHeightChanged(int index, double height);

    std::shared_ptr<CommonHomeScreenController> controller_;
    QPointer<kit::Route> route_;
    QPointer<kit::Navigator> navigator_;
    QWidget* progress_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* errorText_ = nullptr;
    QWidget* main_ = nullptr;
    QWidget* background_ = nullptr;
    ui::ScrollView* list_ = nullptr;
    home::HomeTabBar* floatingBar_ = nullptr;
    QPointer<home::HomeTabBar> inlineBar_;
    std::vector<double> heights_;  // measured row heights; negative while not known
    int measuredWidth_ = 0;        // the window width the heights were measured at
    bool shownLoading_ = true;
    int shownSerial_ = -1;
    bool inSync_ = false;
};
