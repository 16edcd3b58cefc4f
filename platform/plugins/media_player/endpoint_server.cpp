#include "plugins/media_player/endpoint_server.h"

#include "kit/time.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace media::http {

namespace {

Q_LOGGING_CATEGORY(lcEndpoint, "velmor.media.endpoint", QtWarningMsg)

// The kit's clock, so that a test's scaled or manual time runs the deadlines.
int64_t nowMs() {
    return kit::Time::monotonicMs();
}

// The real wait for a span of the kit's clock: scaled time runs faster; manual time moves only
// when a test advances it, so the wait is cut short to read the clock again.
int realWaitMs(int64_t span) {
    if (span <= 0) return 0;
    if (kit::Time::isManual()) return int(std::min<int64_t>(span, 10));
    return int(std::clamp<double>(std::ceil(double(span) * kit::Time::scale()), 1, INT_MAX));
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status < 300 ? "OK" : status < 400 ? "Other" : "Error";
    }
}

}  // namespace

// How fast one answer's bytes leave: the time its writes waited for the reader and the bytes
// they moved since the last full window.
struct Pace {
    int64_t window;
    size_t bytes;
    int64_t waited = 0;
    size_t moved = 0;

    void sent(size_t n) {
        moved += n;
        if (moved < bytes) return;
        moved = 0;
        waited = 0;
    }
    // Waits for room on fd: false once the window is spent with too little moved.
    bool awaitRoom(int fd) {
        const int64_t left = window - waited;
        if (left <= 0) return false;
        const int64_t from = nowMs();
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, realWaitMs(left));
        waited += std::max<int64_t>(0, nowMs() - from);
        if (n < 0 && errno != EINTR) return false;
        return n <= 0 || !(p.revents & POLLNVAL);
    }
};

