#pragma once
// The parameter tree as the host stores it, and the two tree operations that preset
// files share with it.

#include "ParameterState.h"

namespace emra
{
// Each of these holds the tree lock while it reads or writes the tree.

// The current tree (values flushed in) as an XML element.
std::unique_ptr<juce::XmlElement> copyTreeAsXml(ParameterState& state);

// True when the element's tag is the state type, compared ignoring case.
bool isParameterTree(const juce::XmlElement& xml, ParameterState& state);

// Installs the element as the new tree; parameters it does not name keep their values.
void installTree(ParameterState& state, const juce::XmlElement& xml);

void saveHostState(ParameterState& state, juce::MemoryBlock& destination);

// Ignores silently whatever is not a valid blob of a parameter tree.
void restoreHostState(ParameterState& state, const void* data, int sizeInBytes);
} // namespace emra
