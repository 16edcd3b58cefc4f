/*
 * Copies the arguments into strings and blanks those that a strict UTF-8 decoder rejects.
 */
#include "command_line.h"

bool IsValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;  // a continuation byte without a lead, or 0xF8..0xFF
        }
        // The sequence would run past the end of the text; checked before its bytes are read.
        if (i + length > n) return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0,
        // below the 0x80 for two bytes, and is refused.
        static constexpr unsigned int kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[length]) return false;        // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // a surrogate half
        if (cp > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::vector<std::string> CommandLineArgumentsUtf8(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A std::string must not be built from a null pointer; the empty entry keeps later
        // arguments at their positions.
        std::string argument = argv[i] ? argv[i] : "";
        arguments.push_back(IsValidUtf8(argument) ? std::move(argument) : std::string());
    }
    return arguments;
}
