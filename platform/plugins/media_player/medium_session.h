#pragma once
// The player's own HTTP client for one medium's host: every byte libVLC plays comes through it
// and the loopback endpoint, so a media host never makes the player open anything but http(s) on
// the network.
//
// A MediumSession lives as long as one opened medium. It holds the medium's cookie jar (a cookie
// a redirect hop sets goes with every later request it applies to), its idle connections (a
// request for a bounded range leaves its connection to the next one) and its gate: stop() fails
// every request in flight and refuses new ones until resume().
//
// Threads: nothing here waits for the network on the caller's behalf but waitHead() and
// read(), which block until the reply's head or body bytes arrive, the request fails, or it is
// cancelled. cancel() and MediumSession::stop() never wait for a socket, so the UI thread may
// call them: they mark the requests cancelled, wake their readers and shut their sockets down.
// Each request's worker is a detached thread that alone blocks in the network (a connect or a
// TLS handshake in progress) and frees its own state when it ends.

#include "plugins/media_player/picture_sniff.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace media {

struct SessionState;
struct FetchState;

// Every hop of a medium, the first address and each redirect: http or https, with a host.
bool isAllowedHop(const QUrl& url);

// The head of the reply that carries the body (the last hop's), as the host sent it.
struct ReplyHead {
    int status = 0;
    QUrl url;  // the address that answered, redirects followed
    std::string contentType, contentLength, contentRange, acceptRanges, lastModified, etag;
    // The host may compress whatever we ask (identity included): the body is as it came.
    std::string contentEncoding;

    // Whether the body is the part its Content-Range names: a 206, or a 200 whose Content-Range
    // names as many bytes as its Content-Length (a host built on cpp-httplib cuts the range so
    // when its handler set the status itself), instead of the whole resource.
    bool ranged() const;
    // The offset of the body's first byte: 0 for a whole body, the range's start for a part,
    // UINT64_MAX for a 206 whose Content-Range cannot be read.
    uint64_t bodyStart() const;
    // The offset just past the body's last byte: a whole body's length, a part's last byte
    // plus one; UINT64_MAX when unknown.
    uint64_t bodyEnd() const;
    // The whole resource's size (a part's total, a whole body's length); UINT64_MAX when
    // unknown.
    uint64_t totalSize() const;
};

class MediumSession {
  public:
    MediumSession();
    ~MediumSession();
    MediumSession(const MediumSession&) = delete;
    MediumSession& operator=(const MediumSession&) = delete;

    // Any thread, never waits: every request in flight fails at once, its reader wakes with a
    // failure, and requests started until resume() fail without a connection.
    void stop();
    void resume();
    bool stopped() const;

    // The program's clock, which its tests may run faster than real time: scale real
    // milliseconds to each of its own (1, the default: real time). What the session waits on
    // its hosts counts in it: a back-off, a stall limit, a request's budget. Before the first
    // request.
    void setTimeScale(double scale);
    // Any thread: the session's time on that clock since it was made. A back-off a test shrank
    // (setPauseScale) still counts at the length it was asked for.
    std::chrono::milliseconds clock() const;
    // The real time that a wait of time on the clock takes.
    std::chrono::milliseconds realTime(std::chrono::milliseconds time) const;

    // Waits for the time on the clock unless stop() comes first (false then): a retry's
    // back-off.
    bool pause(std::chrono::milliseconds time);
    // What the back-offs really wait: their time times scale (1 unless a test shrinks it). The
    // time they were asked for is summed whatever the scale, so a test sees every back-off
    // without waiting it.
    void setPauseScale(double scale);
    std::chrono::milliseconds pausedFor() const;

    // Requests of the session that their host failed and that are being asked again, any
    // thread: while one is, the medium's bytes have not stopped for good. SegmentFetch counts
    // itself in and out.
    int askingAgain() const;
    void countAsking(int delta);

