#include "plugins/media_player/network_stream.h"

#include "plugins/media_player/content_coding.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace media {

namespace {

constexpr uint64_t kFirstChunk = 256 * 1024;
constexpr uint64_t kLastChunk = 4 * 1024 * 1024;
// A forward seek within this much of the running range reads on instead of asking again.
constexpr uint64_t kReadOnBytes = 256 * 1024;
// Attempts in a row that each brought less than kProgressBytes before the stream fails, and the
// first back-off (doubled at each, at most kLongestBackOff).
constexpr int kResumes = 4;
constexpr uint64_t kProgressBytes = 64 * 1024;
constexpr std::chrono::milliseconds kFirstBackOff{100};
constexpr std::chrono::milliseconds kLongestBackOff{1600};
// An ID3 tag is read through up to this far to the audio it must lead to.
constexpr size_t kMaxTagBytes = size_t(1) << 20;

}  // namespace

NetworkStream::NetworkStream(QUrl url, std::shared_ptr<MediumSession> session)
    : url_(std::move(url)), session_(std::move(session)) {}

NetworkStream::~NetworkStream() = default;

std::unique_ptr<NetworkStream> NetworkStream::another() const {
    auto other = std::make_unique<NetworkStream>(url_, session_);
    other->size_ = size_;
    other->rangesIgnored_ = rangesIgnored_;
    other->opened_ = true;
    other->chunk_ = kFirstChunk;
    return other;
}

std::unique_ptr<Fetch> NetworkStream::ask(uint64_t offset) const {
    std::string range = "bytes=" + std::to_string(offset) + '-';
    if (!rangesIgnored_) {
        uint64_t last = offset + chunk_ - 1;
        if (size_ != UINT64_MAX) last = std::min(last, size_ - 1);
        range += std::to_string(last);
    }
    return std::make_unique<Fetch>(session_, Fetch::Method::Get, url_, std::move(range));
}

NetworkStream::Adopted NetworkStream::adopt(std::unique_ptr<Fetch> fetch, uint64_t offset) {
    fetch_.reset();
    if (!fetch->waitHead()) return Adopted::Failed;
    const ReplyHead& head = fetch->head();
    // Asked from the end of a medium whose size the host keeps to itself.
    if (head.status == 416 && offset > 0 && size_ == UINT64_MAX) return Adopted::AtEnd;
    if (head.status != 200 && head.status != 206) return Adopted::Failed;
    if (opened_ && contentCodingOf(head.contentEncoding) != ContentCoding::Identity) {
        broken_ = true;
        return Adopted::Failed;
    }
    const uint64_t start = head.bodyStart();
    if (start > offset) return Adopted::Failed;
    const uint64_t end = head.bodyEnd();
    // The whole body whatever was asked: later ranges are asked open-ended.
    if (!head.ranged()) rangesIgnored_ = true;
    // A reply that ends before offset cannot serve it: taken as running, every read would ask
    // again at once, without end. A whole body ending there is the medium's end.
    if (end != UINT64_MAX && offset > 0 && offset >= end)
        return !head.ranged() && offset == end ? Adopted::AtEnd : Adopted::Failed;
    // Later requests go straight to where the body came from, by the same rule.
    url_ = head.url;
    fetch_ = std::move(fetch);
    fetchedTo_ = start;
    fetchEnd_ = end;
    return Adopted::Running;
}

void NetworkStream::letGo() {
    // A range whose bytes are all in, whose request may still be ending: its end comes at once,
    // and waiting for it frees its connection for the next request instead of a cancel closing it.
    if (fetch_ && fetchEnd_ != UINT64_MAX &&
        fetch_->received() >= fetchEnd_ - fetch_->head().bodyStart())
        while (fetch_->read(nullptr, size_t(1) << 20) > 0) {
        }
    fetch_.reset();
}

bool NetworkStream::retry() {
    fetch_.reset();
    next_.reset();
    if (session_->stopped() || broken_) return false;
    if (++retries_ > kResumes) {
        broken_ = true;
        return false;
    }
    progress_ = 0;
    chunk_ = kFirstChunk;
    const auto backOff = std::min(kLongestBackOff, kFirstBackOff * (1 << (retries_ - 1)));
    return session_->pause(backOff);
}

bool NetworkStream::open() {
    chunk_ = kFirstChunk;
    if (adopt(ask(0), 0) != Adopted::Running) return false;
    size_ = fetch_->head().totalSize();
    encoding_ = fetch_->head().contentEncoding;
    opened_ = true;
    position_ = 0;
    return true;
}

size_t NetworkStream::peek(char* out, size_t length) {
    peeked_.clear();
    position_ = 0;
    std::string bytes(length, '\0');
    size_t n = 0;
    while (n < length) {
        const long long got = read(reinterpret_cast<unsigned char*>(bytes.data() + n), length - n);
        if (got <= 0) break;
        n += size_t(got);
    }
    bytes.resize(n);
    std::memcpy(out, bytes.data(), n);
    peeked_ = std::move(bytes);
    position_ = 0;
    return n;
}

int NetworkStream::seek(uint64_t offset) {
    if (session_->stopped()) return -1;
    position_ = offset;
    return 0;
}

