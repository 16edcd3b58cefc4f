#pragma once
// The album list (route "/album-list"): the page title and back button over a grid of album
// cards, three to a row, right to left, rows built as they come into view. A card's focus look
// is its album's `focused` flag: the card's node (kept by the page, by index) writes the flag
// on every focus change, also after its card was scrolled out, and the shown cards repaint.

#include "screens/video_album/video_album_list_controller.h"

#include "views/header_grid_page.h"
#include "views/my_ink_well.h"
#include "views/titled_card.h"

#include "ui/network_image.h"

#include <QWidget>
#include <map>
#include <memory>

namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui
class PageHeader;
class PosterGrid;

class VideoAlbumCard : public MyInkWell, public views::TitledCard {
    Q_OBJECT
  public:
    VideoAlbumCard(std::shared_ptr<VideoAlbumListController> controller, int index,
                   ui::FocusNode* node, QWidget* parent = nullptr);
    int index() const { return index_; }
    const AlbumListItem& album() const;
    // The frame is gold: the album's flag says the card has the focus.
    bool drawnFocused() const { return album().focused; }
    // One line under the picture's frame.
    QRectF titleRect() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The picture inside its frame, at the card's top.
    QRectF frameBlock() const;

    std::shared_ptr<VideoAlbumListController> controller_;
    int index_;
    ui::NetworkImage image_;
};

class VideoAlbumList : public HeaderGridPage {
    Q_OBJECT
  public:
    static constexpr int kColumns = 3;
    static constexpr double kColumnGap = 35;
    static constexpr double kRowGap = 25;
    static constexpr double kMarginX = 80;
    static constexpr double kMarginBottom = 50;
    static constexpr double kAspect = 1.496212121212121;  // cell width over height

    explicit VideoAlbumList(QWidget* parent = nullptr);
    ~VideoAlbumList() override;

    std::shared_ptr<VideoAlbumListController> controller() const { return controller_; }
    VideoAlbumCard* card(int index) const;
    ui::FocusNode* cardNode(int index);

  private:
    static PosterGrid::Layout gridLayout();

    std::shared_ptr<VideoAlbumListController> controller_;
    std::map<int, ui::FocusNode*> nodes_;
};
