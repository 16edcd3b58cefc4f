#pragma once
// The detail page's cast row: a box 1400 x 130 with a right-to-left row of circular performer
// avatars (the first performer at the right end). The focused avatar's performer is marked
// `selected` at once and its ring turns gold; the ring follows the performer entity's mark, which
// belongs to the list the row was made with and outlives a rebuild of the row. Selecting an
// avatar opens that performer's star page.

#include "models/video_detail_entity.h"

#include "kit/rx.h"

#include <QHash>
#include <QWidget>
#include <vector>

namespace ui {
class FocusNode;
class ScrollView;
}  // namespace ui

class MovieDetailStarList : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kWidth = 1400;
    static constexpr double kHeight = 130;
    static constexpr double kCell = 110;
    static constexpr double kMargin = 10;
    static constexpr double kPicture = 98;

    // list: the controller's observable cast, kept for the row's life.
    explicit MovieDetailStarList(kit::Rx<std::vector<ActorList>>& list, QWidget* parent = nullptr);

    ui::ScrollView* list() const { return list_; }
    // The avatar's node of a performer position (made on first use, kept for the row's life).
    ui::FocusNode* avatarNode(int index);
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();

    kit::Rx<std::vector<ActorList>>& cast_;
    ui::ScrollView* list_;
    QHash<int, ui::FocusNode*> nodes_;
    int builtCount_ = -1;
};
