#include "style/LiveFace.h"

#include "style/Palette.h"
#include "style/Readouts.h"
#include "style/ScopeDisplay.h"

#include <cstring>

namespace emra
{
namespace
{
// One row per live part, in the order of LivePart. Shapes (glow, lamp, jack lights) lie one
// pixel inside their area, which holds their soft edges.
const std::array<juce::Rectangle<int>, numLiveParts>& liveAreas()
{
    static const std::array<juce::Rectangle<int>, numLiveParts> areas { {
        { 380, 219, 116, 128 },                // valve: the glow's ellipse
        { 407, 83, 54, 17 },                   // lamp: its disc, then its word
        { jackX(0) + 32, 541, 16, 16 },        // jack lights
        { jackX(1) + 32, 541, 16, 16 },        //
        { jackX(2) + 32, 541, 16, 16 },        //
        { jackX(3) + 32, 541, 16, 16 },        //
        { 385, 135, 106, 16 },                 // stage label
        { 24, 538, 210, 4 },                   // level bar at full scale
        { 650, 492, 600, 55 },                 // signal path: output line on top, return line at the bottom
        { 905, 719, 360, 20 },                 // read-outs
        { 905, 743, 360, 20 },                 //
        scopeTraceArea(outputStripOffset),     // output strip's traces
        scopeLabelArea(modulationStripOffset), // modulation strip's label
        scopeTraceArea(modulationStripOffset), // modulation strip's traces
    } };
    return areas;
}

int levelBarWidth(float peak)
{
    const int full = liveAreas()[(size_t) LivePart::levelBar].getWidth();
    if (! (peak >= 0.0f))
        return 0;
    if (peak > 1.0f)
        return full;
    return (int) ((float) full * peak);
}

// Columns are compared as they are stored: the same bits draw the same trace.
bool sameColumns(const ScopeColumns& a, const ScopeColumns& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}
} // namespace

juce::Rectangle<int> livePartArea(LivePart part) { return liveAreas()[(size_t) part]; }

LiveLook readLiveLook(const soldra::EditorFeed& feed, float tubePath, float filterPath, bool longStages)
{
    LiveLook look;
    const float glow = feed.glow.load();
    look.glowCentre = ArmColours::sodium.withAlpha(0.15f + 0.77f * glow).getARGB();
    look.filament =
        ArmColours::sodium.interpolatedWith(juce::Colour(0xFFFFDF93), glow).withAlpha(0.52f + 0.48f * glow).getARGB();
    const float lampLevel = juce::jlimit(0.0f, 1.0f, 0.5f + 0.5f * feed.modValue.load());
    look.lamp = ArmColours::cold.withAlpha(0.35f + 0.65f * lampLevel).getARGB();
    look.cvConnected = feed.cvConnected.load();
    for (size_t i = 0; i < 4; ++i)
        look.jacks[i] = (i == 1 ? ArmColours::cold : ArmColours::sodium)
                            .withAlpha(std::min(1.0f, 2.0f * feed.meters[i].load() + 0.08f))
                            .getARGB();
    look.longStages = longStages;
    look.levelBar = levelBarWidth(feed.outputPeak.load());
    look.outputPath = outputPathText(tubePath, filterPath);
    look.returnPath = returnPathText(tubePath, filterPath);
    look.correlationSide = correlationSideText(feed.correlation.load(), feed.sideAmount.load());
    look.sourceDelay = sourceDelayText(look.cvConnected, feed.delayMs.load());
    look.outputColumns = readColumns(feed.audioScope);
    look.modColumns = readColumns(feed.modScope);
    return look;
}

bool partDiffers(LivePart part, const LiveLook& a, const LiveLook& b)
{
    // clang-format off
    switch (part)
    {
        case LivePart::valve:       return a.glowCentre != b.glowCentre || a.filament != b.filament;
        case LivePart::lamp:        return a.lamp != b.lamp || a.cvConnected != b.cvConnected;
        case LivePart::jack0:       return a.jacks[0] != b.jacks[0];
        case LivePart::jack1:       return a.jacks[1] != b.jacks[1];
        case LivePart::jack2:       return a.jacks[2] != b.jacks[2];
        case LivePart::jack3:       return a.jacks[3] != b.jacks[3];
        case LivePart::stageLabel:  return a.longStages != b.longStages;
        case LivePart::levelBar:    return a.levelBar != b.levelBar;
        case LivePart::signalPath:  return a.outputPath != b.outputPath || a.returnPath != b.returnPath;
        case LivePart::correlationSide: return a.correlationSide != b.correlationSide;
        case LivePart::sourceDelay: return a.sourceDelay != b.sourceDelay;
        case LivePart::outputTrace: return ! sameColumns(a.outputColumns, b.outputColumns);
        case LivePart::modLabel:    return a.cvConnected != b.cvConnected;
        case LivePart::modTrace:    return ! sameColumns(a.modColumns, b.modColumns);
    }
    // clang-format on
    return true;
}
} // namespace emra
