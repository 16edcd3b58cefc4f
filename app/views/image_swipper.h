#pragma once
// The banner carousel at the top of every home tab: one banner per slider item in a strip that
// runs right to left, with the mouse arrows. The carousel keeps its list, its scroll position and
// one node per banner for its life (made with a new key, that is, a new carousel).

#include "views/card_base.h"
#include "views/card_strip.h"
#include "views/my_focus_node.h"

#include "models/home_feed_items.h"

#include <QHash>
#include <vector>

class BigSwiperItem : public CardBase {
    Q_OBJECT
  public:
    BigSwiperItem(MySliderDate item, MyFocusNode* node, QWidget* parent = nullptr);
    const MySliderDate& item() const { return item_; }

  protected:
    void paintCard(QPainter& p) override;

  private:
    MySliderDate item_;
};

class ImageSwipper : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kStep = 885;  // design units per arrow press
    static constexpr double kBannerExtent = 887;
    static constexpr double kBannerHeight = 400;
    static constexpr double kBoxHeight = 440;  // unless the row that holds it gives a smaller box

    explicit ImageSwipper(std::vector<MySliderDate> data, QWidget* parent = nullptr);

    // The box the holding row gives the carousel (design units, 1920 wide).
    void setBox(double designHeight);

    MyFocusNode* getFocusNode(int index);
    QWidget* getBuildItem(const MySliderDate& item, int index);

    views::CardStrip* strip() const { return strip_; }
    ui::ScrollView* list() const { return strip_->list(); }
    ui::ScrollController* scrollController() const { return controller_; }
    bool showLeftArrow() const { return strip_->flags().left; }
    bool showRightArrow() const { return strip_->flags().right; }

  private:
    void relayout();
    double box_ = kBoxHeight;
    std::vector<MySliderDate> data_;
    QHash<int, MyFocusNode*> nodes_;
    ui::ScrollController* controller_;
    views::CardStrip* strip_;
};
