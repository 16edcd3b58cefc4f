#pragma once
// One star's page (route "/star-show"): the page title and back button over a list that, once
// the star has loaded, holds the star's header (avatar, name, favourite button, number of
// titles, city, description) and the grid of its titles. Further pages are appended to the
// shown grid, which keeps its cards and the focus.
//
// The page registers nothing: the route's binding has registered its controller under the
// route's `tag`, which the page reads when it is built.

#include "screens/stars/star_show_screen_controller.h"

#include "ui/network_image.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui
class PageHeader;
class FavouriteButton;
class Recommand6Grid;

class StarShowHeader : public QWidget {
    Q_OBJECT
  public:
    StarShowHeader(std::shared_ptr<StarShowScreenController> controller, ui::FocusNode* favourite,
                   QWidget* parent = nullptr);
    FavouriteButton* favouriteButton() const { return favourite_; }
    // The header's height for the star's info at the current scale.
    static double heightFor(const StarShowInfo& info);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::shared_ptr<StarShowScreenController> controller_;
    FavouriteButton* favourite_;
    ui::NetworkImage avatar_;
};

class StarShowScreen : public QWidget {
    Q_OBJECT
  public:
    explicit StarShowScreen(QWidget* parent = nullptr);
    ~StarShowScreen() override;

    QString tag() const { return tag_; }
    std::shared_ptr<StarShowScreenController> controller() const { return controller_; }
    ui::ScrollView* list() const { return list_; }
    PageHeader* header() const { return header_; }
    ui::FocusNode* favouriteNode() const { return favouriteNode_; }
    // The built header and grid, or nullptr.
    StarShowHeader* starHeader() const;
    Recommand6Grid* grid() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void layoutChildren();
    double extentOf(int index) const;
    QWidget* buildItem(int index);

    QString tag_;
    std::shared_ptr<StarShowScreenController> controller_;
    PageHeader* header_;
    ui::ScrollView* list_;
    ui::FocusNode* favouriteNode_;
};
