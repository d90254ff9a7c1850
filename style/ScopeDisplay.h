#pragma once
// The SCOPE section's two strips (output waveform, modulation signal) and its read-outs.

#include "engine/EditorFeed.h"
#include "style/LiveFace.h"

#include <juce_graphics/juce_graphics.h>

namespace emra
{
inline constexpr float outputStripOffset = 614.0f;
inline constexpr float modulationStripOffset = 658.0f;

// Where a strip's label and its traces lie on the panel, the strip at its vertical offset.
juce::Rectangle<int> scopeLabelArea(float verticalOffset);
juce::Rectangle<int> scopeTraceArea(float verticalOffset);

// The 256 columns of a ring, oldest first.
ScopeColumns readColumns(const soldra::ScopeRing& ring);

// A strip's plate at (898, offset + 6, 375, 40), its outline and its grid.
void drawScopePlate(juce::Graphics& g, float verticalOffset);
// The strip's label at its left end.
void drawScopeLabel(juce::Graphics& g, float verticalOffset, const juce::String& label, juce::Colour colour);
// The columns as a min/max envelope with a centre line, oldest column at the left.
void drawScopeTraces(juce::Graphics& g, const ScopeColumns& columns, float verticalOffset, juce::Colour colour);

// One read-out line in its area.
void drawReadout(juce::Graphics& g, const juce::String& line, juce::Rectangle<int> area);
} // namespace emra
