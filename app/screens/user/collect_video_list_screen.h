#pragma once
// The favourites ("/collect"): what the logged-in viewer marked, as the service keeps it, by
// kind tabs and page by page (18 a page) in the six-column poster grid.
//
// Every tab focus or selection asks for page 1 at once, and its request supersedes the one in
// flight: a reply of an older one is dropped whatever it says. A further page is asked only while
// nothing is in flight, each reply is applied for the page it asked, and a further page that
// fails steps the page number back so that the next scroll asks for it again.

#include "models/collect_list_entity.h"
#include "screens/user/personal_list_page.h"
#include "tools/paged_feed.h"
#include "views/my_focus_node.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <QCoro/QCoroTask>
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

inline auto& collectListItems(CollectListEntity& e) {
    return e.data.list1;
}

class CollectVideoListController : public kit::Controller {
    Q_OBJECT
  public:
    CollectVideoListController();
    ~CollectVideoListController() override;

    ui::ScrollController* scrollController;
    kit::Rx<int> selectedType{0};
    kit::Rx<int> focusedIndex{-1};
    const int pageSize = 18;
    kit::Rx<CollectListEntity> data;
    std::shared_ptr<CollectProvider> provider;
    qint64 page = 1;
    bool hasMore = false;
    bool firstLoad = true;
    std::map<QString, MyFocusNode*> tabFocusNodes;
    kit::Rx<std::map<QString, bool>> tabHasFocus;
    std::map<int, MyFocusNode*> gridFocusNodes;

    void onInit() override;
    void onReady() override;
    // Loads the page numbered `page` of the selected kind.
    QCoro::Task<> getData();
    // A tab gained the focus or was selected: page 1 of its kind, superseding what is in flight.
    void selectType(int code);
    MyFocusNode* getGridFocusNode(int index);
    MyFocusNode* getTopTitleFocus(const QString& label);

    // The tab row: (label key, kind code) in order.
    static const std::vector<std::pair<QString, int>>& tabs();

  private:
    using Feed = PagedFeed<CollectListEntity, collectListItems>;
    Feed::Settings feedSettings();
    // A reply with `code` 2: the viewer is not logged in.
    bool askForLogin(const kit::HttpReply& reply);
    bool loading_ = false;
    Feed feed_{this, data, page, hasMore, loading_, feedSettings()};
};

class CollectVideoList : public PersonalListPage {
    Q_OBJECT
  public:
    static constexpr double kCellAspect = 0.5986238532110092;

    explicit CollectVideoList(QWidget* parent = nullptr);
    ~CollectVideoList() override;

    std::shared_ptr<CollectVideoListController> controller() const { return controller_; }

  private:
    void getScreenMainView();
    void buildGridView();
    KindTab* buildButtonItem(const QString& label, int code, QWidget* row);
    QWidget* buildCard(int index, QWidget* parent);
    void syncGrid();

    std::shared_ptr<CollectVideoListController> controller_;
    int shownCount_ = 0;
    int shownType_ = -1;
};
