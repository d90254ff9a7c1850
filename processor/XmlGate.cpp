#include "XmlGate.h"

#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace emra
{
namespace
{
    bool containsIgnoringCase(const char* bytes, std::size_t size, const char* word)
    {
        const std::size_t n = std::strlen(word);
        for (std::size_t i = 0; i + n <= size; ++i)
        {
            std::size_t k = 0;
            while (k < n && std::tolower((unsigned char) bytes[i + k]) == std::tolower((unsigned char) word[k]))
                ++k;
            if (k == n)
                return true;
        }
        return false;
    }

    // Every '&' starts a complete reference: one of the five named ones or a character
    // number of at most six digits, closed by ';'. JUCE's reader runs past the end of the
    // text on an unterminated one.
    bool referencesAreComplete(const char* bytes, std::size_t size)
    {
        static const char* const named[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
        for (std::size_t i = 0; i < size; ++i)
        {
            if (bytes[i] != '&')
                continue;
            const char* rest = bytes + i + 1;
            const std::size_t left = size - i - 1;
            bool complete = false;
            for (const char* name : named)
                complete = complete || (left >= std::strlen(name) && std::memcmp(rest, name, std::strlen(name)) == 0);
            if (! complete && left >= 1 && rest[0] == '#')
            {
                const bool hex = left >= 2 && (rest[1] == 'x' || rest[1] == 'X');
                std::size_t k = hex ? 2 : 1, digits = 0;
                while (k < left && digits <= 6
                       && (hex ? std::isxdigit((unsigned char) rest[k]) : std::isdigit((unsigned char) rest[k])))
                    ++k, ++digits;
                complete = digits >= 1 && digits <= 6 && k < left && rest[k] == ';';
            }
            if (! complete)
                return false;
        }
        return true;
    }

    void skipByteOrderMark(const char*& bytes, std::size_t& size)
    {
        if (size >= 3 && std::memcmp(bytes, "\xef\xbb\xbf", 3) == 0)
        {
            bytes += 3;
            size -= 3;
        }
    }
} // namespace

bool isAcceptableOutsideXml(const char* bytes, std::size_t size)
{
    if (bytes == nullptr || size == 0 || size > maxOutsideXmlBytes)
        return false;
    skipByteOrderMark(bytes, size);
    if (std::memchr(bytes, 0, size) != nullptr || ! isWellFormedUtf8(bytes, size))
        return false;
    if (std::count(bytes, bytes + size, '<') > maxOutsideXmlTags)
        return false;
    if (containsIgnoringCase(bytes, size, "<!DOCTYPE") || containsIgnoringCase(bytes, size, "<!ENTITY"))
        return false;
    if (! referencesAreComplete(bytes, size))
        return false;

    std::size_t first = 0;
    while (first < size && std::isspace((unsigned char) bytes[first]))
        ++first;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (bytes[i] == '<' && bytes[i + 1] == '?' && i != first)
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> parseOutsideXml(const char* bytes, std::size_t size)
{
    if (! isAcceptableOutsideXml(bytes, size))
        return nullptr;
    skipByteOrderMark(bytes, size);
    return juce::XmlDocument(juce::String::fromUTF8(bytes, (int) size)).getDocumentElement();
}
} // namespace emra
