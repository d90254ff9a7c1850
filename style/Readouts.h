#pragma once
// The texts the panel paints from live values: the two read-out lines under the scopes
// and the two lines of the signal-path diagram.

#include <juce_core/juce_core.h>

namespace emra
{
// "CORR  0.95     SIDE  12.5 %"
juce::String correlationSideText(float correlation, float sideAmount);
// "INTERNAL MOD     /     3.50 ms" or "EXTERNAL CV     /     ..."
juce::String sourceDelayText(bool cvConnected, float delayMs);

// Path steps: 0 both paths, 1 output only, 2 return only. A stage left out of a path shows
// as "DIRECT" in that path's line.
juce::String outputPathText(float tubePath, float filterPath);
juce::String returnPathText(float tubePath, float filterPath);
} // namespace emra
