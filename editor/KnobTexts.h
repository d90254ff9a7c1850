#pragma once
// The texts a knob shows for its value, where the parameter's own texts are not used.

#include <juce_core/juce_core.h>

namespace emra
{
// The LFO rate runs 0.1 Hz .. 30 Hz exponentially over the parameter's 0..1.
juce::String modFreqText(double value);
// Reads a typed rate in hertz back to 0..1; 0 for anything at or below 0.1 Hz or not a number.
double modFreqFromText(const juce::String& text);

// The item texts of a list knob: its parameter's value names from the parameter table, else
// "Off|On" for a 0..1 knob of step 1, else none (the knob shows its parameter's own texts).
juce::StringArray choiceItems(const juce::String& id, float min, float max, float step);
// The item nearest a value, held to the first and last item.
juce::String choiceText(const juce::StringArray& items, double value);
} // namespace emra
