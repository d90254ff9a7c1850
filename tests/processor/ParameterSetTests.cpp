// The 38 host parameters as the processor builds them: order, IDs, names, kinds,
// ranges, intervals and defaults, and how the framework snaps values set on them.
#include "processor/EmraAudioProcessor.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

namespace
{
// Tells parameters apart by framework class, except that plain and ranged are both
// AudioParameterFloat and differ only in their interval.
enum class Kind
{
    plain,
    ranged,
    choice,
    toggle
};

// One row of the expected host layout. Range, interval and default are in the parameter's own
// units; choices count their items from 0, so a choice of four ends at 3.
struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // The default is the value before snapping: 1/7 is 0.142857 here, while the parameter holds
    // 0.143. Comparisons with a held value therefore need a tolerance of half a 0.001 step.
    float start, end, interval, defaultValue;
};

// Host index = row number.
const Expected expectedParameters[] = {
    { "delayTime", "Delay Time", Kind::plain, 0, 1, 0.01f, 0.42f },
    { "effectMode", "Effect Mode", Kind::choice, 0, 2, 1, 0 },
    { "feedback", "Feedback", Kind::plain, 0, 1, 0.01f, 0.32f },
    { "overdrive", "Tube Drive", Kind::plain, 0, 1, 0.01f, 0.34f },
    { "colour", "Colour", Kind::plain, 0, 1, 0.01f, 0.58f },
    { "inLevel", "Input Level", Kind::plain, 0, 1, 0.01f, 0.68f },
    { "modFreq", "LFO Rate", Kind::plain, 0, 1, 0.01f, 0.28f },
    { "cvLevel", "Mod Depth", Kind::plain, 0, 1, 0.01f, 0.62f },
    { "dryWet", "Mix", Kind::plain, 0, 1, 0.01f, 0.52f },
    { "output", "Output", Kind::plain, 0, 1, 0.01f, 0.78f },
    { "range", "BBD Stage", Kind::choice, 0, 1, 1, 0 },
    { "cvSource", "CV Source", Kind::choice, 0, 3, 1, 0 },
    { "phaseInvert", "Out-of-Phase Chorus", Kind::toggle, 0, 1, 1, 1 },
    { "syncTime", "Delay sync", Kind::choice, 0, 6, 1, 0 },
    { "imperfection", "Clock noise", Kind::ranged, 0, 1, 0.001f, 0.06f },
    { "negative", "Negative FB", Kind::toggle, 0, 1, 1, 0 },
    { "resonance", "Resonance", Kind::ranged, 0, 1, 0.001f, 0.15f },
    { "width", "Width", Kind::ranged, 0, 2, 0.001f, 1.0f },
    { "fast", "Fast Hz", Kind::ranged, 0.1f, 15, 0.001f, 5.2f },
    { "offset1", "Tap 1", Kind::ranged, 0, 1, 0.001f, 1.0f / 7.0f },
    { "offset2", "Tap 2", Kind::ranged, 0, 1, 0.001f, 2.0f / 7.0f },
    { "offset3", "Tap 3", Kind::ranged, 0, 1, 0.001f, 3.0f / 7.0f },
    { "offset4", "Tap 4", Kind::ranged, 0, 1, 0.001f, 4.0f / 7.0f },
    { "offset5", "Tap 5", Kind::ranged, 0, 1, 0.001f, 5.0f / 7.0f },
    { "offset6", "Tap 6", Kind::ranged, 0, 1, 0.001f, 6.0f / 7.0f },
    { "bias", "Bias", Kind::ranged, -0.5f, 0.5f, 0.001f, 0.12f },
    { "warmth", "Warmth", Kind::ranged, 0, 1, 0.001f, 0.35f },
    { "tubeMix", "Tube mix", Kind::ranged, 0, 1, 0.001f, 0.68f },
    { "trim", "Tube level", Kind::ranged, 0, 1.5f, 0.001f, 0.78f },
    { "shape", "Waveform", Kind::choice, 0, 5, 1, 0 },
    { "sync", "LFO sync", Kind::choice, 0, 7, 1, 0 },
    { "phase", "Phase", Kind::ranged, 0, 1, 0.001f, 0 },
    { "stereo", "Stereo phase", Kind::ranged, 0, 1, 0.001f, 0.25f },
    { "target", "Mod target", Kind::choice, 0, 5, 1, 0 },
    { "amount", "Amount", Kind::ranged, -1, 1, 0.001f, 0.25f },
    { "tubePath", "Tube path", Kind::choice, 0, 2, 1, 0 },
    { "filterPath", "Filter path", Kind::choice, 0, 2, 1, 0 },
    { "cross", "Cross return", Kind::toggle, 0, 1, 1, 0 },
};

