#pragma once
// Tells a stalled medium from a slow one while the player page wants playback: libVLC 3 keeps
// showing the last picture (or black) when its medium stops giving anything, and says nothing.
// When for kStallMs of kit time no frame is painted, the time does not move, no byte of the
// medium arrives and nothing is asked of the player, the medium has stalled. A seek, a pause, a
// resume or arriving bytes start the wait again, so a slow but moving link plays on. While the
// endpoint still asks a host again for the medium (a network silent for a while), the medium
// has not stalled: the wait starts when the endpoint gives up.
//
// It lives in its owner's scope: its timer dies with it, and it touches only the player, which
// the owner keeps for as long as it.

#include "plugins/media_player/media_kit.h"

#include "kit/time.h"

#include <QObject>
#include <functional>

class PlaybackWatchdog : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kStallMs = 15000;
    // How often the progress is looked at: a stall is seen within this much after kStallMs.
    static constexpr qint64 kLookMs = 1000;

    // stalled runs once per wait that ran out, on the UI thread; the wait starts again only when
    // playback is wanted anew.
    PlaybackWatchdog(media::MediaPlayer* player, std::function<void()> stalled,
                     QObject* parent = nullptr);

  private:
    void restart();
    void look();

    media::MediaPlayer* player_;
    std::function<void()> stalled_;
    kit::Timer timer_;
    media::Progress last_;
    qint64 since_ = 0;  // kit time of the last progress seen
};
