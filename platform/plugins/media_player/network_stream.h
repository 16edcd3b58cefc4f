#pragma once
// The bytes of one progressive medium, fetched by our own client (medium_session.h) and served
// to libVLC by the loopback endpoint (loopback_endpoint.h).
//
// The body is asked for in bounded ranges that grow while reading runs on (from 256 KiB after an
// open or a seek up to 4 MiB), the next one asked for as soon as the last byte of the running one
// arrived: each range read to its end leaves its kept-alive connection to the next, so reading on
// costs no new connection, handshake or thread per range. A seek within a little of the running
// range reads on; any other asks afresh at the new offset.
//
// A body that breaks off is asked for again from where it broke, after a back-off that grows
// with each attempt that brought too little (a host that drops a connection held back during a
// pause, or one that answers a byte at a time), and fails after a few.
//
// All calls come on one thread at a time (the opening worker, then an endpoint thread serving a
// request of libVLC's) and may block, but a stopped session makes each of them return at once
// with a failure.

#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"

#include <QUrl>

#include <cstdint>
#include <memory>
#include <string>

namespace media {

class NetworkStream {
  public:
    NetworkStream(QUrl url, std::shared_ptr<MediumSession> session);
    ~NetworkStream();
    NetworkStream(const NetworkStream&) = delete;
    NetworkStream& operator=(const NetworkStream&) = delete;

    // Follows redirects by the hop rule to a 200 or 206 reply, whatever type it declares (the
    // opener judges the body by its first bytes).
    bool open();
    // The last hop, which answered with the body: what the body's own addresses resolve against.
    const QUrl& url() const { return url_; }
    // Right after open: up to length of the body's first bytes (fewer only when the body is
    // shorter or broke off), which the reads still return.
    size_t peek(char* out, size_t length);
    // Bytes read, 0 at the end, -1 on failure (or once the session stopped).
    long long read(unsigned char* buffer, size_t length);
    // Takes effect at the next read; 0, or -1 once the session stopped.
    int seek(uint64_t offset);
    // A further reader of the same opened body, at offset 0 and asking nothing yet: what this
    // one learnt of the host (the size, whether it honours ranges) goes with it.
    std::unique_ptr<NetworkStream> another() const;
    // The body's size once opened; UINT64_MAX when the host does not say.
    uint64_t size() const { return size_; }
    // The Content-Encoding the opening reply came with. A body compressed by the host is only
    // judged (its ranges are ranges of the compressed bytes, which no demux reads): reading on
    // past the opening reply, or any later range that comes compressed, fails.
    const std::string& encoding() const { return encoding_; }
    // Whether the stream failed for good: its attempts to read on brought too little, or the
    // host began to compress it.
    bool broken() const { return broken_; }

  private:
    // A range from offset of the current chunk's length, not waited for.
    std::unique_ptr<Fetch> ask(uint64_t offset) const;
    enum class Adopted { Running, AtEnd, Failed };
    // Makes fetch, asked for from offset, the running one once its head came; Failed when it
    // failed or cannot serve offset.
    Adopted adopt(std::unique_ptr<Fetch> fetch, uint64_t offset);
    // Drops the running range, its connection kept when the range had wholly arrived.
    void letGo();
    // After a failure: whether to try again, having waited the back-off. After too many
    // attempts that brought too little, the stream stays failed.
    bool retry();

    QUrl url_;  // the last hop that answered with the body
    std::shared_ptr<MediumSession> session_;
    std::unique_ptr<Fetch> fetch_;  // the running range
    std::unique_ptr<Fetch> next_;   // the one after it, asked for ahead
    uint64_t nextStart_ = 0;
    uint64_t position_ = 0;           // what the next read returns
    uint64_t fetchedTo_ = 0;          // where fetch_'s next byte lies
    uint64_t fetchEnd_ = UINT64_MAX;  // where fetch_'s body ends
    uint64_t size_ = UINT64_MAX;
    uint64_t chunk_ = 0;
    bool rangesIgnored_ = false;  // the host answers a range with the whole body
    bool opened_ = false;         // every reply from now on must come as it is
    std::string encoding_;
    std::string peeked_;  // the body's first bytes, while peek kept them
    int retries_ = 0;
    bool broken_ = false;
    uint64_t progress_ = 0;  // bytes since the last failure
};

// What the opened body is, judged by its first bytes (an ID3 tag read through, up to a limit, to
// the audio it must lead to); the reads then start at offset 0 again. A body the host compressed
// is judged by what it decodes to, and can only be a playlist or manifest (which the loopback
// endpoint fetches and decodes again): a compressed container is refused.
MediaKind sniffBody(NetworkStream& stream);

}  // namespace media
