#pragma once
// The hand-over between the detail page, which writes the title and the chosen episode, and the
// player, which reads them. Registered once at start-up and kept for the run.
//
// data holds the detail page's own entity, shared: the page writes the favourite flag and the
// episode marks into it and refreshes the holder, so both always see one title. Never null.

#include "models/video_detail_entity.h"

#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <memory>
#include <optional>

class CurrentPlayerController : public kit::Controller {
    Q_OBJECT
  public:
    CurrentPlayerController();

    kit::Rx<qint64> currentIndex{0};
    kit::Rx<std::shared_ptr<VideoDetailEntity>> data;

    // The first episode of the held title whose index is currentIndex, or nothing.
    std::optional<ChildList> getCurrentItem() const;

    // What the player starts from until a detail loads.
    static VideoDetailEntity placeholderDetail();
};
