#pragma once
// The watch history ("/history"): what was opened on this machine, newest first, filtered by
// kind tabs, in the six-column poster grid. Local only: nothing is sent, paged or deleted.

#include "db/video.h"
#include "screens/user/personal_list_page.h"
#include "views/my_focus_node.h"

#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class AppDb;
class PosterGrid;
class KindTab;
struct Navbar;

class HistoryVideoListController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr int kFocusModeDelayMs = 300;

    HistoryVideoListController();

    kit::Rx<int> selectedType{0};
    kit::Rx<int> focusedIndex{-1};
    kit::Rx<std::vector<Video>> data;
    std::shared_ptr<AppDb> db;
    bool firstLoad = true;
    std::map<QString, MyFocusNode*> tabFocusNodes;
    kit::Rx<std::map<QString, bool>> tabHasFocus;
    std::map<int, MyFocusNode*> gridFocusNodes;

    void onReady() override;
    // Not awaited by its callers; a failed query keeps the list.
    QCoro::Task<> getData();
    MyFocusNode* getGridFocusNode(int index);
    MyFocusNode* getTopTitleFocus(const QString& label);

    // The tab row for a home tab list: (label key, kind code) in order.
    static std::vector<std::pair<QString, int>> tabsFor(const std::vector<Navbar>& navbar);
    // The home page's tab list, or none when no home controller is registered.
    static std::vector<Navbar> homeTabs();

  private:
    kit::Latest loads_;
};

class HistoryVideoList : public PersonalListPage {
    Q_OBJECT
  public:
    explicit HistoryVideoList(QWidget* parent = nullptr);
    ~HistoryVideoList() override;

    std::shared_ptr<HistoryVideoListController> controller() const { return controller_; }

    // Square cells for albums and music videos, tall ones for the rest.
    static double cellAspectFor(int selectedType);

  private:
    void getScreenMainView();
    void buildGridView();
    KindTab* buildButtonItem(const QString& label, int code, QWidget* row);
    QWidget* buildCard(int index, QWidget* parent);
    void syncGrid();

    std::shared_ptr<HistoryVideoListController> controller_;
};
