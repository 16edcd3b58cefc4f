#pragma once
// A request of the loopback endpoint's, asked again when the host fails it: libVLC 3's adaptive
// demux never asks again for a segment that failed once, and the picture would freeze for good
// on one 500 or one dropped connection.
//
// A reply that did not come (a refused or reset connection, no head within the stall limit) or
// that is a 5xx is asked again as it was. A body that breaks off (a reset, a stall, a body cut
// short of its length) is asked again by range from where it broke, with If-Range naming the
// ETag (else the Last-Modified date) of the reply first passed on: only the rest of that same
// body may follow the bytes already handed out. A host that answers otherwise (a whole body, a
// range elsewhere, another validator), or a body that has no validator, ends the reply cut.
//
// Each attempt waits its back-off first, through MediumSession::pause(), so a stop ends the
// retries at once. The back-offs double from kFirstBackOff; no retry starts once the time since
// the request's last progress (its start, its head or its last byte) and the back-off would pass
// kBudget. So the last attempt ends within kBudget + kStall of the last byte, well before the
// player page takes a medium whose bytes stopped for good (15 s) for a stalled one.
//
// The surface is Fetch's, as the endpoint's answer path uses it. Calls come on one thread.

#include "plugins/media_player/medium_session.h"

#include <chrono>
#include <memory>
#include <string>

namespace media {

class SegmentFetch {
  public:
    using Method = Fetch::Method;

    struct Rule {
        int retries = 4;
        std::chrono::milliseconds firstBackOff{250};
        // No head, or no next byte of the body, for this long: the attempt failed.
        std::chrono::milliseconds stall{4000};
        std::chrono::milliseconds budget{5000};
    };

    // Starts at once, as Fetch does.
    SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url,
                 std::string range = {});
    SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url, std::string range,
                 Rule rule);
    SegmentFetch(const SegmentFetch&) = delete;
    SegmentFetch& operator=(const SegmentFetch&) = delete;

    // As Fetch::waitHead, after the retries: true with the head of a reply that is no 5xx, or
    // with the last 5xx when every attempt answered one.
    bool waitHead();
    const ReplyHead& head() const { return head_; }
    // As Fetch::read and Fetch::peek: a body that broke off is resumed first.
    long long read(char* out, size_t length);
    size_t peek(char* out, size_t length);

    // Attempts made after the first (the tests read it).
    int retries() const { return retries_; }

  private:
    std::unique_ptr<Fetch> attempt(const std::string& range, const std::string& ifRange) const;
    // Waits the next back-off; false when no retry is left, the budget is spent or the session
    // stopped.
    bool backOff();
    // After the running body broke off: true once a reply carries the rest of the same body.
    bool resume();
    // Body bytes from the running reply, resumed when it breaks off.
    long long pull(char* out, size_t length);
    void progressed() { progress_ = std::chrono::steady_clock::now(); }

    std::shared_ptr<MediumSession> session_;
    Method method_;
    QUrl url_;
    std::string range_;
    Rule rule_;
    std::unique_ptr<Fetch> fetch_;
    ReplyHead head_;
    bool headed_ = false;  // head_ was handed out: the body is that reply's
    bool broken_ = false;
    uint64_t taken_ = 0;  // bytes of the body taken from the replies, peeked or read
    std::string peeked_;  // taken, not yet read
    int retries_ = 0;
    std::chrono::steady_clock::time_point progress_;
};

}  // namespace media
