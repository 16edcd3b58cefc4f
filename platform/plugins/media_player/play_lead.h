#pragma once
// How far a medium is served ahead of its play, and the wait of a reply past that bound.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace media {

class MediumSession;

// The bytes a medium was served ahead of its play. What the play has used is judged from the
// medium itself, declared rates aside: what had been served when the play stood kUsedBehind
// earlier is taken as used by now. The play is counted by a clock that never goes back: libVLC's
// time starts again at every discontinuity and Period, so each forward step of it is added (no
// more than the real time it took), and a step back that no seek made starts a new run. libVLC
// reads ahead by media time, so a medium whose time never moves (an endless segment of one
// timestamp, a jump no real time backs) gets no further than the bound, while one that plays is let
// through at whatever rate it plays: past the bound a reply is held, not refused, until the play
// has used bytes. A seek or a replay, which the kit reports, starts the count afresh.
class PlayLead {
  public:
    using Clock = std::chrono::steady_clock;

    // Any thread: n more bytes served.
    void serve(uint64_t n) {
        std::lock_guard lock(mutex_);
        served_ += n;
    }
    // Waits while the medium is past its bound: true once it is within it, false when the
    // medium stopped or went meanwhile (its reply is then no longer wanted).
    bool hold(const MediumSession& session);
    // Bytes served that the play has not used yet.
    uint64_t ahead() const {
        std::lock_guard lock(mutex_);
        return served_ - used_;
    }
    void playedTo(std::chrono::milliseconds time, Clock::time_point at) {
        std::lock_guard lock(mutex_);
        if (last_) {
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(at - lastAt_);
            if (time > *last_) clock_ += std::min(time - *last_, std::max(real, {}));
        }
        last_ = time;
        lastAt_ = at;
        if (marks_.empty() || clock_ >= marks_.back().first + kMarkEvery)
            marks_.emplace_back(clock_, served_);
        const uint64_t before = used_;
        while (!marks_.empty() && marks_.front().first <= clock_ - kUsedBehind) {
            used_ = std::max(used_, marks_.front().second);
            marks_.pop_front();
        }
        if (used_ != before) moved_.notify_all();
    }
    void restart() {
        std::lock_guard lock(mutex_);
        marks_.clear();
        last_.reset();
        used_ = served_;
        moved_.notify_all();
    }
    // The medium went: nothing of it waits any longer.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        moved_.notify_all();
    }

  private:
    static constexpr std::chrono::milliseconds kUsedBehind{2000};
    static constexpr std::chrono::milliseconds kMarkEvery{250};
    static constexpr std::chrono::milliseconds kStopLook{100};
    mutable std::mutex mutex_;
    std::condition_variable moved_;
    uint64_t served_ = 0;
    uint64_t used_ = 0;
    bool closed_ = false;
    std::optional<std::chrono::milliseconds> last_;  // libVLC's last time, none since a restart
    Clock::time_point lastAt_;
    std::chrono::milliseconds clock_{0};  // the play so far, every run of it
    std::deque<std::pair<std::chrono::milliseconds, uint64_t>> marks_;  // play clock, served then

  public:
    // What a medium may be served ahead of its play, whatever rate it plays at (held past it,
    // every rate is served) and whatever its manifests declare: a play that never moves holds no
    // more than this, and what libVLC keeps of it, in memory.
    static constexpr uint64_t kAheadBytes = uint64_t(96) << 20;
};

}  // namespace media