namespace {

// Writes every byte of the buffers, or fails: a peer gone, or one that takes too little of
// them (pace).
bool sendAll(int fd, iovec* iov, int count, Pace& pace) {
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && pace.awaitRoom(fd)) continue;
            return false;
        }
        pace.sent(size_t(n));
        size_t left = size_t(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

bool sendAll(int fd, std::string_view bytes, Pace& pace) {
    iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
    return sendAll(fd, &iov, 1, pace);
}

// Adds one header line, when its name and value keep the head what it says: every line of an
// answer's head but the status line comes through here.
void addField(std::string& head, std::string_view name, std::string_view value) {
    if (!isToken(name) || !isFieldValue(value)) return;
    head.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

bool DataSink::write(const char* data, size_t size) {
    if (failed_ || done_) return false;
    if (size == 0) return true;
    if (size > limit_ - offset_) {
        failed_ = true;  // more than the length declared: the head would be a lie
        return false;
    }
    bool ok;
    if (chunked_) {
        char prefix[24];
        const int n = std::snprintf(prefix, sizeof prefix, "%zx\r\n", size);
        static char crlf[] = "\r\n";
        iovec iov[3] = {{prefix, size_t(n)}, {const_cast<char*>(data), size}, {crlf, 2}};
        ok = sendAll(fd_, iov, 3, pace_);
    } else {
        iovec iov{const_cast<char*>(data), size};
        ok = sendAll(fd_, &iov, 1, pace_);
    }
    if (!ok) {
        failed_ = true;
        return false;
    }
    offset_ += size;
    return true;
}

void DataSink::done() {
    if (done_ || failed_) return;
    done_ = true;
    if (chunked_ && !sendAll(fd_, "0\r\n\r\n", pace_)) failed_ = true;
}

void Response::set_header(const std::string& name, const std::string& value) {
    if (!isToken(name) || !isFieldValue(value)) return;
    headers.emplace(name, value);
}

void Response::set_content(std::string body, const std::string& type) {
    body_ = std::move(body);
    type_ = type;
    sized_ = nullptr;
    unsized_ = nullptr;
}

void Response::set_content_provider(size_t length, const std::string& type,
                                    ContentProvider provider) {
    body_.clear();
    type_ = type;
    length_ = length;
    sized_ = std::move(provider);
    unsized_ = nullptr;
}

void Response::set_content_provider(const std::string& type,
                                    ContentProviderWithoutLength provider) {
    body_.clear();
    type_ = type;
    sized_ = nullptr;
    unsized_ = std::move(provider);
}

bool Server::writeResponse(int fd, const Request& req, Response& res, bool keep,
                           const Limits& limits) {
    int status = res.status;
    if (status < 100 || status > 599) status = 500;
    const bool head = req.method == "HEAD";
    const bool noBody = status < 200 || status == 204 || status == 304;
    const bool chunked = res.unsized_ && !noBody && req.version == "HTTP/1.1";
    // A body of no length over HTTP/1.0 ends with the connection.
    if (res.unsized_ && !noBody && !chunked) keep = false;

    std::string out = "HTTP/1.1 " + std::to_string(status) + ' ' + reason(status) + "\r\n";
    for (const auto& [name, value] : res.headers) {
        // What frames the body is this server's to say.
        if (asciiEqualNoCase(name, "Content-Length") ||
            asciiEqualNoCase(name, "Transfer-Encoding") || asciiEqualNoCase(name, "Connection") ||
            asciiEqualNoCase(name, "Keep-Alive"))
            continue;
        addField(out, name, value);
    }
    if (!noBody) {
        if (!res.type_.empty() && res.headers.count("Content-Type") == 0)
            addField(out, "Content-Type", res.type_);
        if (res.sized_)
            addField(out, "Content-Length", std::to_string(res.length_));
        else if (chunked)
            addField(out, "Transfer-Encoding", "chunked");
        else if (!res.unsized_)
            addField(out, "Content-Length", std::to_string(res.body_.size()));
    }
    if (keep) {
        const auto idle = std::chrono::ceil<std::chrono::seconds>(limits.headDeadline);
        addField(out, "Keep-Alive", "timeout=" + std::to_string(idle.count()));
    } else {
        addField(out, "Connection", "close");
    }
    out += "\r\n";

    Pace pace{limits.writeWindow.count(), limits.writeBytes};
    if (head || noBody || (!res.sized_ && !res.unsized_)) {
        iovec iov[2] = {{out.data(), out.size()}, {res.body_.data(), res.body_.size()}};
        return sendAll(fd, iov, head || noBody ? 1 : 2, pace) && keep;
    }
    if (!sendAll(fd, out, pace)) return false;
    if (res.sized_) {
        DataSink sink(fd, false, res.length_, pace);
        while (sink.offset_ < res.length_ && !sink.done_) {
            if (!res.sized_(sink.offset_, res.length_ - sink.offset_, sink) || sink.failed_)
                return false;
        }
        // A body that ended before its declared length is no whole answer.
        return sink.offset_ == res.length_ && keep;
    }
    DataSink sink(fd, chunked, SIZE_MAX, pace);
    while (!sink.done_)
        if (!res.unsized_(sink.offset_, sink) || sink.failed_) return false;
    return keep && !sink.failed_;
}

// A connection: while it owes a head, in the epoll and in the list of those waiting, oldest
// first; then in the ready queue, then a worker's.
struct Server::Connection {
    int fd = -1;
    std::string in;      // bytes read and not yet answered: the head and what follows it
    size_t scanned = 0;  // of in, searched for the head's end
    int64_t since = 0;   // on the kit's clock: when it began to owe its head
    uint64_t round = 0;  // of accepting, in which it was accepted
    Connection* prev = nullptr;
    Connection* next = nullptr;
    bool waiting = false;
    Request request;
    bool closeAfter = false;
};

struct Server::State {
    Limits limits;
    Handler handler;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    // Held to be given up when the descriptors run out with no connection to close.
    int spareFd = -1;
    std::thread poller;
    bool started = false;

    // The poll thread's own.
    Connection* oldest = nullptr;  // of those waiting for their head
    Connection* newest = nullptr;
    size_t open = 0;  // every connection not closed: waiting, ready or served
    bool acceptPaused = false;
    int64_t acceptAgainAt = 0;  // while paused, on the kit's clock
    bool toldOut = false;       // that it ran out, since it last accepted
    uint64_t round = 0;         // of accepting
    // Closed in this round of events: freed at its end, so that a later event of the round that
    // names one finds it closed.
    std::vector<Connection*> closed;

    std::mutex mutex;  // guards what follows
    std::condition_variable work;
    std::deque<Connection*> ready;
    std::vector<std::pair<Connection*, bool>> handedBack;  // with whether it is kept
    std::set<Connection*> serving;
    std::vector<std::thread> workers;
    size_t idleWorkers = 0;
    bool stopping = false;
    bool polling = true;  // false once the poll thread takes no more connections back

    // Tags of the two descriptors that are no connection.
    char listenTag = 0, wakeTag = 0;

    void link(Connection* c) {
        c->since = nowMs();
        c->waiting = true;
        c->prev = newest;
        c->next = nullptr;
        (newest ? newest->next : oldest) = c;
        newest = c;
    }
    void unlink(Connection* c) {
        if (!c->waiting) return;
        (c->prev ? c->prev->next : oldest) = c->next;
        (c->next ? c->next->prev : newest) = c->prev;
        c->prev = c->next = nullptr;
        c->waiting = false;
    }

    void close(Connection* c) {
        if (c->waiting) {
            unlink(c);
            epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
        }
        ::close(c->fd);
        c->fd = -1;
        closed.push_back(c);
        --open;
        keepSpare();
        if (acceptPaused) acceptAgain();
    }

    void keepSpare() {
        if (spareFd < 0) spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    void pauseAccepting() {
        epoll_event ev{};
        ev.data.ptr = &listenTag;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
        acceptPaused = true;
        acceptAgainAt = nowMs() + limits.acceptRetry.count();
        if (!toldOut)
            qCWarning(lcEndpoint,
                      "out of descriptors with no connection to close: accepting "
                      "again in %lld ms",
                      static_cast<long long>(limits.acceptRetry.count()));
        toldOut = true;
    }

    void acceptAgain() {
        // The spare first, so that the next time out of descriptors has one to give.
        keepSpare();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = &listenTag;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
        acceptPaused = false;
    }

    // Refuses a head that is no request of ours, with what a client can read, and closes.
    void refuse(Connection* c, int status) {
        const std::string reply = "HTTP/1.1 " + std::to_string(status) + ' ' + reason(status) +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(c->fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        close(c);
    }

    // Where the head in c->in ends, past its blank line; 0 while it is not whole.
    static size_t headEnd(Connection* c) {
        const std::string& in = c->in;
        for (size_t i = c->scanned; i < in.size(); ++i) {
            if (in[i] != '\n') continue;
            if (i + 1 < in.size() && in[i + 1] == '\n') return i + 2;
            if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') return i + 3;
        }
        c->scanned = in.size() < 2 ? 0 : in.size() - 2;
        return 0;
    }

    // Takes a whole head off c->in: to a worker, or refused. False while it is not whole.
    bool takeHead(Connection* c) {
        // Blank lines before a request line are allowed to be ignored.
        const size_t lead = c->in.find_first_not_of("\r\n");
        if (lead == std::string::npos) {
            c->in.clear();
            c->scanned = 0;
            return false;
        }
        if (lead > 0) {
            c->in.erase(0, lead);
            c->scanned = 0;
        }
        const size_t end = headEnd(c);
        if (end == 0) {
            if (c->in.size() <= limits.headBytes) return false;
            refuse(c, 431);
            return true;
        }
        if (end > limits.headBytes) {
            refuse(c, 431);
            return true;
        }
        c->request = Request();
        const ParsedHead parsed = parseRequestHead(std::string_view(c->in.data(), end), c->request);
        c->in.erase(0, end);
        c->scanned = 0;
        if (parsed.refusal) {
            refuse(c, parsed.refusal);
            return true;
        }
        c->closeAfter = parsed.closeAfter;
        if (c->waiting) {
            unlink(c);
            epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
        }
        {
            std::lock_guard lock(mutex);
            ready.push_back(c);
            // Requests that come together (a stream's audio and video) are answered together.
            if (ready.size() > idleWorkers && workers.size() < limits.workers)
                workers.emplace_back([this] { workLoop(); });
        }
        work.notify_one();
        return true;
    }

    // Reads what c has sent: false when it was closed or its head taken.
    bool readFrom(Connection* c) {
        char buffer[4096];
        for (;;) {
            const size_t room = limits.headBytes + 4 - std::min(c->in.size(), limits.headBytes);
            const ssize_t n = ::recv(c->fd, buffer, std::min(sizeof buffer, room), MSG_DONTWAIT);
            if (n > 0) {
                c->in.append(buffer, size_t(n));
                if (takeHead(c)) return false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            close(c);  // ended by the peer, or broken
            return false;
        }
    }

    // Makes room for one more connection: the oldest that owes a head goes, unless its head is
    // whole by now. One accepted in this round is kept: it has had no time to send its head, and
    // closing it for the next would close every new one in turn. False when no connection may
    // go.
    bool makeRoom() {
        while (oldest && oldest->round != round) {
            Connection* c = oldest;
            if (readFrom(c)) {
                close(c);
                return true;
            }
            // Its head came: taken, or refused and closed; either way, look again.
            if (open < limits.connections) return true;
        }
        return false;
    }

    void accept() {
        ++round;
        // A few at a time, so that the heads of those accepted are read between batches.
        for (int i = 0; i < 64; ++i) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (makeRoom()) continue;
                    if (spareFd >= 0) {
                        ::close(spareFd);
                        spareFd = -1;
                        continue;
                    }
                    // Nothing to close: accept again once a connection ends, or after a while.
                    pauseAccepting();
                }
                return;
            }
            toldOut = false;
            if (open >= limits.connections && !makeRoom()) {
                ::close(fd);
                continue;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto* c = new Connection;
            c->fd = fd;
            c->round = round;
            ++open;
            watch(c);
        }
    }

    // c owes a head from now on; one already read whole goes on at once.
    void watch(Connection* c) {
        if (!c->in.empty() && takeHead(c)) return;
        link(c);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = c;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, c->fd, &ev) != 0) close(c);
    }

    void pollLoop() {
        pthread_setname_np(pthread_self(), "endpoint");
        std::vector<epoll_event> events(64);
        for (;;) {
            int timeout = -1;
            if (oldest || acceptPaused) {
                const int64_t now = nowMs();
                int64_t next = INT64_MAX;
                if (oldest) next = oldest->since + limits.headDeadline.count();
                if (acceptPaused) next = std::min(next, acceptAgainAt);
                timeout = realWaitMs(next - now);
            }
            const int n = epoll_wait(epollFd, events.data(), int(events.size()), timeout);
            if (n < 0 && errno != EINTR) break;
            for (int i = 0; i < n; ++i) {
                void* tag = events[size_t(i)].data.ptr;
                if (tag == &listenTag) {
                    accept();
                } else if (tag == &wakeTag) {
                    uint64_t count;
                    (void)::read(wakeFd, &count, sizeof count);
                    std::vector<std::pair<Connection*, bool>> back;
                    {
                        std::lock_guard lock(mutex);
                        back.swap(handedBack);
                    }
                    for (auto [c, keep] : back) {
                        if (keep)
                            watch(c);
                        else
                            close(c);
                    }
                } else {
                    // One closed, or taken to a worker, by an earlier event of this round owes
                    // no head: its event is stale.
                    auto* c = static_cast<Connection*>(tag);
                    if (c->waiting) readFrom(c);
                }
            }
            const int64_t now = nowMs();
            while (oldest && oldest->since + limits.headDeadline.count() <= now) close(oldest);
            if (acceptPaused && acceptAgainAt <= now) acceptAgain();
            for (Connection* c : closed) delete c;
            closed.clear();
            {
                std::lock_guard lock(mutex);
                if (!stopping) continue;
                polling = false;
                for (auto [c, keep] : handedBack) {
                    ::close(c->fd);
                    delete c;
                }
                handedBack.clear();
                for (Connection* c : ready) {
                    ::close(c->fd);
                    delete c;
                }
                ready.clear();
            }
            while (oldest) close(oldest);
            for (Connection* c : closed) delete c;
            closed.clear();
            return;
        }
    }

    void workLoop() {
        pthread_setname_np(pthread_self(), "endpoint-work");
        for (;;) {
            Connection* c;
            {
                std::unique_lock lock(mutex);
                ++idleWorkers;
                work.wait(lock, [this] { return stopping || !ready.empty(); });
                --idleWorkers;
                if (ready.empty()) return;
                c = ready.front();
                ready.pop_front();
                serving.insert(c);
            }
            bool keep = false;
            {
                Response res;
                try {
                    handler(c->request, res);
                    keep = writeResponse(c->fd, c->request, res, !c->closeAfter, limits);
                } catch (...) {
                    keep = false;
                }
                // res, and whatever its providers hold, goes before the connection is handed
                // on.
            }
            bool handed = false;
            {
                std::lock_guard lock(mutex);
                serving.erase(c);
                if (polling) {
                    handedBack.emplace_back(c, keep);
                    handed = true;
                }
            }
            if (handed) {
                const uint64_t one = 1;
                (void)::write(wakeFd, &one, sizeof one);
            } else {
                ::close(c->fd);
                delete c;
            }
        }
    }
};

Server::Server(Limits limits) : state_(std::make_unique<State>()) {
    state_->limits = limits;
}

Server::~Server() {
    State& s = *state_;
    if (s.started) {
        {
            std::lock_guard lock(s.mutex);
            s.stopping = true;
        }
        const uint64_t one = 1;
        (void)::write(s.wakeFd, &one, sizeof one);
        s.poller.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(s.mutex);
            // A worker blocked on its peer comes back at once.
            for (Connection* c : s.serving) ::shutdown(c->fd, SHUT_RDWR);
            workers.swap(s.workers);
        }
        s.work.notify_all();
        for (std::thread& t : workers) t.join();
    }
    for (int fd : {s.listenFd, s.epollFd, s.wakeFd, s.spareFd})
        if (fd >= 0) ::close(fd);
}

