/*
 * Finds the size and pixel aspect of the first H.264 stream at the start of an MPEG-TS body. One
 * walk over the packets goes from the program association table to the map table to the video PID,
 * joining that PID's payloads into one elementary stream. Its first sequence parameter set is then
 * unescaped and read bit by bit. Video packets that come before their tables are passed over, and
 * input that does not fit gives nullopt.
 */
#include "plugins/media_player/picture_sniff.h"

#include <cstdint>
#include <string>

namespace media {

namespace {

// Bits of an unescaped NAL unit; reading past its end fails the whole read.
class Bits {
  public:
    explicit Bits(const std::string& bytes) : bytes_(bytes) {}
    bool failed() const { return failed_; }

    // Takes the highest bit of each byte first. Past the end it returns 0 and sets failed_, which
    // nothing clears, so a caller may read a run of fields and check failed() once before using
    // them.
    uint32_t bit() {
        if (at_ >= bytes_.size() * 8) {
            failed_ = true;
            return 0;
        }
        const uint32_t b = (uint8_t(bytes_[at_ / 8]) >> (7 - at_ % 8)) & 1u;
        ++at_;
        return b;
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        while (n-- > 0) v = (v << 1) | bit();
        return v;
    }
    // Exp-Golomb, unsigned: a value past 2^31 is none a parameter set of a real stream holds.
    uint32_t ue() {
        // Counts the zeros before the first 1, then reads that many bits: 00101 has two zeros and
        // the tail 01, giving 3 + 1 = 4. Testing failed_ ends the loop where the data ends, as
        // bit() returns 0 from there on.
        int zeros = 0;
        while (!failed_ && bit() == 0)
            if (++zeros > 31) failed_ = true;
        if (failed_) return 0;
        return (1u << zeros) - 1 + bits(zeros);
    }
    int32_t se() {
        const uint32_t v = ue();
        return (v & 1) ? int32_t((v + 1) / 2) : -int32_t(v / 2);
    }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

void skipScalingList(Bits& bits, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !bits.failed(); ++j) {
        // The values are dropped, but they decide how many codes follow: once next is 0, the rest
        // of the list takes no bits. A first delta of -8 gives (8 - 8 + 256) % 256 = 0 and ends
        // the list.
        if (next != 0) next = (last + bits.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// The pixel aspects a sequence parameter set names by number.
constexpr int kAspects[17][2] = {{0, 0},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                 {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                 {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

constexpr size_t kPacket = 188;

}  // namespace

std::optional<PictureShape> pictureOfSps(std::string_view nal) {
    if (nal.empty() || (uint8_t(nal[0]) & 0x1f) != 7) return std::nullopt;
    std::string rbsp;
    int zeros = 0;
    for (size_t i = 1; i < nal.size(); ++i) {
        const char c = nal[i];
        // A 3 after two zero bytes was put in by the encoder to keep the payload from looking like
        // a start code: 00 00 03 01 stands for 00 00 01. Left in, it would shift every later
        // field.
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        rbsp += c;
    }
    Bits b(rbsp);
    const uint32_t profile = b.bits(8);
    b.bits(16);  // constraints, level
    b.ue();      // its id
    // Profiles not listed below carry no chroma format and mean 4:2:0, which is 1.
    uint32_t chroma = 1;
    bool separatePlanes = false;
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            chroma = b.ue();
            if (chroma > 3) return std::nullopt;
            if (chroma == 3) separatePlanes = b.bit();
            b.ue();   // luma bit depth
            b.ue();   // chroma bit depth
            b.bit();  // lossless bypass
            if (b.bit())
                for (int i = 0; i < (chroma == 3 ? 12 : 8) && !b.failed(); ++i)
                    if (b.bit()) skipScalingList(b, i < 6 ? 16 : 64);
            break;
        default:
            break;
    }
    b.ue();  // frame number bits
    // Nothing of the picture order is kept, but its fields differ by type and must be stepped over
    // exactly to reach the size.
    const uint32_t orderType = b.ue();
    if (orderType == 0) {
        b.ue();
    } else if (orderType == 1) {
        b.bit();
        b.se();
        b.se();
        const uint32_t cycle = b.ue();
        if (cycle > 255) return std::nullopt;
        for (uint32_t i = 0; i < cycle && !b.failed(); ++i) b.se();
    } else if (orderType != 2) {
        return std::nullopt;
    }
    b.ue();   // reference frames
    b.bit();  // gaps allowed
    const uint32_t widthMbs = b.ue() + 1;
    const uint32_t heightUnits = b.ue() + 1;
    const uint32_t framesOnly = b.bit();
    if (!framesOnly) b.bit();
    b.bit();  // direct 8x8 inference
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (b.bit()) {
        cropLeft = b.ue();
        cropRight = b.ue();
        cropTop = b.ue();
        cropBottom = b.ue();
    }
    PictureShape shape;
    // The second bit exists only when the first is set. Aspect numbers 0 and 17 to 254 leave the
    // default of 1:1.
    if (b.bit() && b.bit()) {  // usability information, with an aspect
        const uint32_t idc = b.bits(8);
        if (idc == 255) {
            shape.sarNum = int(b.bits(16));
            shape.sarDen = int(b.bits(16));
        } else if (idc >= 1 && idc <= 16) {
            shape.sarNum = kAspects[idc][0];
            shape.sarDen = kAspects[idc][1];
        }
        if (shape.sarNum <= 0 || shape.sarDen <= 0) shape.sarNum = shape.sarDen = 1;
    }
    // This one check covers all the reads above, the aspect included; nothing is returned from a
    // set that ran out.
    if (b.failed() || widthMbs > 1024 || heightUnits > 1024) return std::nullopt;
    const bool monochrome = chroma == 0 || separatePlanes;
    // Cropping counts in steps of the chroma grid, doubled vertically when the stream may hold
    // fields. For 4:2:0 frames, 68 height units give 1088 lines, and a bottom crop of 4 takes off
    // 2 * 4, leaving 1080.
    const uint32_t unitX = monochrome ? 1 : (chroma == 3 ? 1 : 2);
    const uint32_t unitY = (monochrome ? 1 : (chroma == 1 ? 2 : 1)) * (2 - framesOnly);
    const int64_t width = int64_t(widthMbs) * 16 - int64_t(unitX) * (cropLeft + cropRight);
    const int64_t height =
        int64_t(heightUnits) * 16 * (2 - framesOnly) - int64_t(unitY) * (cropTop + cropBottom);
    if (width < 2 || height < 2) return std::nullopt;
    shape.width = int(width);
    shape.height = int(height);
    return shape;
}

std::optional<PictureShape> pictureOfTs(std::string_view bytes) {
    int pmtPid = -1, videoPid = -1;
    bool inPes = false;
    std::string es;  // the video stream's bytes, PES headers left out
    for (size_t at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        const std::string_view p = bytes.substr(at, kPacket);
        // There is no search for the next sync byte: the body must start on a packet boundary and
        // keep to it.
        if (uint8_t(p[0]) != 0x47) return std::nullopt;
        const int pid = ((uint8_t(p[1]) & 0x1f) << 8) | uint8_t(p[2]);
        const bool start = uint8_t(p[1]) & 0x40;
        const int control = (uint8_t(p[3]) >> 4) & 3;
        // Bit 0 marks a payload, bit 1 an adaptation field before it. A field length of 7 puts the
        // payload at 4 + 1 + 7 = 12.
        if (!(control & 1)) continue;
        size_t payload = 4;
        if (control & 2) payload += 1 + uint8_t(p[4]);
        if (payload >= kPacket) continue;
        std::string_view data = p.substr(payload);
        if (pid == 0 || pid == pmtPid) {
            // A table within one packet: a program association or map section.
            if (!start || data.empty()) continue;
            const size_t pointer = uint8_t(data[0]);
            if (pointer + 1 >= data.size()) continue;
            data.remove_prefix(pointer + 1);
            if (data.size() < 12) continue;
            const size_t length = ((uint8_t(data[1]) & 0x0f) << 8) | uint8_t(data[2]);
            if (length < 9) continue;
            // A section longer than its packet is read only as far as the packet goes. The two
            // checks above keep end at 8 or more; a length of 13 gives 12, room for one program
            // entry after the 8-byte header.
            const size_t end = std::min(data.size(), 3 + length) - 4;  // less the CRC
            if (pid == 0 && uint8_t(data[0]) == 0) {
                for (size_t i = 8; i + 4 <= end; i += 4) {
                    const int program = (uint8_t(data[i]) << 8) | uint8_t(data[i + 1]);
                    if (program == 0) continue;
                    pmtPid = ((uint8_t(data[i + 2]) & 0x1f) << 8) | uint8_t(data[i + 3]);
                    break;
                }
            } else if (pid == pmtPid && uint8_t(data[0]) == 2 && videoPid < 0) {
                // Stream entries start after the program's descriptors, and each is 5 bytes plus
                // descriptors of its own, which the loop step skips.
                size_t i = 12 + (((uint8_t(data[10]) & 0x0f) << 8) | uint8_t(data[11]));
                for (; i + 5 <= end;
                     i += 5 + (((uint8_t(data[i + 3]) & 0x0f) << 8) | uint8_t(data[i + 4]))) {
                    if (uint8_t(data[i]) != 0x1b) continue;  // H.264
                    videoPid = ((uint8_t(data[i + 1]) & 0x1f) << 8) | uint8_t(data[i + 2]);
                    break;
                }
            }
            continue;
        }
        if (pid != videoPid || videoPid < 0) continue;
        if (start) {
            if (data.size() < 9 || data.substr(0, 3) != std::string_view("\0\0\1", 3))
                return std::nullopt;
            const size_t header = 9 + uint8_t(data[8]);
            if (header > data.size()) return std::nullopt;
            data.remove_prefix(header);
            inPes = true;
        }
        // Payload of a PES packet that began before the body is left out until the first start.
        if (inPes) es.append(data);
    }
    // The first sequence parameter set, between its start code and the next.
    for (size_t i = es.find(std::string_view("\0\0\1", 3)); i != std::string::npos;
         i = es.find(std::string_view("\0\0\1", 3), i + 3)) {
        if (i + 3 >= es.size() || (uint8_t(es[i + 3]) & 0x1f) != 7) continue;
        const size_t next = es.find(std::string_view("\0\0\1", 3), i + 3);
        // One that runs to the end of what was read may be cut short.
        if (next == std::string::npos) return std::nullopt;
        // The first set decides: if it cannot be read, no later one is tried. The slice begins at
        // the NAL header byte, which pictureOfSps expects.
        return pictureOfSps(std::string_view(es).substr(i + 3, next - i - 3));
    }
    return std::nullopt;
}

}  // namespace media
