#pragma once
// The picture a video stream declares, read from its first bytes.
//
// libVLC asks for a frame format before it can tell the picture's size from an H.264 stream in
// MPEG-TS (an HLS segment): its demux leaves the size to the decoder, and the decoder's buffer
// is padded past the picture. The sequence parameter set at the start of the stream holds the
// size, its cropping and its pixel aspect, so the endpoint reads it from what it serves.

#include <optional>
#include <string_view>

namespace media {

struct PictureShape {
    int width = 0;  // the picture's own pixels, cropping applied
    int height = 0;
    int sarNum = 1;  // the pixels' aspect
    int sarDen = 1;
    bool operator==(const PictureShape&) const = default;
};

// The picture of the first H.264 stream of an MPEG-TS body's first bytes; nullopt when they hold
// no whole sequence parameter set of it (another codec, a cut one, no transport stream).
std::optional<PictureShape> pictureOfTs(std::string_view bytes);

// The picture an H.264 sequence parameter set declares (the NAL unit, its header byte first,
// emulation prevention bytes still in); nullopt when it cannot be read whole.
std::optional<PictureShape> pictureOfSps(std::string_view nal);

}  // namespace media
