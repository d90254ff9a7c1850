#pragma once
// The one way XML from outside (host state, preset files) reaches JUCE's parser.
//
// JUCE's XmlDocument is made for trusted text. Given text from anywhere it can read past
// its buffer (malformed UTF-8, an unterminated "&#x"), recurse until the stack overflows (deep nesting, entities
// that expand into themselves), follow a DTD to other files, and loop for ever (a
// processing instruction followed by text inside an element). Text that could do any of
// that is refused before parsing; a real parameter tree never needs it.

#include <juce_core/juce_core.h>

#include <memory>

namespace emra
{
// A real tree is about 1.3 KB with 39 elements; these leave ample room.
constexpr std::size_t maxOutsideXmlBytes = 1 << 20;
constexpr int maxOutsideXmlTags = 256; // '<' characters: bounds the nesting whatever the shape

// Refused: larger than the cap, a NUL byte, malformed UTF-8, too many tags, a DTD or
// entity declaration, an '&' that starts no complete reference (one inside a comment or
// CDATA section is plain text), or a processing instruction other than one XML
// declaration at the very start (after an optional byte-order mark and white space).
bool isAcceptableOutsideXml(const char* bytes, std::size_t size);

// The document element, or nullptr when the text is refused, does not parse, or an
// element in it names one attribute twice.
std::unique_ptr<juce::XmlElement> parseOutsideXml(const char* bytes, std::size_t size);
} // namespace emra
