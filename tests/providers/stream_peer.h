#pragma once
// A peer on a thread of its own that streams one long body to every request, for as long as the
// client takes it, and counts what it handed over: the test of what a client holds of a body far
// larger than any reply should be. Its socket's send buffer is kept small, so what it counts as
// sent is what the client side's kernel and the client itself took.
//
// The body is `size` bytes of a fixed text of 16 letters (it compresses about 2 to 1, below any
// decompression-ratio guard), or of one letter for the compressed bomb, framed as the kind says.

#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class StreamPeer {
  public:
    enum class Kind {
        Chunked,      // Transfer-Encoding: chunked
        UntilClose,   // no length at all: the body ends when the connection does
        LyingLength,  // says Content-Length: 64 and sends it chunked
        Gzip,         // chunked, Content-Encoding: gzip of the text
        GzipBomb,     // chunked, Content-Encoding: gzip of one letter repeated
        BadGzip,      // chunked, Content-Encoding: gzip, and the stream breaks off into noise
    };

    StreamPeer(Kind kind, std::uint64_t size, std::string contentType = "text/plain");
    ~StreamPeer();
    StreamPeer(const StreamPeer&) = delete;
    StreamPeer& operator=(const StreamPeer&) = delete;

    QString origin() const;  // "http://127.0.0.1:<port>"
    // Body bytes before compression that went out, over every request.
    std::uint64_t produced() const { return produced_; }
    // Whether a whole body went out.
    bool completed() const { return completed_; }
    // Whether the peer waits for the client to take what it sent (the client stopped reading).
    bool stalled() const { return stalled_; }
    int requests() const { return requests_; }

    // The first n bytes of the plain body.
    static std::string text(std::uint64_t n);

  private:
    void run();
    void serve(int fd);
    bool sendAll(int fd, const char* data, std::size_t size);

    Kind kind_;
    std::uint64_t size_;
    std::string contentType_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> produced_{0};
    std::atomic<bool> completed_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};
