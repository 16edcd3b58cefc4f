/*
 * Decodes URL-encoded text and query strings, computes MD5 digests, and cuts a live TCP connection
 * given its two ends. The query parser splits the raw text first and passes each key and value to
 * the decoder afterwards. The connection cutter walks the process's own descriptors through /proc,
 * so it depends on Linux. The functions share no state and need no order of calls.
 */
#include "service/http_util.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace service {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The numeric address and port of a socket address, or false for families we do not serve.
bool addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    // INET6_ADDRSTRLEN also covers the shorter IPv4 text, so one buffer serves both families.
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) return false;
        // Ports are stored in network byte order; ntohs makes them comparable with the caller's
        // plain integers.
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        if (!inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf)) return false;
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    ip = buf;
    return true;
}

}  // namespace

std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // A literal plus must arrive as "%2B", since a bare one becomes a space.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%4a" gives 4 * 16 + 10 = 74, the letter J. A malformed or cut-off escape such as
            // "%zz" or a final "%4" fails the test above and is copied unchanged.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery) {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t start = 0;
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its key or value.
    // Order and duplicate keys are kept.
    while (start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos) end = rawQuery.size();
        const std::string_view item = rawQuery.substr(start, end - start);
        // Skips the empty pieces that "a=1&&b=2" or a trailing "&" leaves.
        if (!item.empty()) {
            // Only the first "=" separates: "a=b=c" gives "a" and "b=c", while "a" and "a=" both
            // give an empty value.
            const size_t eq = item.find('=');
            if (eq == std::string_view::npos)
                entries.emplace_back(formDecode(item), std::string());
            else
                entries.emplace_back(formDecode(item.substr(0, eq)),
                                     formDecode(item.substr(eq + 1)));
        }
        // After the last item this is size + 1, which ends the loop.
        start = end + 1;
    }
    return entries;
}

std::string md5Hex(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

bool shutdownConnection(int localPort, const std::string& remoteAddr, int remotePort) {
    // The HTTP library hides its sockets from the handlers, so find the accepted socket of this
    // request among the process's descriptors by its two ends.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool done = false;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor of this listing itself.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // A listening or unconnected socket has no peer, so getpeername fails and it is passed
        // over.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) !=
                0 ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;
        std::string localIp, peerIp;
        int lport = 0, pport = 0;
        if (!addressOf(local, localIp, lport) || !addressOf(peer, peerIp, pport)) continue;
        if (lport == localPort && pport == remotePort && peerIp == remoteAddr) {
            // shutdown ends traffic both ways but leaves the descriptor open, so its owner can
            // still close it without hitting a reused number.
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            done = true;
            break;
        }
    }
    closedir(dir);
    return done;
}

}  // namespace service
