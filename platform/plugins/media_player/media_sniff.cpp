/*
 * Judges a body by trying signatures on its opening bytes in a fixed order, then maps the kind to
 * the name of a demux module. UTF-16 and UTF-32 byte order marks are refused first, then
 * containers are tried, then audio frames behind ID3 tags, and text manifests last. No state is
 * kept between calls, and bytes that match nothing end as Refused, for which the module name is
 * null.
 */
#include "plugins/media_player/media_sniff.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace media {

namespace {

// Unsigned, since a plain char may be signed and 0xFF would then compare as -1. The caller checks
// that i is within s.
uint8_t at(std::string_view s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A text's opening after a UTF-8 byte order mark and blank space.
std::string_view textStart(std::string_view s) {
    if (startsWith(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
    const size_t first = s.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

bool isAdtsHeader(std::string_view s) {
    // 12 sync bits, layer 00, and a sampling rate index that exists.
    return s.size() >= 4 && at(s, 0) == 0xFF && (at(s, 1) & 0xF6) == 0xF0 &&
           ((at(s, 2) >> 2) & 0x0F) < 13;
}

// Only 11 sync bits, so the fields must be valid too: FF FB 90 gives version 3, layer 1, bitrate
// 9, rate 0 and passes. An ADTS header has layer 0 and fails here.
bool isMpegAudioHeader(std::string_view s) {
    if (s.size() < 4 || at(s, 0) != 0xFF || (at(s, 1) & 0xE0) != 0xE0) return false;
    const int version = (at(s, 1) >> 3) & 3;  // 1 is reserved
    const int layer = (at(s, 1) >> 1) & 3;    // 0 is reserved
    const int bitrate = at(s, 2) >> 4;        // 15 is invalid
    const int rate = (at(s, 2) >> 2) & 3;     // 3 is reserved
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// Audio frames, behind any number of ID3v2 tags.
MediaKind sniffAudio(std::string_view head, size_t offset, size_t* needed) {
    for (;;) {
        // A tag's size can carry offset past the end; substr would throw there, so the clamp
        // leaves an empty rest.
        const std::string_view rest = head.substr(std::min(offset, head.size()));
        // A tag header takes ten bytes, a frame header four.
        if (rest.size() < (startsWith(rest, "ID3") ? 10u : 4u)) {
            // The tag, or the frame after it, lies past the bytes given.
            if (needed) *needed = offset + 10;
            return MediaKind::Refused;
        }
        if (!startsWith(rest, "ID3"))
            return isAdtsHeader(rest) || isMpegAudioHeader(rest) ? MediaKind::Es
                                                                 : MediaKind::Refused;
        // Version 2 to 4, and a size of four bytes of seven bits each.
        if (at(rest, 3) < 2 || at(rest, 3) > 4 || at(rest, 4) == 0xFF) return MediaKind::Refused;
        // Seven bits a byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so a first tag without footer
        // moves offset to 267. Four such bytes stay below 2^28 and cannot overflow.
        uint32_t size = 0;
        for (size_t i = 6; i < 10; ++i) {
            if (at(rest, i) & 0x80) return MediaKind::Refused;
            size = (size << 7) | at(rest, i);
        }
        // The tag's size leaves out its header and the footer a version 4 tag may have, ten bytes
        // each. Each pass thus advances by at least ten, and the loop ends.
        const bool footer = at(rest, 3) == 4 && (at(rest, 5) & 0x10);
        offset += 10 + size + (footer ? 10 : 0);
    }
}

}  // namespace

MediaKind sniffMedium(std::string_view head, size_t* needed) {
    if (needed) *needed = 0;
    // UTF-32 before UTF-16: FF FE 00 00 opens both.
    for (std::string_view bom :
         {std::string_view("\x00\x00\xFE\xFF", 4), std::string_view("\xFF\xFE\x00\x00", 4),
          std::string_view("\xFE\xFF"), std::string_view("\xFF\xFE")})
        if (startsWith(head, bom)) return MediaKind::Refused;

    // The box type follows four bytes of box length, which are not looked at.
    if (head.size() >= 8) {
        static constexpr std::array<std::string_view, 6> kBoxes{"ftyp", "moov", "free",
                                                                "mdat", "wide", "skip"};
        for (std::string_view box : kBoxes)
            if (head.substr(4, 4) == box) return MediaKind::Mp4;
    }
    if (startsWith(head, "\x1A\x45\xDF\xA3")) return MediaKind::Mkv;
    // One 0x47 is just the letter G, so a second one 188 bytes on is required.
    if (head.size() > 188 && at(head, 0) == 0x47 && at(head, 188) == 0x47) return MediaKind::Ts;
    if (startsWith(head, "OggS")) return MediaKind::Ogg;
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "AVI ")
        return MediaKind::Avi;
    if (startsWith(head, "ID3") || isAdtsHeader(head) || isMpegAudioHeader(head))
        return sniffAudio(head, 0, needed);

    const std::string_view text = textStart(head);
    if (startsWith(text, "#EXTM3U")) return MediaKind::Hls;
    if (startsWith(text, "<") && text.find("<MPD") != std::string_view::npos)
        return MediaKind::Dash;
    return MediaKind::Refused;
}

const char* demuxModule(MediaKind kind) {
    switch (kind) {
        case MediaKind::Mp4:
            return "mp4";
        case MediaKind::Mkv:
            return "mkv";
        case MediaKind::Ts:
            return "ts";
        case MediaKind::Ogg:
            return "ogg";
        case MediaKind::Avi:
            return "avi";
        case MediaKind::Es:
            return "es";
        case MediaKind::Hls:
        case MediaKind::Dash:
            return "adaptive";
        case MediaKind::Refused:
            break;
    }
    return nullptr;
}

}  // namespace media