void Server::shutConnections(const std::function<bool(const Request&)>& matched) {
    State& s = *state_;
    // Under the mutex a ready or served connection's descriptor is still its own: none is
    // closed, nor its number reused, before it leaves both.
    std::lock_guard lock(s.mutex);
    for (Connection* c : s.serving)
        if (matched(c->request)) ::shutdown(c->fd, SHUT_RDWR);
    for (Connection* c : s.ready)
        if (matched(c->request)) ::shutdown(c->fd, SHUT_RDWR);
}

int Server::bind(const char* ip) {
    State& s = *state_;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.listenFd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip, &address.sin_addr) != 1) return 0;
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listenFd, SOMAXCONN) != 0)
        return 0;
    socklen_t size = sizeof address;
    if (getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    s.spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    s.epollFd = epoll_create1(EPOLL_CLOEXEC);
    s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.epollFd < 0 || s.wakeFd < 0) return 0;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &s.listenTag;
    if (epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &ev) != 0) return 0;
    ev.data.ptr = &s.wakeTag;
    if (epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.wakeFd, &ev) != 0) return 0;
    return ntohs(address.sin_port);
}

void Server::start(Handler handler) {
    State& s = *state_;
    if (s.started || s.epollFd < 0) return;
    s.handler = std::move(handler);
    s.started = true;
    s.poller = std::thread([&s] { s.pollLoop(); });
}

}  // namespace media::http
