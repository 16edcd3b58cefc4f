#pragma once
// The favourites ("/collect"): what the logged-in viewer marked, as the service keeps it, by
// kind tabs and page by page (18 a page) in the six-column poster grid.
//
// Every tab focus or selection starts a new generation of requests: a reply of an older one is
// dropped whatever it says. A further page is asked only while no request of the current
// generation is in flight, each reply is applied for the page it asked, and a further page that
// fails steps the page number back so that the next scroll asks for it again.

#include "models/collect_list_entity.h"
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

class CollectProvider;
class PosterGrid;
class KindTab;
namespace ui {
class ScrollController;
}

class CollectVideoListController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr double kLoadMoreDistance = 150;  // design units

    CollectVideoListController();
    ~CollectVideoListController() override;

    ui::ScrollController* scrollController;
    kit::Rx<int> selectedType{0};
    kit::Rx<int> focusedIndex{-1};
    const int pageSize = 18;
    kit::Rx<CollectListEntity> data;
    std::shared_ptr<CollectProvider> provider;
    int page = 1;
    bool hasMore = false;
    bool firstLoad = true;
    std::map<QString, MyFocusNode*> tabFocusNodes;
    kit::Rx<std::map<QString, bool>> tabHasFocus;
    std::map<int, MyFocusNode*> gridFocusNodes;

    void onInit() override;
    void onReady() override;
    QCoro::Task<> getData();
    // A tab gained the focus or was selected: page 1 of its kind, in a new generation.
    void selectType(int code);
    MyFocusNode* getGridFocusNode(int index);
    MyFocusNode* getTopTitleFocus(const QString& label);

    // The tab row: (label key, kind code) in order.
    static const std::vector<std::pair<QString, int>>& tabs();
    // Requests of the current generation still unanswered.
    int inFlight() const { return inFlight_; }

  private:
    void onScroll();
    kit::Latest requests_;
    int inFlight_ = 0;
};

class CollectVideoList : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kCellAspect = 0.5986238532110092;

    explicit CollectVideoList(QWidget* parent = nullptr);
    ~CollectVideoList() override;

    std::shared_ptr<CollectVideoListController> controller() const { return controller_; }
    PosterGrid* grid() const { return grid_; }
    const std::vector<KindTab*>& tabs() const { return tabs_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void getScreenMainView();
    void buildGridView();
    KindTab* buildButtonItem(const QString& label, int code);
    QWidget* buildCard(int index, QWidget* parent);
    void syncGrid();
    void layoutChildren();

    std::shared_ptr<CollectVideoListController> controller_;
    QWidget* back_ = nullptr;
    QWidget* tabRow_ = nullptr;
    std::vector<KindTab*> tabs_;
    PosterGrid* grid_ = nullptr;
    int shownCount_ = 0;
    int shownType_ = -1;
};
