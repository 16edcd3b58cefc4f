#pragma once
// What the loopback endpoint reads of a request: its head, taken apart with nothing but the bytes
// it was given, so that the parsing of what any local program may send stands on its own.
//
// Names and tokens are compared byte for byte in ASCII: the C library's character classes and
// case folding follow the locale the application sets, and a byte above 0x7F is no letter of a
// header name whatever the locale says.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace media::http {

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseLess>;

struct Request {
    std::string method;
    std::string target;   // as its request line has it
    std::string version;  // "HTTP/1.1" or "HTTP/1.0"
    Headers headers;

    bool has_header(const std::string& name) const { return headers.count(name) != 0; }
    // The first value of the header, or empty.
    std::string get_header_value(const std::string& name) const;
};

// Whether a and b are the same in ASCII, letters in either case.
bool asciiEqualNoCase(std::string_view a, std::string_view b);
// A token (a method, a header name): ASCII letters, digits and "!#$%&'*+-.^_`|~", not empty.
bool isToken(std::string_view s);
// A header value as a head may carry it: no control byte but the tab. Every value written into
// a head or read from one passes here.
bool isFieldValue(std::string_view s);

// The outcome of reading a head: a request, or the status that refuses it.
struct ParsedHead {
    int refusal = 0;  // 0: the request holds what was read
    bool closeAfter = false;
};

// Reads one head, up to and including the blank line that ends it (or all of head when it has
// none), into request.
ParsedHead parseRequestHead(std::string_view head, Request& request);

}  // namespace media::http
