#pragma once
// A host's Content-Encoding undone before a body is judged: some hosts and CDNs compress whatever
// the client asks (nginx's gzip_static always), identity or not, and a compressed playlist's
// markers are hidden from every check that reads its bytes. gzip and deflate are decoded; any
// other coding is no body the player can read, and is refused.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace media {

enum class ContentCoding { Identity, Gzip, Deflate };

// The coding a Content-Encoding header names (empty and "identity" are Identity); nullopt for a
// coding that cannot be undone here, or a list of several.
std::optional<ContentCoding> contentCodingOf(std::string_view header);

// Decodes one gzip (any number of members) or deflate body (zlib-wrapped, or raw as some
// servers send it), fed as it arrives.
class Inflater {
  public:
    explicit Inflater(ContentCoding coding);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Appends what length bytes of the encoded body decode to; false when they are no valid
    // encoding, or out would grow past limit.
    bool feed(const char* data, size_t length, std::string& out, size_t limit);
    // Whether the encoded body ended where its encoding says it ends: a body without its end
    // was cut short.
    bool finished() const { return ended_; }

  private:
    bool start(const unsigned char* first, size_t length);

    ContentCoding coding_;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
    bool broken_ = false;
};

// A whole encoded body decoded at once: nullopt when it is invalid, cut short, or decodes to more
// than limit bytes.
std::optional<std::string> decodeWhole(ContentCoding coding, std::string_view body, size_t limit);

}  // namespace media
