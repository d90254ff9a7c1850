/*
 * Formats live values and path settings into the panel's texts. Numbers are rounded to the
 * decimals shown, so values that read the same give equal strings.
 */
#include "style/Readouts.h"

namespace emra
{
namespace
{
const juce::String step = "    >    ";

juce::String tubeWord(bool direct) { return direct ? "DIRECT" : "TUBE"; }
juce::String colourWord(bool direct) { return direct ? "DIRECT" : "COLOUR"; }
} // namespace

juce::String correlationSideText(float correlation, float sideAmount)
{
    return "CORR  " + juce::String(correlation, 2) + "     SIDE  " + juce::String(sideAmount * 100.0f, 1) + " %";
}

juce::String sourceDelayText(bool cvConnected, float delayMs)
{
    return juce::String(cvConnected ? "EXTERNAL CV" : "INTERNAL MOD") + "     /     " + juce::String(delayMs, 2)
           + " ms";
}

juce::String outputPathText(float tubePath, float filterPath)
{
    // The comparison is exact: only 2 turns the word to DIRECT here, and only 1 does in the return
    // line, so 0 keeps both stages in both lines.
    return "INPUT" + step + "BBD" + step + tubeWord(juce::exactlyEqual(tubePath, 2.0f)) + step
           + colourWord(juce::exactlyEqual(filterPath, 2.0f)) + step + "MIX" + step + "OUTPUT";
}

juce::String returnPathText(float tubePath, float filterPath)
{
    return "RETURN" + step + tubeWord(juce::exactlyEqual(tubePath, 1.0f)) + step
           + colourWord(juce::exactlyEqual(filterPath, 1.0f)) + step + "BBD";
}
} // namespace emra
