/*
 * Plays a minimal HTTP server over raw POSIX sockets. The constructor opens the loopback listener
 * before it starts the thread, so the origin is usable as soon as the object exists. The thread
 * accepts one connection at a time and serves it to its end before it looks for the next. A
 * request is answered with a head and then with pieces from a letter generator, which pass through
 * gzip and chunk framing as the kind asks. Waits are short polls, so the destructor's stop flag is
 * noticed and its join returns.
 */
#include "stream_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>
#include <cerrno>

#include <algorithm>
#include <cstring>

namespace {

// Plain bytes per piece. The produced count moves by whole pieces, so a piece that was only partly
// sent is not counted.
constexpr std::size_t kPiece = 64 * 1024;

// The plain body, piece by piece: the same letters for the same offsets on every request.
class Text {
  public:
    explicit Text(bool oneLetter) : oneLetter_(oneLetter) {}
    // The state carries over between calls, so the cut does not matter: next(2) followed by
    // next(3) gives the same five letters as next(5).
    std::string next(std::size_t n) {
        std::string out(n, 'x');
        if (oneLetter_) return out;
        for (char& c : out) {
            // Unsigned overflow wraps, which keeps the sequence well defined. The top four bits, 0
            // to 15, pick a letter from 'a' to 'p'; the first step leaves 6 there, hence 'g'.
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            c = char('a' + (state_ >> 60));
        }
        return out;
    }

  private:
    bool oneLetter_;
    std::uint64_t state_ = 1;
};

// Frames data as one HTTP chunk with its size in hex: "abc" becomes "3\r\nabc\r\n". Empty data
// would come out as the chunk that ends the body, so serve() skips empty pieces.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// gzip of a stream given piece by piece, flushed at every piece so the client can inflate what
// it has.
class Gzip {
  public:
    Gzip() {
        std::memset(&z_, 0, sizeof z_);
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own. The zeroed struct selects zlib's default allocators.
        deflateInit2(&z_, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    }
    ~Gzip() { deflateEnd(&z_); }
    std::string feed(const std::string& in, bool last) {
        std::string out;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = uInt(in.size());
        char buffer[16384];
        int rc;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
            out.append(buffer, sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (last && rc != Z_STREAM_END));
        return out;
    }

  private:
    z_stream z_;
};

}  // namespace

StreamPeer::StreamPeer(Kind kind, std::uint64_t size, std::string contentType)
    : kind_(kind), size_(size), contentType_(std::move(contentType)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 8);
    // The port was left at 0, so bind took a free one; getsockname reads back which.
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

StreamPeer::~StreamPeer() {
    // Must come before the join, since the thread's loops end on this flag.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

QString StreamPeer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

std::string StreamPeer::text(std::uint64_t n) {
    return Text(false).next(n);
}

void StreamPeer::run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        serve(fd);
        ::close(fd);
    }
}

// Returns false on stop, a socket error or a hangup. A partial send moves the pointer on and tries
// again; a full buffer leads to the poll below.
bool StreamPeer::sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        if (stop_) return false;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
            stalled_ = false;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 250);
        if (ready == 0) stalled_ = true;  // a quarter second without room: nobody reads
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

void StreamPeer::serve(int fd) {
    const int sendBuffer = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (stop_) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return;
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        request.append(buffer, std::size_t(n));
    }
    ++requests_;

    const bool chunked = kind_ != Kind::UntilClose;
    const bool gzip = kind_ == Kind::Gzip || kind_ == Kind::GzipBomb || kind_ == Kind::BadGzip;
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType_ + "\r\n";
    if (kind_ == Kind::LyingLength) head += "Content-Length: 64\r\n";
    if (chunked) head += "Transfer-Encoding: chunked\r\n";
    if (gzip) head += "Content-Encoding: gzip\r\n";
    head += "Connection: close\r\n\r\n";
    if (!sendAll(fd, head.data(), head.size())) return;

    Text text(kind_ == Kind::GzipBomb);
    Gzip deflater;
    std::uint64_t done = 0;
    while (done < size_) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, size_ - done));
        std::string piece = text.next(n);
        // Only the last piece finishes the gzip stream. A size of 100,000 gives pieces of 65,536
        // and 34,464, the second being last.
        const bool last = done + n == size_;
        if (gzip) piece = deflater.feed(piece, last);
        // Past the first megabyte the deflate stream turns into bytes no inflater accepts.
        if (kind_ == Kind::BadGzip && done >= 1024 * 1024) piece.assign(piece.size(), '\xff');
        if (chunked && !piece.empty()) piece = chunk(piece);
        if (!sendAll(fd, piece.data(), piece.size())) return;
        done += n;
        produced_ += n;
    }
    if (chunked && !sendAll(fd, "0\r\n\r\n", 5)) return;
    completed_ = true;
    ::shutdown(fd, SHUT_WR);
    // Lets the client read to the end before the connection goes.
    for (int i = 0; i < 100 && !stop_; ++i) {
        pollfd p{fd, POLLIN, 0};
        // Stops early once the client closes; otherwise the rounds add up to about 5 s at most.
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
}
