// The endpoint's HTTP server on its own, with limits a test can make small and deadlines on the
// kit's manual clock: what it does when the process runs out of descriptors, when readers take
// its answers by a trickle, and what it lets into an answer's head.

#include "kit/time.h"
#include "plugins/media_player/content_coding.h"
#include "plugins/media_player/endpoint_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace http = media::http;

namespace {

// A bound on a stuck server, never a time measured.
constexpr int kStuckMs = 10000;

int newSocket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool connectTo(int fd, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool sendText(int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

std::string get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The head of the answer on fd and what of its body came with it, once the head is whole;
// empty when none comes within waitMs.
std::string readHead(int fd, int waitMs = kStuckMs) {
    std::string in;
    while (in.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return {};
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        in.append(buffer, size_t(n));
    }
    return in;
}

// Whether an answer to fd has begun, looking without waiting.
bool answered(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Closes the descriptors it holds at its end.
struct Fds {
    std::vector<int> fds;
    int add(int fd) {
        fds.push_back(fd);
        return fd;
    }
    ~Fds() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

// The process's descriptors held to the lowest one free while it lives: nothing more opens.
struct DescriptorsOut {
    rlimit before{};
    bool held = false;
    DescriptorsOut() {
        getrlimit(RLIMIT_NOFILE, &before);
        const int lowest = ::dup(0);
        if (lowest < 0) return;
        ::close(lowest);
        rlimit low = before;
        low.rlim_cur = rlim_t(lowest);
        held = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    void end() {
        if (held) setrlimit(RLIMIT_NOFILE, &before);
        held = false;
    }
    ~DescriptorsOut() { end(); }
};

// Holds a handler until let go, and says when one is held.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool open = false;
    void pass() {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    bool waitHeld(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kStuckMs),
                                [&] { return held >= n; });
    }
    void letGo() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void reset() {
        std::lock_guard lock(mutex);
        held = 0;
        open = false;
    }
};

// Counts the server's complaint that it ran out of descriptors.
std::atomic<int> outOfDescriptorsTold{0};
QtMessageHandler previousHandler = nullptr;
void noteMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("out of descriptors"))) ++outOfDescriptorsTold;
    previousHandler(type, context, text);
}

}  // namespace

class EndpointServerTest : public QObject {
    Q_OBJECT
    Gate gate;

    void serve(const http::Request& req, http::Response& res) {
        if (req.target == "/hold") gate.pass();
        res.set_content("ok", "text/plain");
    }

