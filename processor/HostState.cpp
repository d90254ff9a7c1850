#include "HostState.h"

#include <cmath>

namespace emra
{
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
    auto incoming = juce::ValueTree::fromXml(xml);
    // Keep the tree's own type whatever letter case the file used, so the next save
    // writes "PARAMETERS" again.
    juce::ValueTree tree(state.state.getType());
    tree.copyPropertiesFrom(incoming, nullptr);
    for (const auto& child : incoming)
    {
        // A value that is no finite number would reach the engine as NaN: such a
        // child is dropped, so that parameter keeps its current value.
        const auto text = child.getProperty("value").toString().trim();
        if (child.hasProperty("value") && ! std::isfinite(text.getDoubleValue()))
            continue;
        if (text.containsIgnoreCase("nan") || text.containsIgnoreCase("inf"))
            continue;
        tree.appendChild(child.createCopy(), nullptr);
    }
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
