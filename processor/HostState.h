#pragma once
// The parameter tree as the host stores it, and the two tree operations that preset
// files share with it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
// The current tree (values flushed in, under the tree lock) as an XML element.
std::unique_ptr<juce::XmlElement> copyTreeAsXml(juce::AudioProcessorValueTreeState& state);

// True when the element's tag is the state type, compared ignoring case.
bool isParameterTree(const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state);

// Installs the element as the new tree; parameters it does not name keep their values.
void installTree(juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml);

void saveHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination);

// Ignores silently whatever is not a valid blob of a parameter tree.
void restoreHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes);
} // namespace emra
