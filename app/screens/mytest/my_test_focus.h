#pragma once
// "/MyTestFocus": five red items in a vertical list, each with a title, a wide button and a small
// grid of two buttons, moved between under the home page's traversal policy.

#include <QWidget>
#include <memory>

class MyTestFocusController;
namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui

class MyTestFocus : public QWidget {
    Q_OBJECT
  public:
    explicit MyTestFocus(QWidget* parent = nullptr);
    ~MyTestFocus() override;

    // The node of one button: cell j of item i, or its wide button for j = 9999.
    ui::FocusNode* getItemFocus(int itemIndex, int cellIndex);
    ui::ScrollView* getMainList() const { return list_; }

    static constexpr int kItemCount = 5;
    static constexpr int kWideButton = 9999;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* buildItem(int index);

    std::shared_ptr<MyTestFocusController> controller_;
    ui::ScrollView* list_ = nullptr;
};
