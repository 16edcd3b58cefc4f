#pragma once
// "/focus-test": an application frame of its own (its own navigation stack, left to right) whose
// home screen moves its focus under the test traversal policy: two buttons, a reversed row of
// five and a grid of fifty. All sizes are logical pixels.

#include <QWidget>
#include <memory>

class TestTraversalPolicy;
namespace kit {
class Navigator;
}
namespace ui {
class ScrollView;
}

class FocusTestPage : public QWidget {
    Q_OBJECT
  public:
    explicit FocusTestPage(QWidget* parent = nullptr);
    ~FocusTestPage() override;

    kit::Navigator* navigator() const { return navigator_; }

    // Parts of the home screen, each built anew with new focus nodes.
    ui::ScrollView* getScreenBigListView();
    ui::ScrollView* getScreenMainViewListViewHorizontal(const QString& prefix);
    ui::ScrollView* getScreenMainViewGridView();
    QWidget* buildButton(const QString& text, int x);
    QWidget* buildListButton(const QString& text);
    QWidget* itemBuilder(int index, const QString& prefix = {});

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildHome();

    QWidget* frame_;
    kit::Navigator* navigator_;
};
