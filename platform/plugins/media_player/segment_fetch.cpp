#include "plugins/media_player/segment_fetch.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

bool serverFailed(const ReplyHead& head) {
    return head.status >= 500 && head.status < 600;
}

}  // namespace

SegmentFetch::SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url,
                           std::string range)
    : SegmentFetch(std::move(session), method, std::move(url), std::move(range), Rule{}) {}

SegmentFetch::SegmentFetch(std::shared_ptr<MediumSession> session, Method method, QUrl url,
                           std::string range, Rule rule)
    : session_(std::move(session)),
      method_(method),
      url_(std::move(url)),
      range_(std::move(range)),
      rule_(rule) {
    progressed();
    fetch_ = attempt(range_, {});
}

SegmentFetch::~SegmentFetch() {
    setAsking(false);
}

void SegmentFetch::setAsking(bool asking) {
    if (asking == asking_) return;
    asking_ = asking;
    session_->countAsking(asking ? 1 : -1);
}

std::unique_ptr<Fetch> SegmentFetch::attempt(const std::string& range,
                                             const std::string& ifRange) const {
    auto fetch = std::make_unique<Fetch>(session_, method_, url_, range, ifRange);
    // The last attempt ends with the budget: the request gives up when it said it would.
    const auto left = rule_.budget - (session_->clock() - progress_);
    const auto stall = std::min(left, rule_.stall);
    fetch->setStallLimit(std::max(std::chrono::milliseconds(1), session_->realTime(stall)));
    return fetch;
}

bool SegmentFetch::backOff() {
    const auto spent = session_->clock() - progress_;
    // The last attempt starts early enough to be answered before the budget ends.
    const auto latest = rule_.budget - rule_.lastAttempt;
    if (session_->stopped() || spent >= rule_.budget) {
        setAsking(false);
        return false;
    }
    if (spent >= latest) {
        // Too late for another attempt; the request still gives up no sooner than it said.
        setAsking(true);
        session_->pause(rule_.budget - spent);
        setAsking(false);
        return false;
    }
    auto wait = rule_.firstBackOff;
    for (int i = 0; i < streak_ && wait < rule_.maxBackOff; ++i) wait *= 2;
    wait = std::min({wait, rule_.maxBackOff, latest - spent});
    ++retries_;
    ++streak_;
    fetch_.reset();
    setAsking(true);
    if (session_->pause(wait)) return true;
    setAsking(false);
    return false;
}

bool SegmentFetch::waitHead() {
    for (;;) {
        const bool came = fetch_->waitHead();
        if (came) {
            head_ = fetch_->head();
            if (!serverFailed(head_)) break;
        }
        if (!backOff()) {
            // Every attempt failed: the last 5xx is the host's own answer, passed on as such.
            if (!came) return false;
            break;
        }
        fetch_ = attempt(range_, {});
    }
    headed_ = true;
    progressed();
    return true;
}

bool SegmentFetch::resume() {
    const uint64_t start = head_.bodyStart();
    const uint64_t end = head_.bodyEnd();
    // Only the rest of the body first passed on may follow its bytes: without a validator
    // nothing tells that a later reply is that body.
    const std::string& validator = !head_.etag.empty() ? head_.etag : head_.lastModified;
    if (method_ != Method::Get || validator.empty() || start == UINT64_MAX) return false;
    const uint64_t at = start + taken_;
    std::string range = "bytes=" + std::to_string(at) + '-';
    if (end != UINT64_MAX) range += std::to_string(end - 1);
    while (backOff()) {
        fetch_ = attempt(range, validator);
        if (!fetch_->waitHead() || serverFailed(fetch_->head())) continue;
        const ReplyHead& h = fetch_->head();
        const bool same =
            h.ranged() && h.bodyStart() == at && (end == UINT64_MAX || h.bodyEnd() == end) &&
            (head_.totalSize() == UINT64_MAX || h.totalSize() == head_.totalSize()) &&
            (!head_.etag.empty() ? h.etag == head_.etag : h.lastModified == head_.lastModified);
        if (!same) break;
        // Only its bytes are progress: a host that answers the range and breaks off again
        // before a byte is still the silence it was.
        return true;
    }
    fetch_.reset();
    setAsking(false);
    return false;
}

long long SegmentFetch::pull(char* out, size_t length) {
    if (broken_ || !fetch_) return -1;
    for (;;) {
        const long long n = fetch_->read(out, length);
        if (n > 0) {
            taken_ += uint64_t(n);
            progressed();
            return n;
        }
        if (n == 0) return 0;
        // All of a body of known length arrived and only its end was lost: nothing is missing.
        const uint64_t start = head_.bodyStart(), end = head_.bodyEnd();
        if (start != UINT64_MAX && end != UINT64_MAX && start + taken_ >= end) return 0;
        if (!resume()) {
            broken_ = true;
            return -1;
        }
    }
}

long long SegmentFetch::read(char* out, size_t length) {
    if (!headed_) return -1;
    if (!peeked_.empty()) {
        const size_t n = std::min(length, peeked_.size());
        if (out) std::memcpy(out, peeked_.data(), n);
        peeked_.erase(0, n);
        return (long long)n;
    }
    return pull(out, length);
}

size_t SegmentFetch::peek(char* out, size_t length) {
    if (!headed_) return 0;
    char chunk[16 * 1024];
    while (peeked_.size() < length) {
        const long long n = pull(chunk, std::min(sizeof chunk, length - peeked_.size()));
        if (n <= 0) break;
        peeked_.append(chunk, size_t(n));
    }
    const size_t n = std::min(length, peeked_.size());
    std::memcpy(out, peeked_.data(), n);
    return n;
}

}  // namespace media
