#pragma once
// The live parts of the panel's face (valve glow, lamp, jack lights, stage label, level bar,
// signal-path words, read-outs, scope traces) as they are drawn: colours, widths, words and
// columns. The painting draws a look; the panel's tick compares the look it reads now with
// the one on screen and repaints only the parts that differ.

#include "engine/EditorFeed.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace emra
{
enum class LivePart
{
    valve,
    lamp,
    jack0,
    jack1,
    jack2,
    jack3,
    stageLabel,
    levelBar,
    signalPath,
    correlationSide,
    sourceDelay,
    outputTrace,
    modLabel,
    modTrace
};
inline constexpr int numLiveParts = 14;

using ScopeColumns = std::array<soldra::ScopeRing::Column, soldra::ScopeRing::size>;

struct LiveLook
{
    juce::uint32 glowCentre = 0, filament = 0; // ARGB
    juce::uint32 lamp = 0;
    bool cvConnected = false;
    std::array<juce::uint32, 4> jacks {};
    bool longStages = false;
    int levelBar = 0;
    juce::String outputPath, returnPath, correlationSide, sourceDelay;
    ScopeColumns outputColumns {}, modColumns {};
};

// The look of the feed's values, the two path parameters and the stage button's state.
LiveLook readLiveLook(const soldra::EditorFeed& feed, float tubePath, float filterPath, bool longStages);

// The panel area a part draws into (design-size coordinates): the one place each live part's
// rectangle is written, read by its drawing and by the tick's repaint.
juce::Rectangle<int> livePartArea(LivePart part);

// Whether a part looks different in the two looks.
bool partDiffers(LivePart part, const LiveLook& a, const LiveLook& b);

// The left edge of jack i's column in the jack row (INPUT, CV IN, L OUT, R OUT).
inline int jackX(int i) { return 267 + 87 * i; }
} // namespace emra