  private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(noteMessages); }
    void init() { kit::Time::setManual(true); }
    void cleanup() { kit::Time::setManual(false); }

    // With no connection open, a client that comes while the process has no descriptor to
    // spare is accepted all the same, kept while it sends its head, and the server goes on
    // accepting once there are descriptors again.
    void outOfDescriptorsWithNoConnectionOpen() {
        http::Server server;
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        server.start([this](const http::Request& req, http::Response& res) { serve(req, res); });
        Fds fds;
        const int first = fds.add(newSocket());
        const int fresh = fds.add(newSocket());
        const int told = outOfDescriptorsTold.load();
        DescriptorsOut out;
        if (!out.held) QSKIP("the descriptor limit cannot be set");
        QVERIFY(connectTo(first, port));
        // Accepted, the server looks for the next and finds no descriptor; only then does the
        // head come.
        QTRY_VERIFY_WITH_TIMEOUT(outOfDescriptorsTold.load() > told, kStuckMs);
        QVERIFY(sendText(first, get("/")));
        QVERIFY2(readHead(first).rfind("HTTP/1.1 200", 0) == 0, "no answer at the limit");
        out.end();
        kit::Time::advance(http::Limits().acceptRetry.count());
        QVERIFY(connectTo(fresh, port));
        QVERIFY(sendText(fresh, get("/")));
        QVERIFY(readHead(fresh).rfind("HTTP/1.1 200", 0) == 0);
        QVERIFY(sendText(first, get("/")));
        QVERIFY(readHead(first).rfind("HTTP/1.1 200", 0) == 0);
    }

    // A connection that owes its head is closed when the kit's clock passes its deadline.
    void theHeadDeadlineRunsOnTheKitsClock() {
        http::Limits limits;
        limits.headDeadline = 60s;
        http::Server server(limits);
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        server.start([this](const http::Request& req, http::Response& res) { serve(req, res); });
        Fds fds;
        const int fd = fds.add(newSocket());
        QVERIFY(connectTo(fd, port));
        QVERIFY(sendText(fd, "GET / HTTP/1.1\r\n"));
        // Until it is closed: the server may take the connection after a turn of the clock.
        QElapsedTimer bound;
        bound.start();
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 10) == 0 && bound.elapsed() < kStuckMs)
            kit::Time::advance(limits.headDeadline.count());
        QVERIFY2(p.revents, "never closed");
        char byte;
        QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0));
    }

    // Out of descriptors with every connection held by a handler, the server has nothing to
    // close and nothing to spare: it accepts again by itself, not when that handler is done.
    void outOfDescriptorsWithEveryConnectionBusy() {
        http::Limits limits;
        limits.acceptRetry = 200ms;
        http::Server server(limits);
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        gate.reset();
        const auto letGo = qScopeGuard([this] { gate.letGo(); });
        server.start([this](const http::Request& req, http::Response& res) { serve(req, res); });
        Fds fds;
        const int held = fds.add(newSocket());
        const int waiting = fds.add(newSocket());
        const int fresh = fds.add(newSocket());
        const int told = outOfDescriptorsTold.load();
        DescriptorsOut out;
        if (!out.held) QSKIP("the descriptor limit cannot be set");
        QVERIFY(connectTo(held, port));
        QVERIFY(sendText(held, get("/hold")));
        QVERIFY2(gate.waitHeld(1), "the held request never reached its handler");
        QVERIFY(connectTo(waiting, port));
        QVERIFY(sendText(waiting, get("/")));
        QTRY_VERIFY_WITH_TIMEOUT(outOfDescriptorsTold.load() > told, kStuckMs);
        out.end();
        kit::Time::advance(limits.acceptRetry.count());
        QVERIFY2(readHead(waiting).rfind("HTTP/1.1 200", 0) == 0, "never accepted again");
        QVERIFY(connectTo(fresh, port));
        QVERIFY(sendText(fresh, get("/")));
        QVERIFY(readHead(fresh).rfind("HTTP/1.1 200", 0) == 0);
        QVERIFY(!answered(held));
    }

    // Readers that take a large answer by a trickle hold a worker only until its writes have
    // moved too little for a whole window; the requests behind them are answered.
    void slowReadersHoldNoWorker() {
        http::Limits limits;
        limits.workers = 2;
        http::Server server(limits);
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        server.start([](const http::Request& req, http::Response& res) {
            if (req.target != "/big") {
                res.set_content("ok", "text/plain");
                return;
            }
            res.set_content_provider(size_t(256) << 20, "video/mp2t",
                                     [](size_t offset, size_t length, http::DataSink& sink) {
                                         static const std::string chunk(64 * 1024, 'x');
                                         (void)offset;
                                         return sink.write(chunk.data(),
                                                           std::min(length, chunk.size()));
                                     });
        });
        Fds fds;
        std::vector<int> slow, asking;
        for (size_t i = 0; i < limits.workers; ++i) {
            const int fd = fds.add(newSocket());
            const int small = 4096;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            QVERIFY(connectTo(fd, port));
            QVERIFY(sendText(fd, get("/big")));
            QVERIFY(!readHead(fd).empty());
            slow.push_back(fd);
        }
        for (int i = 0; i < 2; ++i) {
            const int fd = fds.add(newSocket());
            QVERIFY(connectTo(fd, port));
            QVERIFY(sendText(fd, get("/")));
            asking.push_back(fd);
        }
        // 512 bytes from each slow reader for every half second of the kit's clock, until the
        // requests behind them are answered.
        QElapsedTimer bound;
        bound.start();
        const auto allAnswered = [&] {
            for (int fd : asking)
                if (!answered(fd)) return false;
            return true;
        };
        while (!allAnswered() && bound.elapsed() < kStuckMs) {
            kit::Time::advance(500);
            for (int fd : slow) {
                char buffer[512];
                (void)::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            }
            pollfd p{asking.front(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        for (int fd : asking) QVERIFY(readHead(fd, 0).rfind("HTTP/1.1 200", 0) == 0);
    }

    // The time a handler spends on its host between writes is no reader's slowness: an answer
    // whose body comes late but is read as it comes is whole.
    void aHandlerWaitingOnItsHostIsNoSlowReader() {
        http::Server server;
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        gate.reset();
        const auto letGo = qScopeGuard([this] { gate.letGo(); });
        // A little before the wait, and then more than the socket holds, so that the writes
        // after the wait wait for the reader.
        constexpr size_t kFirst = 16 * 1024;
        const std::string body(kFirst + (size_t(8) << 20), 'y');
        server.start([&](const http::Request&, http::Response& res) {
            res.set_content_provider(
                body.size(), "video/mp2t", [&](size_t offset, size_t, http::DataSink& sink) {
                    if (offset == kFirst) gate.pass();
                    const size_t n = offset == 0 ? kFirst : body.size() - offset;
                    return sink.write(body.data() + offset, n);
                });
        });
        Fds fds;
        const int fd = fds.add(newSocket());
        QVERIFY(connectTo(fd, port));
        QVERIFY(sendText(fd, get("/")));
        QVERIFY(gate.waitHeld(1));
        kit::Time::advance(60000);
        gate.letGo();
        std::string in;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kStuckMs) <= 0) break;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, size_t(n));
            const size_t head = in.find("\r\n\r\n");
            if (head != std::string::npos && in.size() - head - 4 == body.size()) break;
        }
        const size_t head = in.find("\r\n\r\n");
        QVERIFY(head != std::string::npos);
        QCOMPARE(in.size() - head - 4, body.size());
    }

    // Whatever a handler sets, each line of an answer's head is one header as written, with a
    // name and a value a head can carry; what frames the body, and how long a kept-alive
    // connection may idle, is the server's to say.
    void theHeadCarriesOnlyWhatItSays_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("absent");
        QTest::newRow("a line in the type")
            << QByteArray("video/mp2t\rX-Injected: yes") << QByteArray("X-A") << QByteArray("a")
            << QByteArray("X-Injected");
        QTest::newRow("a line feed in the type")
            << QByteArray("video/mp2t\nX-Injected: yes") << QByteArray("X-A") << QByteArray("a")
            << QByteArray("X-Injected");
        QTest::newRow("a line in a value set directly")
            << QByteArray("video/mp2t") << QByteArray("X-A") << QByteArray("a\r\nX-Injected: yes")
            << QByteArray("X-Injected");
        QTest::newRow("a name with a blank")
            << QByteArray("video/mp2t") << QByteArray("X-Injected: yes\r\nX-B") << QByteArray("b")
            << QByteArray("X-Injected");
        QTest::newRow("a framing header in capitals")
            << QByteArray("video/mp2t") << QByteArray("TRANSFER-ENCODING") << QByteArray("chunked")
            << QByteArray("chunked");
        QTest::newRow("a framing header of another case")
            << QByteArray("video/mp2t") << QByteArray("keep-ALIVE") << QByteArray("timeout=600")
            << QByteArray("600");
    }
    void theHeadCarriesOnlyWhatItSays() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, absent);
        http::Limits limits;
        limits.headDeadline = 7000ms;
        http::Server server(limits);
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        server.start([&](const http::Request&, http::Response& res) {
            res.headers.emplace(name.toStdString(), value.toStdString());
            res.set_content("body", type.toStdString());
        });
        Fds fds;
        const int fd = fds.add(newSocket());
        QVERIFY(connectTo(fd, port));
        QVERIFY(sendText(fd, get("/")));
        const std::string in = readHead(fd);
        const std::string head = in.substr(0, in.find("\r\n\r\n") + 2);
        QVERIFY2(head.find(absent.toStdString()) == std::string::npos, head.c_str());
        // Every line ends in CRLF and holds no other CR or LF.
        for (size_t at = 0; at < head.size();) {
            const size_t end = head.find("\r\n", at);
            QVERIFY(end != std::string::npos);
            const std::string line = head.substr(at, end - at);
            QVERIFY2(line.find_first_of("\r\n") == std::string::npos, line.c_str());
            at = end + 2;
        }
        QVERIFY2(head.find("\r\nKeep-Alive: timeout=7\r\n") != std::string::npos, head.c_str());
        QVERIFY2(head.find("\r\nContent-Length: 4\r\n") != std::string::npos, head.c_str());
        QVERIFY(in.substr(in.find("\r\n\r\n") + 4) == "body");
    }

    // Header names and tokens are ASCII whatever the locale the application runs in: in a
    // Turkish one the C library folds "I" to a dotless i and takes 0xE9 for a letter.
    void namesAreComparedInAscii() {
        QTemporaryDir locales;
        QProcess make;
        make.start(
            QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("tr_TR"), QStringLiteral("-f"),
             QStringLiteral("ISO-8859-9"), locales.filePath(QStringLiteral("tr_TR.ISO-8859-9"))});
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
            QSKIP("no Turkish locale can be made here");
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        const auto restore = qScopeGuard([] {
            std::setlocale(LC_ALL, "C");
            qunsetenv("LOCPATH");
        });
        QVERIFY(std::setlocale(LC_ALL, "tr_TR.ISO-8859-9"));

        QVERIFY(http::isToken("X-Media_1.0~"));
        QVERIFY(!http::isToken("X-M\xE9"));
        QVERIFY(http::asciiEqualNoCase("TRANSFER-ENCODING", "transfer-encoding"));
        QVERIFY(!http::asciiEqualNoCase("\xC9", "\xE9"));
        http::Request request;
        QCOMPARE(
            http::parseRequestHead("GET / HTTP/1.1\r\nX-\xC9t\xE9: a\r\n\r\n", request).refusal,
            400);
        request = {};
        QVERIFY(http::parseRequestHead("GET / HTTP/1.1\r\nCONNECTION: CLOSE\r\n\r\n", request)
                    .closeAfter);
        QCOMPARE(request.get_header_value("connection"), std::string("CLOSE"));
        QVERIFY(media::contentCodingOf("GZIP") == media::ContentCoding::Gzip);

        // What frames the body stays the server's to say, however a handler spells it.
        http::Server server;
        const int port = server.bind("127.0.0.1");
        QVERIFY(port > 0);
        server.start([](const http::Request&, http::Response& res) {
            res.headers.emplace("TRANSFER-ENCODING", "chunked");
            res.headers.emplace("KEEP-ALIVE", "timeout=600");
            res.set_content("body", "text/plain");
        });
        Fds fds;
        const int fd = fds.add(newSocket());
        QVERIFY(connectTo(fd, port));
        QVERIFY(sendText(fd, get("/")));
        const std::string in = readHead(fd);
        QVERIFY2(in.find("chunked") == std::string::npos, in.c_str());
        QVERIFY2(in.find("600") == std::string::npos, in.c_str());
    }
};

QTEST_GUILESS_MAIN(EndpointServerTest)
#include "test_endpoint_server.moc"
