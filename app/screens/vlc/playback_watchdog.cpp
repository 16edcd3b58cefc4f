#include "screens/vlc/playback_watchdog.h"

PlaybackWatchdog::PlaybackWatchdog(media::MediaPlayer* player, std::function<void()> stalled,
                                   QObject* parent)
    : QObject(parent), player_(player), stalled_(std::move(stalled)), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(kLookMs);
    connect(&timer_, &kit::Timer::timeout, this, &PlaybackWatchdog::look);
    // Nothing runs while nothing is wanted: no wakeup during a pause or after the end.
    connect(player_, &media::MediaPlayer::playbackWantedChanged, this, [this](bool wanted) {
        if (wanted)
            restart();
        else
            timer_.stop();
    });
    if (player_->progress().wanted) restart();
}

void PlaybackWatchdog::restart() {
    last_ = player_->progress();
    since_ = kit::Time::monotonicMs();
    timer_.start();
}

void PlaybackWatchdog::look() {
    const media::Progress now = player_->progress();
    if (!now.wanted) {
        timer_.stop();
        return;
    }
    timer_.start();
    const qint64 at = kit::Time::monotonicMs();
    if (now != last_) {
        // The host given up is no progress: the wait counts from the last look that saw it
        // still asked.
        media::Progress asked = now;
        asked.askingAgain = true;
        if (!(last_.askingAgain && asked == last_)) since_ = at;
        last_ = now;
        return;
    }
    if (now.askingAgain) {
        since_ = at;
        return;
    }
    if (at - since_ < kStallMs) return;
    timer_.stop();
    stalled_();
}
