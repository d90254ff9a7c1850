#pragma once
// The SCOPE section's two strips (output waveform, modulation signal) and its read-outs.

#include "engine/EditorFeed.h"

#include <juce_graphics/juce_graphics.h>

namespace emra
{
inline constexpr float outputStripOffset = 614.0f;
inline constexpr float modulationStripOffset = 658.0f;

// One strip as a min/max envelope with a centre line, oldest column at the left, drawn
// with its plate at (898, offset + 6, 375, 40).
void drawScopeStrip(juce::Graphics& g, const soldra::ScopeRing& ring, float verticalOffset,
                    const juce::String& label, juce::Colour colour);

// Both strips and both read-out lines, from the feed.
void drawScopeStrips(juce::Graphics& g, const soldra::EditorFeed& feed);
void drawReadouts(juce::Graphics& g, const soldra::EditorFeed& feed);
} // namespace emra
