#pragma once
// Strict UTF-8 check for text from outside (host state, preset files) before it reaches
// JUCE's XML parser, whose UTF-8 reader runs past the end of the buffer on malformed
// sequences (a lead byte without its continuation bytes).

#include <cstddef>
#include <cstdint>

namespace emra
{
// Well-formed UTF-8 as Unicode defines it: no stray continuation bytes, no truncated or
// overlong sequences, no surrogates, nothing above U+10FFFF.
inline bool isWellFormedUtf8(const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    std::size_t i = 0;
    while (i < size)
    {
        const uint8_t c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int length;
        uint8_t low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        // clang-format off
        if (c >= 0xc2 && c <= 0xdf) length = 2;
        else if (c == 0xe0) { length = 3; low = 0xa0; }
        else if (c == 0xed) { length = 3; high = 0x9f; }
        else if (c >= 0xe1 && c <= 0xef) length = 3;
        else if (c == 0xf0) { length = 4; low = 0x90; }
        else if (c == 0xf4) { length = 4; high = 0x8f; }
        else if (c >= 0xf1 && c <= 0xf3) length = 4;
        else return false;
        // clang-format on
        if (size - i < (std::size_t) length)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if ((s[i + (std::size_t) k] & 0xc0) != 0x80)
                return false;
        i += (std::size_t) length;
    }
    return true;
}
} // namespace emra
