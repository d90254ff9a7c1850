#include "HostState.h"

#include <cmath>

namespace emra
{
namespace
{
    // A PARAM child whose value is missing or no finite number is dropped, so that
    // parameter keeps its current value rather than turning NaN or snapping to default.
    bool hasUsableValue(const juce::ValueTree& child)
    {
        if (! child.hasType("PARAM") || ! child.hasProperty("value"))
            return false;
        const auto text = child.getProperty("value").toString().trim();
        if (text.isEmpty() || text.containsIgnoreCase("nan") || text.containsIgnoreCase("inf"))
            return false;
        return std::isfinite(text.getDoubleValue());
    }
} // namespace

std::unique_ptr<juce::XmlElement> copyTreeAsXml(juce::AudioProcessorValueTreeState& state)
{
    return state.copyState().createXml();
}

bool isParameterTree(const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    return xml.getTagName().equalsIgnoreCase(state.state.getType().toString());
}

void installTree(juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml)
{
    const auto incoming = juce::ValueTree::fromXml(xml);
    // The tree keeps its own type whatever letter case the file used, so the next save
    // writes "PARAMETERS" again.
    juce::ValueTree tree(state.state.getType());
    tree.copyPropertiesFrom(incoming, nullptr);
    for (const auto& child : incoming)
        if (hasUsableValue(child))
            tree.appendChild(child.createCopy(), nullptr);

    // The framework would reset every parameter the tree does not name to its default;
    // those keep their current values instead.
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (! tree.getChildWithProperty("id", ranged->getParameterID()).isValid())
                tree.appendChild(juce::ValueTree("PARAM", { { "id", ranged->getParameterID() },
                                                            { "value", ranged->convertFrom0to1(ranged->getValue()) } }),
                                 nullptr);

    state.replaceState(tree);
}

void saveHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination)
{
    if (auto xml = copyTreeAsXml(state))
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

void restoreHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;
    // getXmlFromBinary checks the size, the magic and the length, and reads only the
    // bytes present when the length field claims more.
    auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || ! isParameterTree(*xml, state))
        return;
    installTree(state, *xml);
}
} // namespace emra
