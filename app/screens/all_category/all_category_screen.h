#pragma once
// The category page ("/all-category"): the filter rows of the category controller above the
// matching titles, six to a row and laid out right to left, in one vertical list on the
// controller's scroll position. The rows of titles are built lazily as the list scrolls. The
// filter block hides while the viewer works in the second row of titles and shows again in the
// first; a reload, a further page or a change of the block's visibility updates the block in
// place, so its rows keep their nodes and the focus.

#include "screens/all_category/all_category_screen_controller.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace ui {
class ScrollView;
}
class AllCategoryItem;
class AllCategoryOneList;
class PageBackButton;
class PosterGrid;

namespace all_category {
class FilterBlock;
}  // namespace all_category

class AllCategoryScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kColumns = 6;
    static constexpr double kWidth = 1760;
    static constexpr double kTopMargin = 20;
    static constexpr double kSpacerAbove = 30;
    static constexpr double kSpacerBelow = 10;
    // Where the list of the filter block and the results starts (logical pixels).
    static double topMargin();
    static constexpr double kCacheExtent = 500;

    explicit AllCategoryScreen(QWidget* parent = nullptr);
    ~AllCategoryScreen() override;

    std::shared_ptr<AllCategoryScreenController> controller;

    ui::ScrollView* list() const;
    // The built filter block and its parts, or nullptr.
    QWidget* filterBlock() const;
    // The block is built and shows its rows and the back button.
    bool filtersShown() const;
    AllCategoryOneList* filterRow(int row) const;
    PageBackButton* backButton() const;
    // The built card of result index, or nullptr.
    AllCategoryItem* card(int index) const;

    // Width to height of a cell.
    static double cellAspect(qint64 type) { return type == 5 ? 1.0 : 0.6025; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void layoutChildren();
    double blockExtent() const;
    QWidget* buildBlock();

    PosterGrid* list_ = nullptr;
    QPointer<all_category::FilterBlock> block_;
    bool filtersWereShown_ = true;
};
