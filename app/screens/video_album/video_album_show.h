#pragma once
// One album's page (route "/album-show"): the page title and back button over a list that,
// once an album has loaded (its info's id is not 0), holds the album's header (favourite
// button, title and text, image) and the grid of its titles. Further pages are appended to the
// shown grid, which keeps its cards and the focus.

#include "screens/video_album/video_album_show_controller.h"

#include "ui/network_image.h"

#include <QWidget>
#include <memory>

namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui
class PageHeader;
class FavouriteButton;
class Recommand6Grid;

class VideoAlbumShowHeader : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kHeight = 290;

    VideoAlbumShowHeader(std::shared_ptr<VideoAlbumShowController> controller,
                         ui::FocusNode* favourite, QWidget* parent = nullptr);
    FavouriteButton* favouriteButton() const { return favourite_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::shared_ptr<VideoAlbumShowController> controller_;
    FavouriteButton* favourite_;
    ui::NetworkImage image_;
};

class VideoAlbumShow : public QWidget {
    Q_OBJECT
  public:
    explicit VideoAlbumShow(QWidget* parent = nullptr);
    ~VideoAlbumShow() override;

    std::shared_ptr<VideoAlbumShowController> controller() const { return controller_; }
    ui::ScrollView* list() const { return list_; }
    PageHeader* header() const { return header_; }
    ui::FocusNode* favouriteNode() const { return favouriteNode_; }
    VideoAlbumShowHeader* albumHeader() const;
    Recommand6Grid* grid() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void layoutChildren();
    double extentOf(int index) const;
    QWidget* buildItem(int index);

    std::shared_ptr<VideoAlbumShowController> controller_;
    PageHeader* header_;
    ui::ScrollView* list_;
    ui::FocusNode* favouriteNode_;
};
