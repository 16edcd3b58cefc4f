#pragma once
// The titled poster grids of the home tabs, the star page and the album page, and the loading
// placeholder of a home tab. Grids run right to left (the first card at the right of the first
// row), do not scroll by themselves and are as tall as all their rows.

#include "views/card_base.h"
#include "views/titled_card.h"
#include "views/view_style.h"

#include "models/common_item_video.h"

#include <optional>
#include <vector>

class QVariantAnimation;

namespace views {

// The card geometry of one grid kind (design units).
struct GridCardSpec {
    QSizeF box;  // picture box inside the frame; a zero width fills the cell
    ImageFit fit;
    QPointF badge;
    bool band;
    QRectF bandRect;  // left, bottom, width, height
    double gap;       // under the picture
    double titleSize;
    bool titleRight;  // aligned right with an ellipsis, else centred in 254
};

// A poster card of the grids: frame, picture, badge, describe band and title; selecting it opens
// the title's detail page.
class GridCard : public CardBase, public TitledCard {
    Q_OBJECT
  public:
    GridCard(CommonItemVideo item, GridCardSpec layout, QWidget* parent = nullptr);
    const CommonItemVideo& item() const { return item_; }
    // One line under the frame: across it when aligned right, else 254 wide and centred.
    QRectF titleRect() const override;

  protected:
    void paintCard(QPainter& p) override;

  private:
    // The frame around the picture, centred in the card with the title under it.
    QRectF frameBlock() const;

    CommonItemVideo item_;
    GridCardSpec layout_;
};

// The header and the cell geometry of a grid (design units).
struct GridSpec {
    double topMargin;
    bool header;
    double headerPadRight;
    double headerTop;  // space above the title
    double barWidth;
    double barAbove, barBelow;
    int columns;
    double columnGap, rowGap;
    double ratioW, ratioH;
    double padLeft, padRight;
};

class CardGrid : public QWidget {
    Q_OBJECT
  public:
    CardGrid(GridSpec layout, QString title, QWidget* parent);
    QList<CardBase*> cards() const { return cards_; }
    // Cell i's rectangle in the grid (logical pixels).
    QRectF cellRect(int index) const;

  protected:
    void addCard(CardBase* card);
    void relayout();
    void paintEvent(QPaintEvent* event) override;
    // Below the last row: a section may end with a block of its own (the album grid's more card).
    virtual double extraHeight() const { return 0; }
    virtual void placeExtra(double /*top*/) {}

  private:
    double headerHeight() const;
    GridSpec layout_;
    QString title_;
    QList<CardBase*> cards_;
};

}  // namespace views

class Recommand4GridItem : public views::GridCard {
    Q_OBJECT
  public:
    explicit Recommand4GridItem(CommonItemVideo item, QWidget* parent = nullptr);
};

class Recommand6GridItem : public views::GridCard {
    Q_OBJECT
  public:
    explicit Recommand6GridItem(CommonItemVideo item, QWidget* parent = nullptr);
};

class MyItem : public views::GridCard {
    Q_OBJECT
  public:
    MyItem(CommonItemVideo item, bool music, QWidget* parent = nullptr);
};

class Recommand4Grid : public views::CardGrid {
    Q_OBJECT
  public:
    Recommand4Grid(std::vector<CommonItemVideo> data, std::optional<QString> title,
                   QWidget* parent = nullptr);
};

class Recommand6Grid : public views::CardGrid {
    Q_OBJECT
  public:
    Recommand6Grid(std::optional<QString> title, std::vector<CommonItemVideo> data,
                   QWidget* parent = nullptr);
    // A further page: its cards follow the shown ones, which stay as they are (and so does the
    // focus on one of them).
    void append(std::vector<CommonItemVideo> more);
    int count() const { return int(cards().size()); }
    // The height of a grid without a title holding count cards (logical pixels).
    static double untitledHeight(int count);
};

class Recommand6GridLoadMore : public views::CardGrid {
    Q_OBJECT
  public:
    Recommand6GridLoadMore(std::optional<QString> title,
                           std::optional<std::vector<CommonItemVideo>> data, bool firstRow,
                           bool music, QWidget* parent = nullptr);
};

// Stands in a home tab's carousel row while the first page loads.
class HomeLoading : public QWidget {
    Q_OBJECT
  public:
    explicit HomeLoading(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantAnimation* spin_;
};
