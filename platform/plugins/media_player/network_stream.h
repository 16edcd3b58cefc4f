#pragma once
// The bytes of one network medium, fetched by our own HTTP client and handed to libVLC through
// its media callbacks. libVLC never fetches an address itself: its http access would follow a
// Location to any scheme (file:, v4l2:, alsa:...), and a media host must never make the player
// open anything but http(s) on the network.
//
// Every hop is http or https (never https after https was left for http), at most five
// redirects, TLS verified. Seeking is a new Range request. Each request has a bounded buffer
// that the HTTP worker fills and libVLC's input thread drains; a full buffer holds the worker
// (and so the connection) back.
//
// All calls but StreamGate::stop come on libVLC's input thread and may block, but never on the
// UI thread: StreamGate::stop (UI thread, before libvlc_media_player_stop) makes every blocked
// call return at once with a failure, or libVLC's stop would wait for the network.

#include <QUrl>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

class HttpFetch;

// Whether the next hop of a medium may go to url: http or https with a host, and no step
// down from https to http.
bool isAllowedHop(const QUrl& url, bool secureSoFar);

// Whether the first bytes of a body are a text (a playlist or a streaming manifest: HLS, DASH,
// m3u, pls, xspf...) rather than a media container. libVLC counts callback streams as local
// and would open whatever addresses such a text names, of any scheme.
bool looksLikeText(const char* data, size_t size);

// Shared by a backend and the streams it opened: stop() cancels every request in flight and
// fails every stream opened until resume().
class StreamGate {
  public:
    void stop();
    void resume();
    bool stopped() const;

    // A fetch is registered for the time it runs; a stopped gate refuses it (false).
    bool add(HttpFetch* fetch);
    void remove(HttpFetch* fetch);

  private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::vector<HttpFetch*> fetches_;
};

class NetworkStream {
  public:
    NetworkStream(QUrl url, std::shared_ptr<StreamGate> gate);
    ~NetworkStream();
    NetworkStream(const NetworkStream&) = delete;
    NetworkStream& operator=(const NetworkStream&) = delete;

    // Follows redirects by our rule to a 200 or 206 reply whose body is no text. The size is
    // UINT64_MAX when the host does not say.
    bool open(uint64_t* size);
    // Bytes read, 0 at the end, -1 on failure (or once the gate stopped).
    long long read(unsigned char* buffer, size_t length);
    // Takes effect at the next read; 0, or -1 once the gate stopped.
    int seek(uint64_t offset);

  private:
    // A request for the body from offset, redirects followed; nullptr on failure.
    std::unique_ptr<HttpFetch> request(uint64_t offset);

    QUrl url_;  // the last hop that answered with the body
    bool secure_ = false;
    std::shared_ptr<StreamGate> gate_;
    std::unique_ptr<HttpFetch> fetch_;
    uint64_t position_ = 0;   // what the next read returns
    uint64_t fetchedTo_ = 0;  // where fetch_'s next byte lies
    uint64_t size_ = UINT64_MAX;
    int retries_ = 0;
};

}  // namespace media
