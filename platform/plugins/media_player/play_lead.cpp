#include "plugins/media_player/play_lead.h"

#include "plugins/media_player/medium_session.h"

namespace media {

bool PlayLead::hold(const MediumSession& session) {
    std::unique_lock lock(mutex_);
    while (served_ - used_ > kAheadBytes) {
        if (closed_ || session.stopped()) return false;
        // A stop wakes no one here: it is looked for between waits.
        moved_.wait_for(lock, kStopLook);
    }
    return !closed_;
}

}  // namespace media