long long NetworkStream::read(unsigned char* buffer, size_t length) {
    if (session_->stopped() || broken_) return -1;
    if (length == 0 || (size_ != UINT64_MAX && position_ >= size_)) return 0;
    if (position_ < peeked_.size()) {
        const size_t n = std::min<uint64_t>(length, peeked_.size() - position_);
        std::memcpy(buffer, peeked_.data() + position_, n);
        position_ += n;
        return (long long)n;
    }
    for (;;) {
        if (fetch_ && position_ >= fetchEnd_ && next_ && nextStart_ == fetchEnd_ &&
            position_ - nextStart_ <= kReadOnBytes) {
            // Reading runs on into the range asked for ahead, and the ranges grow.
            chunk_ = std::min(chunk_ * 2, kLastChunk);
            const uint64_t start = nextStart_;
            const Adopted adopted = adopt(std::move(next_), start);
            if (adopted == Adopted::AtEnd) return 0;
            if (adopted == Adopted::Failed) {
                if (!retry()) return -1;
                continue;
            }
        }
        if (!fetch_ || position_ < fetchedTo_ || position_ >= fetchEnd_ ||
            position_ - fetchedTo_ > kReadOnBytes) {
            next_.reset();
            if (fetch_ && position_ != fetchEnd_) chunk_ = kFirstChunk;
            letGo();
            const Adopted adopted = adopt(ask(position_), position_);
            if (adopted == Adopted::AtEnd) return 0;
            if (adopted == Adopted::Failed) {
                if (!retry()) return -1;
                continue;
            }
        }
        long long n = 1;
        while (n > 0 && fetchedTo_ < position_) {
            n = fetch_->read(nullptr, size_t(std::min<uint64_t>(position_ - fetchedTo_, 1 << 20)));
            if (n > 0) fetchedTo_ += uint64_t(n);
        }
        if (n > 0) {
            const uint64_t room = fetchEnd_ == UINT64_MAX ? length : fetchEnd_ - position_;
            n = fetch_->read(reinterpret_cast<char*>(buffer),
                             size_t(std::min<uint64_t>(length, room)));
        }
        if (n > 0) {
            position_ += uint64_t(n);
            fetchedTo_ += uint64_t(n);
            progress_ += uint64_t(n);
            if (progress_ >= kProgressBytes) retries_ = 0;
            // The whole range arrived: its connection is free for the next one, asked now so
            // that it is under way while the buffer is read out.
            if (!next_ && !rangesIgnored_ && fetchEnd_ != UINT64_MAX &&
                (size_ == UINT64_MAX || fetchEnd_ < size_) && fetch_->finished() &&
                fetch_->received() >= fetchEnd_ - fetch_->head().bodyStart()) {
                nextStart_ = fetchEnd_;
                const uint64_t grown = chunk_;
                chunk_ = std::min(chunk_ * 2, kLastChunk);
                next_ = ask(nextStart_);
                chunk_ = grown;
            }
            return n;
        }
        if (n == 0 && fetchedTo_ == fetchEnd_) {
            // The range ended where it said: the medium's end, or the next range.
            if (size_ != UINT64_MAX ? fetchEnd_ >= size_ : rangesIgnored_) return 0;
            continue;
        }
        if (n == 0 && fetchEnd_ == UINT64_MAX) return 0;
        if (!retry()) return -1;
    }
}

namespace {

// Enough of a compressed body to judge what it decodes to, taken a piece at a time so that no
// piece can decode to more than about a megabyte.
constexpr size_t kEncodedSniffBytes = 64 * 1024;
constexpr size_t kEncodedPiece = 1024;

MediaKind sniffEncoded(NetworkStream& stream) {
    const std::optional<ContentCoding> coding = contentCodingOf(stream.encoding());
    if (!coding) return MediaKind::Refused;
    std::string encoded(kEncodedSniffBytes, '\0');
    encoded.resize(stream.peek(encoded.data(), encoded.size()));
    Inflater inflater(*coding);
    std::string decoded;
    for (size_t at = 0; at < encoded.size() && decoded.size() < kSniffBytes; at += kEncodedPiece)
        if (!inflater.feed(encoded.data() + at, std::min(kEncodedPiece, encoded.size() - at),
                           decoded, kMaxTagBytes * 4))
            return MediaKind::Refused;
    const MediaKind kind = sniffMedium(std::string_view(decoded).substr(0, kSniffBytes));
    return kind == MediaKind::Hls || kind == MediaKind::Dash ? kind : MediaKind::Refused;
}

}  // namespace

MediaKind sniffBody(NetworkStream& stream) {
    if (contentCodingOf(stream.encoding()) != ContentCoding::Identity) return sniffEncoded(stream);
    std::string head(kSniffBytes, '\0');
    head.resize(stream.peek(head.data(), head.size()));
    size_t needed = 0;
    MediaKind kind = sniffMedium(head, &needed);
    if (kind == MediaKind::Refused && head.size() == kSniffBytes && needed > head.size() &&
        needed <= kMaxTagBytes) {
        head.assign(needed, '\0');
        head.resize(stream.peek(head.data(), head.size()));
        kind = sniffMedium(head);
    }
    return kind;
}

}  // namespace media
