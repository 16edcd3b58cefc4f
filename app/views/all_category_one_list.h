#pragma once
// One filter row of the category page: its choices as text buttons in a list laid out in
// reverse (the first choice at the right end). The chosen choice is underlined in gold while it
// does not have the focus; the focused one is filled gold with a black label. Focusing a choice
// brings the page back to its top; pressing it applies the choice to the category controller,
// which reloads page 1 and, with it, the rows.
//
// The row keeps a node and a focus flag per choice index for as long as it lives, so a reload
// that replaces the choices (setItems) leaves the focus where it was.

#include "models/all_entity.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

class MyFocusNode;
namespace ui {
class ScrollController;
class ScrollView;
}  // namespace ui

class AllCategoryOneList : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kWidth = 1700;
    static constexpr double kMaxLabelWidth = 1500;
    static constexpr int kScrollToTopMs = 300;

    AllCategoryOneList(ui::ScrollController* scrollController, std::vector<AllFilterItem> items,
                       int rowIndex, QWidget* parent = nullptr);
    ~AllCategoryOneList() override;

    // The choices of the newest reply; the nodes and flags stay by index.
    void setItems(std::vector<AllFilterItem> items);
    const std::vector<AllFilterItem>& items() const { return items_; }
    int rowIndex() const { return rowIndex_; }

    MyFocusNode* getOneFocusNode(int index);
    bool focusFlag(int index) const;
    // The gold underline shows: the choice is in force and does not have the focus.
    bool underlined(int index) const;
    // The width the row gives a label (design units), measured larger than it is drawn.
    double getWidth(const std::optional<QString>& text) const;

    // The row's height and the margin under it (design units).
    static double rowHeight(int rowIndex) { return rowIndex == 0 ? 70 : 60; }
    static double bottomMargin(int rowIndex) { return rowIndex == 0 ? 20 : 10; }

    ui::ScrollView* list() const { return list_; }
    // The built button of a choice, or nullptr.
    QWidget* button(int index) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class AllCategoryOneListItem;
    void press(int index);
    void relayout();

    QPointer<ui::ScrollController> scrollController_;
    std::vector<AllFilterItem> items_;
    int rowIndex_;
    std::map<int, MyFocusNode*> focusNodes_;
    std::map<int, bool> focusFlags_;
    ui::ScrollView* list_;
};
