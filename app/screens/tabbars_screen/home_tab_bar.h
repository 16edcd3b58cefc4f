#pragma once
// The home page's tab bar: one button per tab of the service's list (the tab "all" has none),
// the first tab rightmost. The same bar class serves the inline bar (row 2 of the list) and the
// floating bar over the scrolled list; only one of them carries the buttons at a time, so the
// controller's tab nodes move between the two.

#include "ui/focus/focusable_widget.h"

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <memory>

class CommonHomeScreenController;

namespace home {

// 40 + the title's width on one line, right to left, at size 34 in the interface face, at most
// 1500 wide; an empty title measures 0. Design units.
double getWidth(const QString& title);
// The slot of a tab: max(getWidth, 180).
double tabSlotWidth(const QString& title);

// The pill of one tab: the focusable part, drawn from the controller's state. The bar gives it
// the tab's node.
class HomeTabButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    HomeTabButton(std::shared_ptr<CommonHomeScreenController> controller, QString type,
                  QString title, QWidget* parent = nullptr);
    const QString& type() const { return type_; }
    const QString& title() const { return title_; }
    // 0 (transparent) to 1 (gold), animated over 200 ms.
    double fill() const { return fill_; }
    void sync();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<CommonHomeScreenController> controller_;
    QString type_;
    QString title_;
    double fill_ = 0;
    QVariantAnimation* animation_;
};

class HomeTabBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kBarHeight = 100;
    static constexpr double kBottomMargin = 5;
    static constexpr double kFloatingExtra = 30;  // px: under the window's own title strip

    HomeTabBar(std::shared_ptr<CommonHomeScreenController> controller, bool isListItem,
               QWidget* parent = nullptr);

    bool isListItem() const { return isListItem_; }
    // Builds the buttons (shown) or removes them (the other bar carries the nodes).
    void setButtonsShown(bool shown);
    bool buttonsShown() const { return shown_; }
    QList<HomeTabButton*> buttons() const { return buttons_; }
    void relayout();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The bar's content: one slot per tab but "all", the first tab rightmost; none while the
    // other bar carries the buttons.
    void buildChildTitleItem();
    // One tab's button, carrying the controller's node of its type; activation selects the tab.
    HomeTabButton* getSmallChild(const QString& type, const QString& title);
    // Places button's slot (left margin 5, max(getWidth, 180) wide) with its right edge at
    // right; returns the next slot's right edge.
    double buildBigTitleItem(HomeTabButton* button, double right);
    void repaintButtons();

    std::shared_ptr<CommonHomeScreenController> controller_;
    bool isListItem_;
    bool shown_ = false;
    QList<HomeTabButton*> buttons_;
};

}  // namespace home
