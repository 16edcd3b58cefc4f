#pragma once
// A list page of its own route: the page background, the title header with its back button, and
// under it the card grid, which follows the window's size and, through keepInStep, the page's
// data (refreshed on the next frame after each change, so a burst of changes builds once).

#include "views/poster_grid.h"

#include "kit/frame_scheduler.h"

#include <QWidget>
#include <functional>

class PageHeader;
namespace ui {
class ScrollView;
}

class HeaderGridPage : public QWidget {
    Q_OBJECT
  public:
    ui::ScrollView* grid() const;
    PageHeader* header() const { return header_; }

  protected:
    HeaderGridPage(const QString& title, const PosterGrid::Layout& layout, QWidget* parent);

    // From now on the grid shows count() cards, and follows every change of `data`. Called once
    // the grid's controller and card factory are set.
    template <class Observable>
    void keepInStep(const Observable& data, std::function<int()> count) {
        count_ = std::move(count);
        data.listen(this, [this] {
            kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
        });
        followWindow();
    }

    void resizeEvent(QResizeEvent* event) override;

    PageHeader* header_;
    PosterGrid* grid_;

  private:
    void followWindow();
    void sync();
    void layoutChildren();

    std::function<int()> count_;
};
