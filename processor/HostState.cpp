#include "HostState.h"

#include "FactoryPresets.h"
#include "XmlGate.h"

#include <cmath>
#include <cstring>

namespace emra
{
namespace
{
// A decimal number as the framework writes one: sign, digits, a point, digits and an
// exponent of at most three digits. Anything else (words, "nan", "inf", endless
// exponents, which overflow the framework's number reader) is not a value.
bool isPlainNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (text.length() > 64)
        return false;
    if (*p == '-' || *p == '+')
        ++p;
    int digits = 0;
    while (p.isDigit())
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        int exponentDigits = 0;
        while (p.isDigit())
        {
            ++p;
            ++exponentDigits;
        }
        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }
    return p.isEmpty();
}

// The preset ID a tree remembers: a whole number of at most nine digits.
bool isPlainInteger(const juce::String& text)
{
    const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    return digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly("0123456789");
}

// A PARAM child whose value is missing or no finite number is dropped, so that
// parameter keeps its current value rather than turning NaN or snapping to default.
bool hasUsableValue(const juce::ValueTree& child)
{
    if (! child.hasType("PARAM") || ! child.hasProperty("value"))
        return false;
    const auto text = child.getProperty("value").toString().trim();
    return isPlainNumber(text) && std::isfinite(text.getDoubleValue());
}

// The framework leaves a parameter alone when its restored value already equals the value it
// holds, yet a switch or a stepped control given an off-grid position by the host (a switch
// at 0.84 is on) still reports that position, so after a restore the host would read 0.84
// where 1 was restored. Every parameter is made to report exactly the value it holds.
void reportExactValues(ParameterState& state)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const auto held = state.getRawParameterValue(ranged->getParameterID())->load();
            const auto exact = ranged->convertTo0to1(held);
            if (ranged->getValue() != exact)
                ranged->setValueNotifyingHost(exact);
        }
}

// The framework counts a value within a few ulps of the one it holds as unchanged, both when
// it writes the tree and when it restores one, so what plays may differ from what the tree
// says by an ulp. Where they are that close, a save writes what plays and a restore plays
// what it reads (if the parameter can hold it), so a restored instance renders exactly as the
// saved one; a value the tree has not caught up with yet is left to the framework.
void writePlayingValues(ParameterState& state, juce::XmlElement& xml)
{
    for (auto* param : xml.getChildWithTagNameIterator("PARAM"))
        if (auto* value = state.getRawParameterValue(param->getStringAttribute("id")))
        {
            const auto playing = value->load();
            if (playing != (float) param->getDoubleAttribute("value")
                && juce::approximatelyEqual(playing, (float) param->getDoubleAttribute("value")))
                param->setAttribute("value", (double) playing);
        }
}

void playRestoredValues(ParameterState& state)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const auto child = state.state.getChildWithProperty("id", ranged->getParameterID());
            auto* playing = state.getRawParameterValue(ranged->getParameterID());
            if (! child.isValid() || playing == nullptr)
                continue;
            const auto restored = (float) child.getProperty("value");
            const auto held = ranged->convertFrom0to1(ranged->convertTo0to1(restored));
            if (std::isfinite(restored) && juce::approximatelyEqual(held, restored)
                && juce::approximatelyEqual(playing->load(), restored))
                playing->store(restored);
        }
}
} // namespace

std::unique_ptr<juce::XmlElement> copyTreeAsXml(ParameterState& state)
{
    const auto copy = [&state] {
        const juce::ScopedLock lock(state.treeLock);
        return state.copyState();
    }();
    auto xml = copy.createXml();
    if (xml != nullptr)
        writePlayingValues(state, *xml);
    return xml;
}

bool isParameterTree(const juce::XmlElement& xml, ParameterState& state)
{
    const juce::ScopedLock lock(state.treeLock);
    return xml.getTagName().equalsIgnoreCase(state.state.getType().toString());
}

void installTree(ParameterState& state, const juce::XmlElement& xml)
{
    const juce::ScopedLock lock(state.treeLock);
    const auto incoming = juce::ValueTree::fromXml(xml);
    // The tree keeps its own type whatever letter case the file used, so the next save
    // writes "PARAMETERS" again.
    juce::ValueTree tree(state.state.getType());
    tree.copyPropertiesFrom(incoming, nullptr);
    if (tree.hasProperty(factory::programProperty)
        && ! isPlainInteger(tree[factory::programProperty].toString().trim()))
        tree.removeProperty(factory::programProperty, nullptr);
    // One PARAM per parameter of this plug-in: unknown IDs have no effect and are not
    // kept, and of two children for one ID the first counts.
    for (const auto& child : incoming)
    {
        const auto id = child.getProperty("id").toString();
        if (hasUsableValue(child) && state.getParameter(id) != nullptr
            && ! tree.getChildWithProperty("id", id).isValid())
            tree.appendChild(child.createCopy(), nullptr);
    }

    // The framework would reset every parameter the tree does not name to its default;
    // those keep their current values instead.
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (! tree.getChildWithProperty("id", ranged->getParameterID()).isValid())
                tree.appendChild(juce::ValueTree("PARAM", { { "id", ranged->getParameterID() },
                                                            { "value", ranged->convertFrom0to1(ranged->getValue()) } }),
                                 nullptr);

    state.replaceState(tree);
    playRestoredValues(state);
    reportExactValues(state);
}

void saveHostState(ParameterState& state, juce::MemoryBlock& destination)
{
    if (auto xml = copyTreeAsXml(state))
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

void restoreHostState(ParameterState& state, const void* data, int sizeInBytes)
{
    // The framework's blob: "VC2!", the text length, the text. A length beyond the data
    // takes only the bytes present.
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return;
    const auto length = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (length <= 0)
        return;
    const auto* text = static_cast<const char*>(data) + 8;
    // The text ends at its zero byte, as the framework reads it.
    const auto textSize = strnlen(text, (size_t) std::min(length, sizeInBytes - 8));
    auto xml = parseOutsideXml(text, textSize);
    if (xml == nullptr || ! isParameterTree(*xml, state))
        return;
    installTree(state, *xml);
}
} // namespace emra
