#pragma once
// A request of the loopback endpoint's, asked again when the host fails it: libVLC 3's adaptive
// demux never asks again for a segment that failed once, and the picture would freeze for good
// on one 500 or one dropped connection.
//
// A reply that did not come (a refused or reset connection, no head within the stall limit) or
// that is a 5xx is asked again as it was; any other answer, a 4xx among them, is the host's and
// passed on at once. A body that breaks off (a reset, a stall, a body cut short of its length)
// is asked again by range from where it broke, with If-Range naming the ETag (else the
// Last-Modified date) of the reply first passed on: only the rest of that same body may follow
// the bytes already handed out. A host that answers otherwise (a whole body, a range elsewhere,
// another validator), or a body that has no validator, ends the reply cut.
//
// A network silent for a while is no failure of the medium: bare libVLC waits on its
// connection and plays on when the bytes come back. So a host is asked again for the rule's
// budget (a minute) after the request's last progress (its start, its first head or its last
// byte: a resumed range that breaks off before a byte is none), each attempt after a back-off
// that doubles from firstBackOff up to maxBackOff, so the attempts stay a few seconds apart. The
// last attempt starts lastAttempt before the budget ends and none outlasts it, so the request
// gives up when the budget ends. Each back-off waits through MediumSession::pause(), so a stop
// ends the retries at once, and every time here is on the session's clock (the program's, which
// its tests run faster). While a request is asked again, the session counts it
// (MediumSession::askingAgain): the player page takes a medium whose bytes stopped for 15 s for
// a stalled one only once no host is asked any longer, so the notice comes 15 s after the
// endpoint gives up.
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
        std::chrono::milliseconds firstBackOff{250};
        std::chrono::milliseconds maxBackOff{2000};
        // No head, or no next byte of the body, for this long: the attempt failed.
        std::chrono::milliseconds stall{4000};
        // Asked again for this long without progress, then given up.
        std::chrono::milliseconds budget{60000};
        // The least time the last attempt is given before the budget ends.
        std::chrono::milliseconds lastAttempt{1000};
    };

    // Starts at once, as Fetch does.
    SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url,
                 std::string range = {});
    SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url, std::string range,
                 Rule rule);
    ~SegmentFetch();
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
    // Waits the next back-off; false when the budget is spent or the session stopped.
    bool backOff();
    // Counted in or out of the session's requests being asked again.
    void setAsking(bool asking);
    // After the running body broke off: true once a reply carries the rest of the same body.
    bool resume();
    // Body bytes from the running reply, resumed when it breaks off.
    long long pull(char* out, size_t length);
    void progressed() {
        progress_ = session_->clock();
        streak_ = 0;
        setAsking(false);
    }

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
    int streak_ = 0;  // back-offs since the last progress
    bool asking_ = false;
    std::chrono::milliseconds progress_{0};  // on the session's clock
};

}  // namespace media
