// A request head as any local program may send it to the loopback endpoint: one that is taken
// holds only what the answer code may rely on, and is taken the same when written out again.

#include "plugins/media_player/request_head.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Aborting makes libFuzzer report a crash and keep the input, so the first broken rule ends the
// run.
void fail(const char* what) {
    std::fprintf(stderr, "a head was taken with %s\n", what);
    std::abort();
}

// Only bytes 0x21 to 0x7E pass. A space would split the request line in two places when the head
// is written out again; an empty target, DEL and every byte from 0x80 up fail as well.
bool isPlainTarget(const std::string& target) {
    if (target.empty()) return false;
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace media::http;
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    Request request;
    const ParsedHead parsed = parseRequestHead(head, request);
    // A refusal of 0 means the head was taken. After a refusal the request is not looked at, so
    // its fields may hold anything.
    if (parsed.refusal != 0) {
        if (parsed.refusal != 400 && parsed.refusal != 431 && parsed.refusal != 505)
            fail("a refusal of no known status");
        if (!parsed.closeAfter) fail("a refusal that keeps the connection");
        return 0;
    }
    if (!isToken(request.method)) fail("a method that is no token");
    if (!isPlainTarget(request.target)) fail("a target with a blank or a control byte");
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") fail("a foreign version");
    // This holds whatever the headers say: an HTTP/1.0 head that asks to keep the connection must
    // still come back with closeAfter set.
    if (request.version == "HTTP/1.0" && !parsed.closeAfter) fail("HTTP/1.0 kept alive");
    if (request.headers.count("Host") > 1) fail("two Hosts");
    // Rebuilt from the parsed fields alone, so spacing that the parser dropped is not carried
    // over.
    std::string again = request.method + ' ' + request.target + ' ' + request.version + "\r\n";
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name)) fail("a name that is no token");
        if (!isFieldValue(value)) fail("a value with a control byte");
        if (!value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                               value.back() == ' ' || value.back() == '\t'))
            fail("a value not trimmed");
        // The blank after the colon is not part of the value: "A:b" and "A:  b" are both written
        // as "A: b", which must read back as the same value "b".
        again += name + ": " + value + "\r\n";
    }
    again += "\r\n";
    Request reread;
    const ParsedHead second = parseRequestHead(again, reread);
    if (second.refusal != 0 || second.closeAfter != parsed.closeAfter ||
        reread.method != request.method || reread.target != request.target ||
        reread.version != request.version || reread.headers != request.headers)
        fail("a reading that its own writing does not give again");
    return 0;
}
