/*
 * Maps a Content-Encoding header to a coding and undoes that coding with zlib, piece by piece or
 * all at once. An Inflater opens its zlib stream only at the first bytes it is fed, because they
 * decide how deflate is wrapped, and keeps it across calls. After one failure every later feed
 * fails too.
 */
#include "plugins/media_player/content_coding.h"

#include <algorithm>

namespace media {

std::optional<ContentCoding> contentCodingOf(std::string_view header) {
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t'))
        header.remove_prefix(1);
    while (!header.empty() && (header.back() == ' ' || header.back() == '\t'))
        header.remove_suffix(1);
    std::string name(header);
    // In ASCII: the C library's case follows the locale, and a Turkish one lowers "I" to no "i".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (name.empty() || name == "identity") return ContentCoding::Identity;
    if (name == "gzip" || name == "x-gzip") return ContentCoding::Gzip;
    if (name == "deflate") return ContentCoding::Deflate;
    return std::nullopt;
}

Inflater::Inflater(ContentCoding coding) : coding_(coding) {}

Inflater::~Inflater() {
    // Only a stream that inflateInit2 set up has anything to free.
    if (started_) inflateEnd(&stream_);
}

bool Inflater::start(const unsigned char* first, size_t length) {
    int bits = 15 + 16;  // gzip's own header and trailer
    if (coding_ == ContentCoding::Deflate) {
        // HTTP's deflate is zlib-wrapped; a few servers send the bare stream.
        const bool wrapped = length >= 2 && (first[0] & 0x0F) == 8 &&
                             ((unsigned(first[0]) << 8) | first[1]) % 31 == 0;
        // A zlib header has 8 in its first byte's low four bits, and its two bytes, read
        // big-endian, divide by 31: 0x78 0x9C is 30876, or 31 times 996. Negative bits tell zlib
        // to expect no header or trailer.
        bits = wrapped ? 15 : -15;
    }
    if (inflateInit2(&stream_, bits) != Z_OK) return false;
    started_ = true;
    return true;
}

bool Inflater::feed(const char* data, size_t length, std::string& out, size_t limit) {
    if (broken_) return false;
    if (coding_ == ContentCoding::Identity) {
        // The limit counts what out already holds, not just this call's bytes.
        if (out.size() + length > limit) {
            broken_ = true;
            return false;
        }
        out.append(data, length);
        return true;
    }
    auto* in = reinterpret_cast<const unsigned char*>(data);
    while (length > 0) {
        if (ended_) {
            // Only gzip may go on, with another member; anything else after the end is junk.
            if (coding_ != ContentCoding::Gzip || inflateReset(&stream_) != Z_OK) {
                broken_ = true;
                return false;
            }
            ended_ = false;
        }
        if (!started_ && !start(in, length)) {
            broken_ = true;
            return false;
        }
        stream_.next_in = const_cast<unsigned char*>(in);
        // avail_in is narrower than size_t on 64-bit systems, so a huge input goes in slices of at
        // most 1 GiB.
        stream_.avail_in = uInt(std::min<size_t>(length, 1u << 30));
        const size_t given = stream_.avail_in;
        int result = Z_OK;
        do {
            unsigned char chunk[16384];
            stream_.next_out = chunk;
            stream_.avail_out = sizeof chunk;
            result = inflate(&stream_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                broken_ = true;
                return false;
            }
            const size_t made = sizeof chunk - stream_.avail_out;
            // Checked before each append, so a small body that expands enormously stops within one
            // 16384-byte chunk of the limit.
            if (out.size() + made > limit) {
                broken_ = true;
                return false;
            }
            out.append(reinterpret_cast<const char*>(chunk), made);
            // No progress is no failure here: zlib needs more input, which a later feed may bring.
            if (result == Z_BUF_ERROR && made == 0) break;
        } while (result != Z_STREAM_END && (stream_.avail_in > 0 || stream_.avail_out == 0));
        if (result == Z_STREAM_END) ended_ = true;
        // Bytes left over after a member's end stay in length, and the next turn treats them as a
        // new member or as junk.
        const size_t used = given - stream_.avail_in;
        in += used;
        length -= used;
    }
    return true;
}

std::optional<std::string> decodeWhole(ContentCoding coding, std::string_view body, size_t limit) {
    // Identity has no end marker, so finished() would stay false for it; it is answered here.
    if (coding == ContentCoding::Identity)
        return body.size() <= limit ? std::optional(std::string(body)) : std::nullopt;
    Inflater inflater(coding);
    std::string out;
    // An empty gzip or deflate body passes feed but never reaches an end, so it is refused like
    // one cut short.
    if (!inflater.feed(body.data(), body.size(), out, limit) || !inflater.finished())
        return std::nullopt;
    return out;
}

}  // namespace media
