#pragma once
// The album grid of the series, film and cartoon tabs: three columns of album cards, right to
// left, and (with the more-card flag) a wide "more" card under it that opens the album list.
// The grid keeps the list and the flag it was made with.

#include "views/more_card.h"
#include "views/my_focus_node.h"
#include "views/recommand_grids.h"

#include <optional>
#include <vector>

// An album: its picture only, cropped to cover the box; selecting it opens the album page.
class Opera3GridMoreItem : public CardBase {
    Q_OBJECT
  public:
    explicit Opera3GridMoreItem(CommonItemVideo item, QWidget* parent = nullptr);
    const CommonItemVideo& item() const { return item_; }

  protected:
    void paintCard(QPainter& p) override;

  private:
    CommonItemVideo item_;
};

class Opera3GridMore : public views::CardGrid {
    Q_OBJECT
  public:
    Opera3GridMore(std::vector<CommonItemVideo> data, std::optional<bool> more = std::nullopt,
                   QWidget* parent = nullptr);

    MoreCard* moreCard() const { return more_; }
    ui::FocusNode* moreNode() const { return moreNode_; }
    // 1 while the more card has the focus, 0 after it lost it; absent before its first change.
    std::optional<int> moreFocus() const { return moreFocus_; }

  protected:
    double extraHeight() const override;
    void placeExtra(double top) override;

  private:
    MyFocusNode* moreNode_ = nullptr;
    MoreCard* more_ = nullptr;
    std::optional<int> moreFocus_;
};