// Works only while no ranged parameter uses an interval of 0.01, because such a parameter would be
// reported as plain.
Kind kindOf(juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterChoice*>(p) != nullptr)
        return Kind::choice;
    if (dynamic_cast<juce::AudioParameterBool*>(p) != nullptr)
        return Kind::toggle;
    auto* f = dynamic_cast<juce::AudioParameterFloat*>(p);
    // This records a failure but does not stop the function, so the null check in the return below
    // is still needed.
    EXPECT_NE(f, nullptr);
    // Plain floats come from the (min, max, default) constructor: interval 0.01.
    return f != nullptr && f->range.interval == 0.01f ? Kind::plain : Kind::ranged;
}

// Takes the 0 to 1 value a host sends, whereas probe::value reads back in the parameter's own
// units: 1 set on sync reads as 7.
void setNormalised(EmraAudioProcessor& p, const char* id, float normalised)
{
    p.parameterState.getParameter(id)->setValueNotifyingHost(normalised);
}
} // namespace

// The row number is the host index, so inserting or moving a parameter fails here from the first
// shifted row onwards.
TEST(ParameterSet, HostSeesThe38ParametersInTableOrderWithTheirRangesAndDefaults)
{
    EmraAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Must stop the test on a mismatch, because the loop indexes both the list and the table up to
    // 37.
    ASSERT_EQ(parameters.size(), 38);

    for (int index = 0; index < 38; ++index)
    {
        const auto& e = expectedParameters[index];
        SCOPED_TRACE(e.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[index]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), e.id);
        EXPECT_EQ(p->getName(100), e.name);
        // Audio Unit hosts can order parameters by this hint, so it belongs to the layout that
        // hosts see just as the index does.
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(kindOf(p), e.kind);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, e.start);
        EXPECT_FLOAT_EQ(range.end, e.end);
        EXPECT_FLOAT_EQ(range.interval, e.interval);
        // A skew of 1 without symmetry makes the mapping linear. The normalised inputs in the
        // snapping test further down, such as 2.4 / 5 for shape, rely on that.
        EXPECT_FLOAT_EQ(range.skew, 1.0f);
        EXPECT_FALSE(range.symmetricSkew);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_EQ(p->getLabel(), "");
        // A fresh instance holds the default, snapped by the framework to the interval
        // (the taps' k/7 land on the 0.001 grid: 0.143, 0.286, ...).
        EXPECT_NEAR(probe::value(processor, e.id), e.defaultValue, 0.0005f);
        // Snapping the held value again must not move it, which shows that it already lies on the
        // grid and not merely near the default.
        EXPECT_FLOAT_EQ(range.snapToLegalValue(probe::value(processor, e.id)), probe::value(processor, e.id));
    }
    // Repeats two rows with literal indices, so moving either parameter in both the processor and
    // the table still fails.
    EXPECT_EQ(parameters[1]->getName(100), "Effect Mode");
    EXPECT_EQ(parameters[10]->getName(100), "BBD Stage");
}

// Every stepped parameter names its values, for hosts as in the editor's value boxes: a
// choice (or a switch for the on/off ones) whose item i is value i.
TEST(ParameterSet, SteppedParametersAreNamedChoicesAndSwitches)
{
    EmraAudioProcessor processor;
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "effectMode", { "Delay", "Flanger", "Ensemble" } },
        { "range", { "1024", "4096" } },
        { "cvSource", { "Dual", "Internal", "Drift", "S & H" } },
        { "syncTime", { "Free", "1/64 beat", "1/32 beat", "1/16 beat", "1/8 beat", "1/4 beat", "1/2 beat" } },
        { "shape", { "Sine", "Triangle", "Saw", "Square", "Random", "S & H" } },
        { "sync", { "Free", "8 beats", "4 beats", "2 beats", "1 beat", "1/2 beat", "1/4 beat", "1/8 beat" } },
        { "target", { "Off", "Feedback", "Colour", "Drive", "Time", "Mix" } },
        { "tubePath", { "Both", "Output", "Return" } },
        { "filterPath", { "Both", "Output", "Return" } },
        { "phaseInvert", { "Off", "On" } },
        { "negative", { "Off", "On" } },
        { "cross", { "Off", "On" } },
    };
    int stepped = 0;
    for (auto* p : processor.getParameters())
        stepped += p->isDiscrete() ? 1 : 0;
    EXPECT_EQ(stepped, (int) std::size(choices)) << "every stepped parameter is named below";

    for (const auto& [id, items] : choices)
    {
        SCOPED_TRACE(id);
        auto* p = processor.parameterState.getParameter(id);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isDiscrete());
        EXPECT_EQ(p->getNumSteps(), items.size());
        EXPECT_EQ(p->getAllValueStrings(), items);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p))
            EXPECT_EQ(choice->choices, items);
        else
            EXPECT_TRUE(p->isBoolean());
        // Value i is item i: in the host's text for it, and back from that text.
        for (int i = 0; i < items.size(); ++i)
        {
            const float normalised = p->convertTo0to1((float) i);
            EXPECT_EQ(p->getText(normalised, 100), items[i]);
            EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValueForText(items[i])), (float) i);
        }
        EXPECT_STREQ(soldra::choiceItemsOf(id), items.joinIntoString("|").toRawUTF8());
    }
}

