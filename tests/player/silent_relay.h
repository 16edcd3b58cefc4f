#pragma once
// A TCP relay on a loopback port of its own to a host on another, whose network can go silent as
// a cable pulled for a while does: while silent, not a byte goes either way, on the connections
// it has and on those it accepts meanwhile, and none is closed; when the network is back, each
// goes on with what it held, as TCP would. A connection its client closes meanwhile is dropped
// at once, so a client that asks again does not pile them up. The tests and the benches put it
// between a host and whatever reads the host.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class SilentRelay {
  public:
    explicit SilentRelay(int upstreamPort) : upstreamPort_(upstreamPort) {}
    ~SilentRelay() { stop(); }
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    // Listens on 127.0.0.1 at a port the system picks; false when it cannot.
    bool start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
        return true;
    }
    int port() const { return port_; }

    void setSilent(bool silent) { silent_ = silent; }
    // Once a request that holds needle passes (a segment's name), the time is noted and, with
    // silence, the network goes silent before it reaches the host. Before start().
    void triggerOn(std::string needle, bool silence) {
        needle_ = std::move(needle);
        silenceOnTrigger_ = silence;
    }
    // The monotonic time the trigger fired at, in nanoseconds; -1 until then.
    long long triggeredNs() const { return triggeredNs_; }
    bool silent() const { return silent_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

    void stop() {
        if (stopping_.exchange(true)) return;
        if (acceptor_.joinable()) acceptor_.join();
        std::list<std::thread> pipes;
        {
            std::lock_guard lock(mutex_);
            pipes.swap(pipes_);
        }
        for (std::thread& t : pipes) t.join();
        if (listener_ >= 0) ::close(listener_);
    }

  private:
    // Looks this often at whether the network came back or the relay stops.
    static constexpr int kLookMs = 20;

    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, kLookMs) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++accepted_;
            std::lock_guard lock(mutex_);
            pipes_.emplace_back([this, client] { pipe(client); });
        }
    }

    int connectUpstream() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(upstreamPort_));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    // Moves what is there from one end to the other; false when either end is done.
    bool move(int from, int to, bool request) {
        char buffer[64 * 1024];
        const ssize_t n = ::recv(from, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (request && !needle_.empty() && triggeredNs_ < 0 &&
            std::string_view(buffer, size_t(n)).find(needle_) != std::string_view::npos) {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            long long unset = -1;
            if (triggeredNs_.compare_exchange_strong(
                    unset, (long long)t.tv_sec * 1000000000LL + t.tv_nsec) &&
                silenceOnTrigger_) {
                // Left unread: it goes on when the network is back.
                silent_ = true;
                return true;
            }
        }
        if (::recv(from, buffer, size_t(n), MSG_DONTWAIT) != n) return false;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t m = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
            if (m <= 0) return false;
            sent += m;
        }
        return true;
    }

    void pipe(int client) {
        int host = -1;
        while (!stopping_) {
            if (silent_) {
                // Nothing moves; only a client that went away is noticed.
                pollfd p{client, POLLRDHUP, 0};
                if (::poll(&p, 1, kLookMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    break;
                continue;
            }
            if (host < 0 && (host = connectUpstream()) < 0) break;
            pollfd p[2] = {{client, POLLIN, 0}, {host, POLLIN, 0}};
            if (::poll(p, 2, kLookMs) <= 0) continue;
            // The network may have gone silent since the poll: what came stays unread.
            if (silent_) continue;
            if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !move(client, host, true)) break;
            if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !move(host, client, false)) break;
        }
        if (host >= 0) ::close(host);
        ::close(client);
    }

    const int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> silent_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::string needle_;
    bool silenceOnTrigger_ = false;
    std::atomic<long long> triggeredNs_{-1};
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::thread> pipes_;
};
