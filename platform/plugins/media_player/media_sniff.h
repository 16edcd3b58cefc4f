#pragma once
// What a body's first bytes say it is, and the one libVLC demux module that may read it.
//
// A playlist or manifest libVLC reads makes it open whatever addresses it names, of any scheme.
// So a progressive medium is played only by the single demux module its container's signature
// names, forced. Never a list (libVLC forces every module of a list, and a forced ts or ogg takes
// any bytes), never `any`, `avformat` (whose HLS and concat readers open addresses themselves),
// `adaptive` or `directory`. The playlist readers are stream filters, which no demux choice
// governs: they only ever see bytes that begin with a container's signature, since everything
// else (texts, byte order marks, compressed bodies) is refused here. HLS and DASH manifests are
// recognised to go through the loopback endpoint.

#include <cstddef>
#include <string_view>

namespace media {

enum class MediaKind { Refused, Mp4, Mkv, Ts, Ogg, Avi, Es, Hls, Dash };

// Enough of a body's start to judge it: two transport stream packets' sync bytes, and the
// opening of a manifest behind an XML declaration and a comment or two.
inline constexpr size_t kSniffBytes = 1024;

// Judged from the body's first bytes (fewer than kSniffBytes only when the body is shorter).
// An ID3 tag is looked through: what follows it must be audio frames, so the tag is no cover
// for a text behind it (libVLC skips such tags before its stream filters look). needed, when
// not null, is set to how many bytes would settle a tag that reaches past the ones given
// (0 when they sufficed); the kind is then Refused.
MediaKind sniffMedium(std::string_view head, size_t* needed = nullptr);

// The one demux module for a medium: a container's own, "adaptive" for HLS and DASH (whose
// manifests the loopback endpoint rewrote); nullptr for Refused.
const char* demuxModule(MediaKind kind);

}  // namespace media
