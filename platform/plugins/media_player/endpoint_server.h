#pragma once
// The loopback endpoint's HTTP/1.1 server: how its connections are accepted, read, bounded,
// timed out and closed, and which threads answer them.
//
// One thread waits in one epoll for every connection that owes a request head: it accepts, reads
// heads as they come and closes a connection that has not sent a whole head within the head
// deadline (counted in total from the connection's opening, or from the end of its previous
// answer, however the bytes trickle in). A connection with a whole head goes to a bounded pool of
// workers; a worker runs the handler, which may block (it waits on the host), writes the answer
// (broken off when its reader takes it too slowly: Limits) and hands a kept-alive connection back
// to the epoll thread. An idle connection costs no wakeup
// until its deadline.
//
// Open connections are bounded: at the bound a new one makes room by closing the oldest that
// owes a head (idle kept-alive ones included), and is itself closed when every open connection
// has a whole request. Requests waiting for a worker are open connections, so nothing queues
// past the bound. Out of descriptors, the same room is made, but never by closing a connection
// accepted in the same round (it could not have sent its head yet); with none to close, a spare
// descriptor kept for the purpose is given up for the new connection, and with no spare left the
// server accepts again after a while by itself, so a moment without descriptors never ends its
// accepting for the run.
//
// The request and answer types keep the member names the answer code was written against.

#include "plugins/media_player/request_head.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace media::http {

struct Pace;

// Where a streamed answer's body goes: write() is false once the connection can take no more.
class DataSink {
  public:
    bool write(const char* data, size_t size);
    // The body is whole: a body of no declared length is ended here.
    void done();

  private:
    friend class Server;
    DataSink(int fd, bool chunked, size_t limit, Pace& pace)
        : fd_(fd), chunked_(chunked), limit_(limit), pace_(pace) {}
    int fd_;
    bool chunked_;
    size_t limit_;  // of a declared length; SIZE_MAX without one
    Pace& pace_;
    size_t offset_ = 0;
    bool failed_ = false;
    bool done_ = false;
};

// The bytes from offset on, of length at most; false breaks the answer off.
using ContentProvider = std::function<bool(size_t offset, size_t length, DataSink& sink)>;
using ContentProviderWithoutLength = std::function<bool(size_t offset, DataSink& sink)>;

struct Response {
    int status = 200;
    Headers headers;

    // Headers whose name or value would break the head are dropped, here and when the head is
    // written, the type of a body's included.
    void set_header(const std::string& name, const std::string& value);
    void set_content(std::string body, const std::string& type);
    // A body of length bytes, read from provider as it is written.
    void set_content_provider(size_t length, const std::string& type, ContentProvider provider);
    // A body of no known length: chunked, ended by the sink's done().
    void set_content_provider(const std::string& type, ContentProviderWithoutLength provider);

  private:
    friend class Server;
    std::string body_;
    std::string type_;
    size_t length_ = 0;
    ContentProvider sized_;
    ContentProviderWithoutLength unsized_;
};

using Handler = std::function<void(const Request&, Response&)>;

// What the server allows; every span is of the kit's clock (kit/time.h), so a test's scaled or
// manual time runs them too.
struct Limits {
    size_t connections = 128;
    size_t workers = 16;
    // Also what Keep-Alive tells a client, in whole seconds.
    std::chrono::milliseconds headDeadline{2000};
    size_t headBytes = 16 * 1024;
    // An answer whose writes move less than writeBytes while they wait writeWindow for the
    // reader ends: a reader that takes a trickle holds no worker for long.
    std::chrono::milliseconds writeWindow{5000};
    size_t writeBytes = 64 * 1024;
    // Out of descriptors with nothing to close, the server accepts again after this.
    std::chrono::milliseconds acceptRetry{250};
};

class Server {
  public:
    explicit Server(Limits limits = {});
    // Closes every connection and waits for the workers' handlers to return.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on ip at a port the system picks: the port, or 0.
    int bind(const char* ip);
    // Answers with handler from now on; once, after bind().
    void start(Handler handler);
    // Any thread, never waiting for a peer: ends every connection whose request matched is
    // being answered or waits for a worker. Both ends of each come back at once (a client
    // reading its answer sees the end), and the worker's handler sees its writes fail.
    void shutConnections(const std::function<bool(const Request&)>& matched);

  private:
    struct State;
    struct Connection;
    // Writes res for req on fd: whether the connection may carry another request.
    static bool writeResponse(int fd, const Request& req, Response& res, bool keep,
                              const Limits& limits);
    std::unique_ptr<State> state_;
};

}  // namespace media::http
