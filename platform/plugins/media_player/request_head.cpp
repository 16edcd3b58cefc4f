/*
 * Takes a request head apart into method, target, version and headers, or gives the status that
 * refuses it. parseRequestHead splits the lines first, checks the request line, then each header,
 * and last decides whether the connection must close after the answer. The request is filled along
 * the way and not cleared first, so a caller should pass an empty one and look at refusal before
 * using it.
 */
#include "plugins/media_player/request_head.h"

#include <algorithm>
#include <vector>

namespace media::http {

namespace {

unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool isTokenChar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    for (const char allowed : std::string_view("!#$%&'*+-.^_`|~"))
        if (c == static_cast<unsigned char>(allowed)) return true;
    return false;
}

std::string_view trimmedOf(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether the comma-separated list of value holds token, in any case.
bool listHas(std::string_view value, std::string_view token) {
    // Compares whole items, not substrings: "keep-alive, Close" holds "close", while "closed" does
    // not.
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (asciiEqualNoCase(trimmedOf(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    // Names that differ only in case compare as equivalent, so the multimap keeps "Host" and
    // "HOST" together and count() sees both. Where one name is the start of the other, the shorter
    // sorts first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = asciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = asciiLower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string Request::get_header_value(const std::string& name) const {
    // A missing header and one with an empty value both come back empty; has_header tells them
    // apart.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(a[i])) !=
            asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!isTokenChar(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isFieldValue(std::string_view s) {
    for (const char c : s) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and fall
        // below 0x20, but here they are allowed.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

ParsedHead parseRequestHead(std::string_view head, Request& request) {
    ParsedHead parsed;
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A head that opens with a blank line leaves lines empty and is refused with 400 below.
        if (line.empty()) break;  // the blank line that ends the head
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (lines.empty()) return {400, true};
    const std::string_view start = lines.front();
    // Exactly two spaces are allowed. In "GET /a HTTP/1.1" they lie at 3 and 6, so the target is
    // the 6 - 3 - 1 = 2 characters from 4.
    const size_t sp1 = start.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : start.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || start.find(' ', sp2 + 1) != std::string_view::npos)
        return {400, true};
    const std::string_view method = start.substr(0, sp1);
    const std::string_view target = start.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = start.substr(sp2 + 1);
    if (!isToken(method) || target.empty()) return {400, true};
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return {400, true};
    // The match is case-sensitive: "HTTP/2.0" gets 505, "http/1.1" gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return {version.substr(0, 5) == "HTTP/" ? 505 : 400, true};
    // The views point into head, so the request takes copies and does not depend on that buffer
    // afterwards.
    request.method.assign(method);
    request.target.assign(target);
    request.version.assign(version);
    constexpr size_t kMaxHeaders = 100;
    if (lines.size() - 1 > kMaxHeaders) return {431, true};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t colon = line.find(':');
        // A folded line (one starting with white space) and a name with white space are no
        // header of ours: refused, as a proxy in front might read them otherwise.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return {400, true};
        const std::string_view value = trimmedOf(line.substr(colon + 1));
        // Only the carriage return that ends a line was removed, so one inside a value is refused
        // here.
        if (!isFieldValue(value)) return {400, true};
        request.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
    }
    // Two Hosts could be read as two different ones by whatever judges them.
    if (request.headers.count("Host") > 1) return {400, true};
    // A body is never read: the connection ends with the answer, so its bytes are never taken
    // for a request.
    if (request.has_header("Transfer-Encoding")) parsed.closeAfter = true;
    // Each Content-Length is looked at, and anything but exactly "0" closes, even "00" or a value
    // that is no number.
    const auto length = request.headers.equal_range("Content-Length");
    for (auto it = length.first; it != length.second; ++it)
        if (it->second != "0") parsed.closeAfter = true;
    for (auto [it, end] = request.headers.equal_range("Connection"); it != end; ++it)
        if (listHas(it->second, "close")) parsed.closeAfter = true;
    // Closes even when the client sent "Connection: keep-alive".
    if (version == "HTTP/1.0") parsed.closeAfter = true;
    return parsed;
}

}  // namespace media::http
