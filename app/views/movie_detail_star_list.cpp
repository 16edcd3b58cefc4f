/*
 * Shows the cast as a strip of round avatars whose focus marks live in the shared observable list.
 * Focusing an avatar writes its performer's mark there. The row listens to the list and schedules
 * sync, which rebuilds the items when the count has changed and otherwise only repaints those that
 * exist. Avatars keep a reference and an index rather than a copy, so the list must outlive the
 * row.
 */
#include "views/movie_detail_star_list.h"

#include "tools/global_storage.h"
#include "tools/nav_utils.h"
#include "views/my_ink_well.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "ui/network_image.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// One avatar cell: the ring and the round picture, on a tappable area without a focus colour.
class StarAvatar : public MyInkWell {
  public:
    StarAvatar(kit::Rx<std::vector<ActorList>>& cast, int index, ui::FocusNode* node,
               QWidget* parent)
        : MyInkWell(node, parent), cast_(cast), index_(index), picture_(this) {
        setOverlays({false, true, true});
        connect(&picture_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
        if (const ActorList* a = actor(); a && isHttpAddress(a->thumb))
            picture_.load(*a->thumb, ui::w(MovieDetailStarList::kPicture),
                          ui::NetworkImage::Fit::Bound, false);
        setOnFocusChange([this](bool focused) {
            // The mark belongs to the performer entity, so it outlives a rebuild of the row.
            const int i = index_;
            // The list can have shrunk since this avatar was built, as the rebuild is only
            // scheduled, hence the range check.
            cast_.update([&](std::vector<ActorList>& list) {
                if (i >= 0 && i < int(list.size())) list[size_t(i)].selected = focused;
            });
        });
        setOnTap([this] {
            // A performer without an id opens nothing.
            if (const ActorList* a = actor(); a && a->vid) openStarShowPage(*a->vid);
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double m = ui::w(MovieDetailStarList::kMargin);
        const QRectF cell = QRectF(rect()).adjusted(m, m, -m, -m);
        const ActorList* a = actor();
        const double border = ui::w(3);
        if (a && a->selected) {
            p.setPen(QPen(QColor::fromRgba(views::kGold), border));
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its outline, so moving in by half the border keeps the whole
            // ring inside the cell.
            p.drawEllipse(cell.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        }
        // 3 units of gap and 3 of ring on each side: a cell of 110 leaves 98 for the picture,
        // which is kPicture.
        const double pad = ui::w(3) + border;
        const QRectF inner = cell.adjusted(pad, pad, -pad, -pad);
        views::drawRoundPicture(p, inner, picture_.image(), views::ImageFit::Fill);
        setOverlayShape(cell, cell.width() / 2);
        paintOverlays(p);
    }

  private:
    // Null when the index is outside the list. The pointer leads into the vector, so use it at
    // once and don't keep it across a change of the list.
    const ActorList* actor() const {
        const auto& list = cast_();
        return index_ >= 0 && index_ < int(list.size()) ? &list[size_t(index_)] : nullptr;
    }

    kit::Rx<std::vector<ActorList>>& cast_;
    int index_;
    ui::NetworkImage picture_;
};

}  // namespace

MovieDetailStarList::MovieDetailStarList(kit::Rx<std::vector<ActorList>>& list, QWidget* parent)
    : QWidget(parent), cast_(list), list_(new ui::ScrollView(ui::AxisDirection::Left, this)) {
    setFocusPolicy(Qt::NoFocus);
    // 110 plus a margin of 10 on both sides gives 130, the row's height, so the cell inside the
    // margins is square and the ring a circle.
    list_->setItemBuilder([](int, double) { return ui::w(kCell + 2 * kMargin); },
                          [this](int index) -> QWidget* {
                              return new StarAvatar(cast_, index, avatarNode(index), nullptr);
                          });
    // An avatar's focus change updates the list too, so the work goes to the scheduler rather than
    // running within the notification.
    cast_.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    });
    // builtCount_ starts at -1, so this first call sets the item count even for an empty list.
    sync();
}

ui::FocusNode* MovieDetailStarList::avatarNode(int index) {
    if (ui::FocusNode* node = nodes_.value(index)) return node;
    auto* node = new ui::FocusNode(QStringLiteral("star-") + QString::number(index), this);
    nodes_.insert(index, node);
    return node;
}

void MovieDetailStarList::sync() {
    const int count = int(cast_().size());
    if (count != builtCount_) {
        builtCount_ = count;
        list_->setItemCount(count);
        list_->rebuildItems();
        return;
    }
    // Same performers: the rings follow their marks.
    for (int i = 0; i < count; ++i)
        if (QWidget* w = list_->itemWidget(i)) w->update();
}

QSize MovieDetailStarList::sizeHint() const {
    return QSize(int(ui::w(kWidth)), int(ui::w(kHeight)));
}

void MovieDetailStarList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    list_->setGeometry(rect());
}