    // Any thread: the endpoint gave up on one of the medium's segments (a 4xx passed on, or its
    // host failed it for the whole budget) and handed libVLC the error. libVLC 3 then plays what
    // it holds and ends as if at the end: such an end, short of the medium's own, is a failure.
    // Forgotten when the play starts anew (a seek, a replay), which asks the segments afresh.
    void noteSegmentGivenUp();
    bool segmentGivenUp() const;
    void forgetSegmentGivenUp();

    // Bytes of bodies that reached this session from its hosts, read or not: what tells a slow
    // medium that still moves from one that stalled. Any thread.
    uint64_t receivedBytes() const;

    // The picture the medium's stream declares, where libVLC cannot tell it before it makes
    // the frames (H.264 in MPEG-TS): noted from the newest video segment the endpoint serves,
    // or from a film's first bytes as it is opened; the player reads it. Any thread.
    void notePicture(const PictureShape& picture);
    std::optional<PictureShape> picture() const;

    // Before the first request: a hop to a loopback host on this port is refused like a hop to
    // another scheme (the player's own endpoint never fetches from itself).
    void refuseLoopbackPort(int port);

  private:
    friend class Fetch;
    std::shared_ptr<SessionState> state_;
};

// One request of a medium, its redirects followed by the hop rule (at most five), TLS verified.
// The body is buffered (1 MiB) between the worker and the reader; a full buffer holds the
// connection back.
class Fetch {
  public:
    enum class Method { Get, Head };

    // Starts at once on a worker. range is a Range header's value ("bytes=0-1023"), or empty.
    // A bounded range ("bytes=a-b", or no range at all) leaves its connection to the next
    // request of the session when its body is read to the end. ifRange, with a range: the
    // If-Range value (an ETag or a Last-Modified date) that makes the host send the range only
    // from the same body.
    Fetch(std::shared_ptr<MediumSession> session, Method method, QUrl url, std::string range = {},
          std::string ifRange = {});
    // Cancels the request if it still runs; never waits.
    ~Fetch();
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    // Blocks until the final reply's head (any status but a redirect): false when a hop was
    // refused, the redirects were too many, the connection failed, or the request was
    // cancelled. Only after true, head() is filled.
    bool waitHead();
    const ReplyHead& head() const { return head_; }

    // The body of a 2xx reply. Blocks for at least one byte: bytes copied (taken and dropped
    // when out is null), 0 at the body's end, -1 when it broke off or was cancelled.
    long long read(char* out, size_t length);
    // Waits for length bytes (fewer only at the end or on failure) and copies them, taking none.
    size_t peek(char* out, size_t length);
    // Bytes of the body received so far, read or not.
    uint64_t received() const;
    // From now on, waitHead(), read() and peek() wait at most this long for the head or for the
    // next byte of the body (a host's own time-outs are longer); past it the request is
    // cancelled and the wait fails as a broken-off one would.
    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
    // Whether the request is over (its body wholly received, or failed): a connection it
    // leaves is then free for the session's next request.
    bool finished() const;

    // Any thread, never waits.
    void cancel();

  private:
    // One hop: a worker for url on a connection of the session.
    void startHop();
    // Under the hop's lock: until bytes of the body are there, or it ended or was cancelled.
    void waitFor(std::unique_lock<std::mutex>& lock, size_t bytes);
    // Under the hop's lock: waits until ready() within the stall limit, which each byte that
    // arrives starts again; false (the request cancelled) when it ran out.
    template <class Ready>
    bool waitStalling(std::unique_lock<std::mutex>& lock, Ready ready);

    std::shared_ptr<MediumSession> session_;
    Method method_;
    QUrl url_;
    std::string range_;
    std::string ifRange_;
    std::shared_ptr<FetchState> state_;  // the running hop's, shared with its worker
    ReplyHead head_;
    bool failed_ = false;
    std::chrono::milliseconds stallLimit_{0};  // 0: none
};

}  // namespace media
