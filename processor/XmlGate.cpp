#include "XmlGate.h"

#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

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

// After an '&': one of the five named references or a character number of at most six
// digits, closed by ';'. JUCE's reader runs past the end of the text on an
// unterminated one.
bool isCompleteReference(const char* rest, std::size_t left)
{
    static const char* const named[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
    for (const char* name : named)
        if (left >= std::strlen(name) && std::memcmp(rest, name, std::strlen(name)) == 0)
            return true;
    if (left < 1 || rest[0] != '#')
        return false;
    const bool hex = left >= 2 && (rest[1] == 'x' || rest[1] == 'X');
    std::size_t k = hex ? 2 : 1, digits = 0;
    while (k < left && digits <= 6
           && (hex ? std::isxdigit((unsigned char) rest[k]) : std::isdigit((unsigned char) rest[k])))
        ++k, ++digits;
    return digits >= 1 && digits <= 6 && k < left && rest[k] == ';';
}

// One past the end of the comment or CDATA section that starts at `at`; 0 when none
// starts there or it is never closed.
std::size_t sectionEnd(const char* bytes, std::size_t size, std::size_t at)
{
    static const std::pair<const char*, const char*> sections[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" } };
    for (const auto& [open, close] : sections)
    {
        const std::size_t openLength = std::strlen(open), closeLength = std::strlen(close);
        if (size - at < openLength || std::memcmp(bytes + at, open, openLength) != 0)
            continue;
        const char* end = std::search(bytes + at + openLength, bytes + size, close, close + closeLength);
        return end == bytes + size ? 0 : (std::size_t)(end - bytes) + closeLength;
    }
    return 0;
}

// Every '&' the reader decodes, in attribute values and text, starts a complete
// reference. Comments and CDATA sections are not decoded, so a person may write a bare
// '&' there; they count only between tags, where the reader meets them. Inside a tag
// the quotes are followed as the reader follows them (a closing tag ends at its first
// '>'), and once a '<' turns up inside a tag, where the two readings could part, every
// '&' from there on must be a reference.
bool referencesAreComplete(const char* bytes, std::size_t size)
{
    bool inTag = false, closingTag = false, sectionsCount = true;
    char quote = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        const char c = bytes[i];
        if (c == '&')
        {
            if (! isCompleteReference(bytes + i + 1, size - i - 1))
                return false;
        }
        else if (inTag)
        {
            sectionsCount = sectionsCount && c != '<';
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '>')
                inTag = false;
            else if (! closingTag && (c == '"' || c == '\''))
                quote = c;
        }
        else if (c == '<')
        {
            if (const auto end = sectionsCount ? sectionEnd(bytes, size, i) : 0; end != 0)
                i = end - 1;
            else
                inTag = true, closingTag = i + 1 < size && bytes[i + 1] == '/';
        }
    }
    return true;
}

// JUCE's parser keeps every copy of a repeated attribute: reading the element takes the
// first value, the value tree built from it the last, so the sound and the next save would
// part. An element that names an attribute twice is refused.
bool hasRepeatedAttribute(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    std::vector<juce::String> names;
    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        names.clear();
        for (int i = 0; i < element->getNumAttributes(); ++i)
            names.push_back(element->getAttributeName(i));
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            return true;
        for (const auto* child : element->getChildIterator())
            pending.push_back(child);
    }
    return false;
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
    auto element = juce::XmlDocument(juce::String::fromUTF8(bytes, (int) size)).getDocumentElement();
    if (element != nullptr && hasRepeatedAttribute(*element))
        return nullptr;
    return element;
}
} // namespace emra
