#include "StateText.h"

#include <climits>
#include <cstring>

namespace emra::lv2
{
juce::String encodeStateText(const juce::MemoryBlock& blob) { return blob.toBase64Encoding(); }

bool decodeStateText(const char* text, size_t size, juce::MemoryBlock& blob)
{
    if (text == nullptr)
        return false;
    const size_t length = strnlen(text, size);
    if (length > (size_t) INT_MAX)
        return false;
    const char* const dot = static_cast<const char*>(std::memchr(text, '.', length));
    if (dot == nullptr || dot == text || dot - text > 10)
        return false;

    unsigned long long count = 0;
    for (const char* c = text; c < dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        count = count * 10 + (unsigned long long) (*c - '0');
    }
    // Six bits per character: a count beyond what the characters carry is a cut-off text.
    const auto characters = (unsigned long long) (text + length - (dot + 1));
    if (count > (unsigned long long) INT_MAX || count > characters * 6 / 8)
        return false;

    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding(juce::String::fromUTF8(text, (int) length)))
        return false;
    blob.swapWith(decoded);
    return true;
}
} // namespace emra::lv2
