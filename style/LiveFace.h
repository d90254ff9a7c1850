#pragma once
// The live parts of the panel's face (valve glow, lamp, jack lights, stage label, level bar,
// signal-path words, read-outs, scope traces) as they are drawn: colours, widths, words and
// columns. The painting draws a look; the panel's tick compares the look it reads now with
// the one on screen and repaints only the parts that differ.

#include "engine/EditorFeed.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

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

// The panel area a part draws into (design-size coordinates).
juce::Rectangle<int> livePartArea(LivePart part);

// Whether a part looks different in the two looks.
bool partDiffers(LivePart part, const LiveLook& a, const LiveLook& b);

// Everything of the face that never changes: frame, plates, engravings, labels, the valve's
// socket and glass, the jack rings, the scope plates and grids.
void drawStaticFace(juce::Graphics& g);

// One live part over the static face.
void drawLivePart(juce::Graphics& g, LivePart part, const LiveLook& look);

// For a part that shows only words (or a word chosen by a switch), what they are: the part
// is kept as a picture until they change. None for the parts drawn in colours and shapes.
std::optional<juce::String> pictureKey(LivePart part, const LiveLook& look);

// The valve's reflections where they lie outside its live part, on the static glass.
void drawReflectionsBeyondTheValvePart(juce::Graphics& g);
} // namespace emra
