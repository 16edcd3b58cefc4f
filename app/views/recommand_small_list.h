#pragma once
// The titled horizontal rows of cards: titles (RecommandSmallList, with an optional show-more
// card), music videos (RecommandSmallMvList) and stars (RecommandSmallIconList). Each row runs
// right to left, keeps its cards' focus nodes for its life (a card built again gets its node
// back) and carries the two mouse arrows.

#include "views/card_base.h"
#include "views/card_strip.h"
#include "views/more_card.h"
#include "views/my_focus_node.h"

#include "models/common_item_video.h"
#include "models/home_feed_items.h"

#include <QHash>
#include <QMap>
#include <functional>
#include <optional>

class MySmallListItem : public CardBase {
    Q_OBJECT
  public:
    MySmallListItem(CommonItemVideo item, ui::FocusNode* node, QWidget* parent = nullptr);
    const CommonItemVideo& item() const { return item_; }

  protected:
    void paintCard(QPainter& p) override;

  private:
    CommonItemVideo item_;
};

class RecommandSmallMvItem : public CardBase {
    Q_OBJECT
  public:
    RecommandSmallMvItem(CommonItemVideo item, ui::FocusNode* node, QWidget* parent = nullptr);
    const CommonItemVideo& item() const { return item_; }

  protected:
    void paintCard(QPainter& p) override;

  private:
    CommonItemVideo item_;
};

class RecommandSmallIconListItem : public CardBase {
    Q_OBJECT
  public:
    RecommandSmallIconListItem(HomeRecommendStar item, ui::FocusNode* node,
                               QWidget* parent = nullptr);
    const HomeRecommendStar& item() const { return item_; }

  protected:
    void paintCard(QPainter& p) override;

  private:
    HomeRecommendStar item_;
};

namespace views {

// What differs between the three rows (design units).
struct RowSpec {
    double topMargin;
    bool spacer;  // 200 x 10 above the heading
    double underlineBottom;
    double areaHeight;
    double padLeft, padRight;
    bool shrinkWrap;
    double cacheExtent;
    double arrowHeight;
    double cardExtent;  // along the row
};

// The heading, the strip and the arrows; the rows add their cards.
class SmallRowBase : public QWidget {
    Q_OBJECT
  public:
    SmallRowBase(const RowSpec& layout, QWidget* parent);

    CardStrip* strip() const { return strip_; }
    ui::ScrollView* list() const { return strip_->list(); }
    // The row's own scroll position, made with the row and owned by it.
    ui::ScrollController* scrollController() const { return scrollController_; }
    // The arrow flags, as the listener on scrollController last set them.
    bool showLeftArrow() const { return strip_->flags().left; }
    bool showRightArrow() const { return strip_->flags().right; }
    // The row's node for card index (made on first use, kept for the row's life).
    MyFocusNode* cardNode(int index);
    QString headingText() const { return heading_; }
    bool headingShown() const { return headingShown_; }
    double underlineWidth() const { return underline_; }  // design units

  protected:
    void setHeading(bool shown, const QString& text, double underlineWidth);
    void setCards(int count, std::function<QWidget*(int)> build);
    virtual double extraHeight() const { return 0; }  // below the strip
    virtual void placeExtra(double /*top*/) {}
    // Lays the row's parts out in order: the heading block (when shown), the list area, and
    // what a row adds below it (the poster row's show-more card).
    void getChildern();
    void paintEvent(QPaintEvent* event) override;
    double headingHeight() const;

    RowSpec layout_;

  private:
    CardStrip* strip_;
    ui::ScrollController* scrollController_;
    QHash<int, MyFocusNode*> nodes_;
    QString heading_;
    bool headingShown_ = false;
    double underline_ = 0;
    QRectF headingRect_;
};

}  // namespace views

class RecommandSmallList : public views::SmallRowBase {
    Q_OBJECT
  public:
    RecommandSmallList(std::optional<QString> title, std::vector<CommonItemVideo> data,
                       bool showMore = false, std::function<void()> onMore = {},
                       QWidget* parent = nullptr);

    // The row reads its items afresh at every build.
    void setData(std::vector<CommonItemVideo> data);
    const std::vector<CommonItemVideo>& data() const { return data_; }
    MoreCard* moreCard() const { return more_; }
    const QMap<QString, int>& focusFlags() const { return focusFlags_; }
    ui::FocusNode* moreNode() const { return moreNode_; }

  protected:
    double extraHeight() const override;
    void placeExtra(double top) override;

  private:
    void showData();
    std::vector<CommonItemVideo> data_;
    bool showMore_;
    std::function<void()> onMore_;
    QMap<QString, int> focusFlags_;
    MyFocusNode* moreNode_ = nullptr;
    MoreCard* more_ = nullptr;
};

class RecommandSmallMvList : public views::SmallRowBase {
    Q_OBJECT
  public:
    RecommandSmallMvList(std::optional<QString> title, std::vector<CommonItemVideo> data,
                         QWidget* parent = nullptr);
    const std::vector<CommonItemVideo>& data() const { return data_; }

  private:
    std::vector<CommonItemVideo> data_;  // copied when made, shown for the row's life
};

class RecommandSmallIconList : public views::SmallRowBase {
    Q_OBJECT
  public:
    // title is accepted and never shown: the row has a fixed heading.
    RecommandSmallIconList(std::optional<QString> title, std::vector<HomeRecommendStar> data,
                           QWidget* parent = nullptr);
    const std::vector<HomeRecommendStar>& data() const { return data_; }

  private:
    std::vector<HomeRecommendStar> data_;
};
