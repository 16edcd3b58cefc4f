#pragma once
// The star list (route "/star-list"): the page title and back button over a grid of star cards,
// two to a row, right to left. Rows are built as they come into view; the cards carry the
// controller's nodes, so a row built again keeps the focus, and a short last row keeps its cards
// when a page is appended. Nearing the end asks the controller for the next page.

#include "screens/stars/star_list_screen_controller.h"

#include "views/header_grid_page.h"
#include "views/my_ink_well.h"
#include "views/titled_card.h"

#include "ui/network_image.h"

#include <QWidget>
#include <memory>

namespace ui {
class ScrollView;
}
class PageHeader;
class PosterGrid;

// One star: the number of titles under the works glyph, the name above the occupation, and the
// round avatar at the right. Gold with black text while focused.
class StarListCard : public MyInkWell, public views::TitledCard {
    Q_OBJECT
  public:
    StarListCard(std::shared_ptr<StarListScreenController> controller, int index,
                 QWidget* parent = nullptr);
    int index() const { return index_; }
    const StarMoreInfo& star() const;
    bool drawnFocused() const;
    // The name's box, above the occupation between the works count and the avatar.
    QRectF titleRect() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<StarListScreenController> controller_;
    int index_;
    ui::NetworkImage avatar_;
};

class StarListScreen : public HeaderGridPage {
    Q_OBJECT
  public:
    static constexpr int kColumns = 2;
    static constexpr double kColumnGap = 80;
    static constexpr double kRowGap = 25;
    static constexpr double kMarginX = 100;
    static constexpr double kMarginBottom = 50;
    static constexpr double kAspect = 5.5;  // card width over height

    explicit StarListScreen(QWidget* parent = nullptr);
    ~StarListScreen() override;

    std::shared_ptr<StarListScreenController> controller() const { return controller_; }
    // The card of a star index while its row is built, else nullptr.
    StarListCard* card(int index) const;

  private:
    static PosterGrid::Layout gridLayout();

    std::shared_ptr<StarListScreenController> controller_;
};