// Engine order is separate from host order: range is slot 1 but host index 10, and effectMode is
// slot 37 but host index 1. An index from one must not be used in the other.
TEST(ParameterSet, EngineOrderMatchesTheSnapshotSlots)
{
    // Written out in full instead of being derived from engineOrderIds, so that a change to that
    // array has something independent to fail against.
    const char* engineOrder[] = { "delayTime", "range",     "feedback",     "overdrive", "colour",    "modFreq",
                                  "cvLevel",   "syncTime",  "imperfection", "negative",  "resonance", "phaseInvert",
                                  "width",     "fast",      "offset1",      "offset2",   "offset3",   "offset4",
                                  "offset5",   "offset6",   "bias",         "warmth",    "tubeMix",   "trim",
                                  "cvSource",  "shape",     "sync",         "phase",     "stereo",    "target",
                                  "amount",    "tubePath",  "filterPath",   "cross",     "inLevel",   "dryWet",
                                  "output",    "effectMode" };
    // Compares the characters, because comparing the two const char pointers would compare
    // addresses.
    for (int slot = 0; slot < 38; ++slot)
        EXPECT_STREQ(soldra::engineOrderIds[(size_t) slot], engineOrder[slot]) << slot;

    // Reads the defaults in three ways, by member, by slot constant and by bare index, so the
    // named members and the slot numbers are checked against the same order.
    const auto defaults = soldra::BlockValues::defaults();
    EXPECT_EQ(defaults.phaseInvert, 1.0f);
    EXPECT_EQ(defaults[soldra::slot::fast], 5.2f);
    EXPECT_EQ(defaults[37], 0.0f); // effectMode
}

TEST(ParameterSet, ValuesSetByTheHostSnapToTheIntervalAndClampToTheRange)
{
    struct Case
    {
        const char* id;
        float normalised;
        float expected;
    };
    // clang-format off
    const Case cases[] = {
        { "shape", 2.4f / 5.0f, 2.0f },      // between two steps: the nearer whole step
        { "shape", 2.6f / 5.0f, 3.0f },
        { "sync", 1.0f, 7.0f },
        { "negative", 0.7f, 1.0f },
        { "cvLevel", 0.015f, 0.02f },        // the 0.01 grid of a plain float
        { "fast", 0.0f, 0.1f },              // never below 0.1
        { "bias", 0.0f, -0.5f },
        { "bias", 1.0f, 0.5f },
        { "amount", 0.0f, -1.0f },
        { "trim", 1.0f, 1.5f },
        { "effectMode", 0.6f, 1.0f },
        { "phaseInvert", 0.2f, 0.0f },
        // Half way between two items: the upper one, as before the steps had names.
        { "shape", 2.5f / 5.0f, 3.0f },
        { "target", 0.5f, 3.0f },
        { "tubePath", 0.25f, 1.0f },
        { "effectMode", 0.25f, 1.0f },
        { "negative", 0.5f, 1.0f },
        { "cross", 0.49f, 0.0f },
        { "delayTime", 1.7f, 1.0f },         // out of the normalised range: clamped
    };
    // clang-format on
    for (const auto& c : cases)
    {
        EmraAudioProcessor processor;
        setNormalised(processor, c.id, c.normalised);
        EXPECT_FLOAT_EQ(probe::value(processor, c.id), c.expected) << c.id << " at " << c.normalised;
    }
}

// A host that shows a port's value compares it with the plug-in's bit for bit: a fresh
// instance must hold every default exactly as setting that value through the parameter
// (automation, a port, a restored session) leaves it, or opening the editor "changes" it.
TEST(ParameterSet, AFreshValueIsWhereSettingItLeavesIt)
{
    EmraAudioProcessor fresh;
    for (const auto& row : expectedParameters)
    {
        const float value = probe::value(fresh, row.id);
        EmraAudioProcessor set;
        probe::set(set, row.id, value);
        EXPECT_EQ(probe::value(set, row.id), value) << row.id;
    }
}
