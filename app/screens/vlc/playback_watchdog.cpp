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
    if (now != last_) {
        last_ = now;
        since_ = kit::Time::monotonicMs();
        return;
    }
    if (kit::Time::monotonicMs() - since_ < kStallMs) return;
    timer_.stop();
    stalled_();
}
