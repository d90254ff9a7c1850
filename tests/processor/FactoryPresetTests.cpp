// Factory presets: the values every preset leaves on the parameters (after the parameters
// snap them), the 38 gestures in engine order, and "factoryProgram" in the tree and in the
// saved host state.
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"

#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using soldra::engineOrderIds;
using soldra::numParameters;
using EngineRow = std::array<float, numParameters>;

using probe::value;

// Puts every parameter at one end of its range, so a parameter that a preset forgets to
// set shows up in one of the two runs.
void setAllTo(EmraAudioProcessor& p, bool top)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost(top ? 1.0f : 0.0f);
}

void expectValues(EmraAudioProcessor& p, const EngineRow& expected, int id)
{
    for (int slot = 0; slot < numParameters; ++slot)
        EXPECT_NEAR(value(p, engineOrderIds[(size_t) slot]), expected[(size_t) slot], 1.0e-5f)
            << "preset " << id << ", " << engineOrderIds[(size_t) slot];
}

void applyFromBothEnds(int id, const EngineRow& expected)
{
    EmraAudioProcessor processor;
    for (bool top : { false, true })
    {
        setAllTo(processor, top);
        factory::apply(processor.parameterState, id);
        expectValues(processor, expected, id);
    }
}

// A few named presets' own 14 values, as the parameters hold them after snapping: the
// first and the last, a snapped value, a flanger with negative feedback, the S & H
// waveform and a synced LFO.
struct NamedRow
{
    int id;
    float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel;
    float negative, width, shape, sync, cross, output, effectMode;
};

// clang-format off
const NamedRow namedRows[] = {
    //     delay range fb    drive colour modF cvLvl neg width shape sync cross out  mode
    {  1, 0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f, 0, 1.0f, 0, 0, 0, 0.76f, 0 },
    {  5, 1.00f, 1, 0.75f, 0.18f, 0.53f, 0.10f, 0.02f, 0, 1.0f, 0, 0, 0, 0.76f, 0 }, // cvLevel 0.015 snaps up
    { 14, 0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f, 1, 1.5f, 0, 0, 1, 0.55f, 1 },
    { 19, 0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f, 0, 1.0f, 5, 0, 0, 0.76f, 1 },
    { 21, 0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f, 0, 1.0f, 0, 4, 0, 0.76f, 0 },
    { 24, 0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f, 0, 1.5f, 0, 0, 1, 0.76f, 2 },
};
// clang-format on

// A sample of the generated bank, all 38 values in engine order, as the parameters hold
// them: delayTime range feedback overdrive colour modFreq cvLevel syncTime imperfection
// negative resonance phaseInvert width fast offset1..6 bias warmth tubeMix trim cvSource
// shape sync phase stereo target amount tubePath filterPath cross inLevel dryWet output
// effectMode. Phase 0.0625 × scene falls halfway between two 0.001 steps for odd
// scenes; the parameter's single-precision snap sends 0.3125 up and 0.4375 down.
const std::pair<int, EngineRow> generatedRows[] = {
    // Tape Slap · Close: the first of the bank
    { 25, { 0.25f, 1, 0.19f, 0.38f, 0.74f, 0.22f, 0.04f, 0, 0.05f, 0, 0.23f, 0, 0.58f, 3.1f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.03f, 0.25f, 0.61f, 0.78f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.68f, 0.29f, 0.73f, 0 } },
    // Tape Slap · Pressure: scene 6 adds 0.17 drive
    { 31, { 0.4f, 1, 0.35f, 0.55f, 0.7f, 0.35f, 0.04f, 0, 0.05f, 0, 0.23f, 0, 1.04f, 6.22f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.19f, 0.61f, 0.61f, 0.78f, 1, 0, 4, 0.375f, 0.6f, 3, 0.15f, 0, 0, 0, 0.68f, 0.29f, 0.73f, 0 } },
    // Dub Return · Ping Pong: synced delay (1/4 beat), phase invert and cross return on
    { 35, { 0.75f, 1, 0.74f, 0.27f, 0.61f, 0.16f, 0.02f, 5, 0.05f, 0, 0.23f, 1, 1.48f, 4.14f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, -0.14f, 0.37f, 0.61f, 0.78f, 1, 0, 3, 0.125f, 0.2f, 1, 0.08f, 1, 0, 1, 0.68f, 0.46f, 0.73f, 0 } },
    // Valve Bus · Close: feedback clamped at 0, full tube mix
    { 57, { 0.01f, 0, 0, 0.73f, 0.96f, 0.11f, 0.01f, 0, 0.05f, 0, 0.23f, 0, 0.58f, 3.1f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.03f, 0.25f, 1, 0.78f, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0.68f, 0.66f, 0.73f, 0 } },
    // Clock Dust · Close: sample-and-hold source, heavy clock noise
    { 65, { 0.38f, 1, 0.32f, 0.45f, 0.76f, 0.53f, 0.38f, 0, 0.7f, 0, 0.23f, 0, 0.58f, 3.1f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.03f, 0.25f, 0.61f, 0.78f, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0.68f, 0.5f, 0.73f, 0 } },
    // Steel Teeth · Hollow: negative feedback, resonance 0.66, filter on the return only
    { 94, { 0.13f, 0, 0.67f, 0.59f, 0.63f, 0.6f, 0.32f, 0, 0.05f, 1, 0.66f, 1, 1.66f, 5.7f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, -0.28f, 0.55f, 0.61f, 0.78f, 1, 2, 0, 0.313f, 0.5f, 2, -0.12f, 2, 2, 0, 0.68f, 0.48f, 0.73f, 1 } },
    // Slow Rotor · Tide: depth clamped at 1, rate clamped at 0
    { 104, { 0.31f, 0, 0.26f, 0.19f, 0.7f, 0, 1, 0, 0.05f, 0, 0.23f, 0, 1.34f, 6.74f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.04f, 0.67f, 0.61f, 0.78f, 1, 1, 0, 0.437f, 0.7f, 5, 0.19f, 1, 0, 1, 0.68f, 0.53f, 0.73f, 1 } },
    // Feedback Lab · Close: the last family's output 0.43
    { 145, { 0.26f, 1, 0.82f, 0.56f, 0.77f, 0.45f, 0.17f, 0, 0.05f, 0, 0.23f, 0, 0.58f, 3.1f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.03f, 0.25f, 0.61f, 0.78f, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.68f, 0.38f, 0.43f, 0 } },
    // Feedback Lab · Tide: the last of the bank
    { 152, { 0.31f, 1, 0.88f, 0.56f, 0.71f, 0.36f, 0.48f, 0, 0.05f, 0, 0.23f, 0, 1.34f, 6.74f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 0.04f, 0.67f, 0.61f, 0.78f, 1, 1, 0, 0.437f, 0.7f, 5, 0.19f, 0, 0, 1, 0.68f, 0.38f, 0.43f, 0 } },
};
// clang-format on

EngineRow namedExpectation(const NamedRow& r)
{
    // The 24 values shared by every named preset, the six taps on the 0.001 grid.
    EngineRow v {};
    auto set = [&v](int slot, float x) { v[(size_t) slot] = x; };
    namespace s = soldra::slot;
    // clang-format off
    set(s::syncTime, 0);       set(s::imperfection, 0.06f); set(s::resonance, 0.15f);
    set(s::phaseInvert, 1);    set(s::fast, 5.2f);
    set(s::offset1, 0.143f);   set(s::offset2, 0.286f);     set(s::offset3, 0.429f);
    set(s::offset4, 0.571f);   set(s::offset5, 0.714f);     set(s::offset6, 0.857f);
    set(s::bias, 0.12f);       set(s::warmth, 0.35f);       set(s::tubeMix, 0.68f);
    set(s::trim, 0.78f);       set(s::cvSource, 0);         set(s::phase, 0);
    set(s::stereo, 0.25f);     set(s::target, 0);           set(s::amount, 0.25f);
    set(s::tubePath, 0);       set(s::filterPath, 0);       set(s::inLevel, 0.68f);
    set(s::dryWet, 0.52f);

    set(s::delayTime, r.delayTime); set(s::range, r.range);       set(s::feedback, r.feedback);
    set(s::overdrive, r.overdrive); set(s::colour, r.colour);     set(s::modFreq, r.modFreq);
    set(s::cvLevel, r.cvLevel);     set(s::negative, r.negative); set(s::width, r.width);
    set(s::shape, r.shape);         set(s::sync, r.sync);         set(s::cross, r.cross);
    set(s::output, r.output);       set(s::effectMode, r.effectMode);
    // clang-format on
    return v;
}

// Records what the host sees: gestures and value changes by host index, and the moment
// "factoryProgram" is written.
struct HostRecorder : juce::AudioProcessorListener, juce::ValueTree::Listener
{
    std::vector<std::pair<char, int>> events; // 'b' begin, 'v' value, 'e' end, 'p' program

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        events.push_back({ 'v', index });
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back({ 'b', index });
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back({ 'e', index });
    }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == juce::Identifier(factory::programProperty))
            events.push_back({ 'p', -1 });
    }
};

int hostIndex(EmraAudioProcessor& p, const char* id) { return p.parameterState.getParameter(id)->getParameterIndex(); }
} // namespace

TEST(FactoryPresets, NamedPresetsSetEveryParameter)
{
    for (const auto& row : namedRows)
        applyFromBothEnds(row.id, namedExpectation(row));
}

// Whatever the parameters held before, every preset of the catalogue leaves them the same.
TEST(FactoryPresets, EveryPresetSetsEveryParameter)
{
    EmraAudioProcessor processor;
    for (int id = 1; id <= factory::lastPreset; ++id)
    {
        EngineRow fromBottom {};
        setAllTo(processor, false);
        factory::apply(processor.parameterState, id);
        for (int slot = 0; slot < numParameters; ++slot)
            fromBottom[(size_t) slot] = value(processor, engineOrderIds[(size_t) slot]);
        setAllTo(processor, true);
        factory::apply(processor.parameterState, id);
        expectValues(processor, fromBottom, id);
    }
}

TEST(FactoryPresets, GeneratedBankFollowsFamilyAndScene)
{
    for (const auto& [id, expected] : generatedRows)
        applyFromBothEnds(id, expected);
}

TEST(FactoryPresets, EveryApplicationIs38GesturesInEngineOrderThenTheProgram)
{
    EmraAudioProcessor processor;
    HostRecorder recorder;
    processor.addListener(&recorder);
    processor.parameterState.state.addListener(&recorder);

    int previous = 0;
    for (int id : { 1, 1, 20, 25, 152 }) // the same preset again still sets all 38
    {
        recorder.events.clear();
        factory::apply(processor.parameterState, id);

        std::vector<std::pair<char, int>> expected;
        for (const char* parameterId : engineOrderIds)
        {
            const int index = hostIndex(processor, parameterId);
            expected.insert(expected.end(), { { 'b', index }, { 'v', index }, { 'e', index } });
        }
        // The tree tells its listeners only when the stored ID changes.
        if (id != previous)
            expected.push_back({ 'p', -1 });
        previous = id;
        EXPECT_EQ(recorder.events, expected) << "preset " << id;
        EXPECT_EQ((int) processor.parameterState.state[factory::programProperty], id);
    }
    processor.removeListener(&recorder);
    processor.parameterState.state.removeListener(&recorder);
}

TEST(FactoryPresets, IdsOutsideTheCatalogueChangeNothing)
{
    EmraAudioProcessor processor;
    HostRecorder recorder;
    processor.addListener(&recorder);
    processor.parameterState.state.addListener(&recorder);
    for (int id : { 0, -1, 153, 1000 })
    {
        factory::apply(processor.parameterState, id);
        EXPECT_FALSE(factory::presetValues(id).has_value()) << id;
        EXPECT_TRUE(factory::displayName(id).isEmpty()) << id;
    }
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(processor.parameterState.state.hasProperty(factory::programProperty));
    processor.removeListener(&recorder);
    processor.parameterState.state.removeListener(&recorder);
}

TEST(FactoryPresets, PhaseInvertIsForcedOnByNamedPresets)
{
    EmraAudioProcessor processor;
    processor.parameterState.getParameter("phaseInvert")->setValueNotifyingHost(0.0f);
    factory::apply(processor.parameterState, 15);
    EXPECT_EQ(value(processor, "phaseInvert"), 1.0f);
}

TEST(FactoryPresets, ProgramIsAbsentWhenFreshAndTravelsInHostState)
{
    EmraAudioProcessor processor;
    EXPECT_FALSE(processor.parameterState.state.hasProperty(factory::programProperty));

    factory::apply(processor.parameterState, 7);
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getIntAttribute(factory::programProperty, -1), 7);

    // Turning a knob afterwards keeps it.
    processor.parameterState.getParameter("feedback")->setValueNotifyingHost(0.9f);
    EXPECT_EQ((int) processor.parameterState.state[factory::programProperty], 7);

    EmraAudioProcessor restored;
    restored.setStateInformation(block.getData(), (int) block.getSize());
    EXPECT_EQ((int) restored.parameterState.state[factory::programProperty], 7);
}

TEST(FactoryPresets, DisplayNames)
{
    const std::pair<int, const char*> cases[] = {
        { 1, "Tape drift" },
        { 5, "Dub return" },
        { 16, "Valve bus / Wide" },
        { 24, "Fog / Wide" },
        { 25, "Tape Slap \xc2\xb7 Close" },
        { 35, "Dub Return \xc2\xb7 Ping Pong" },
        { 152, "Feedback Lab \xc2\xb7 Tide" },
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(factory::displayName(id), juce::String::fromUTF8(name)) << id;

    // Every preset a menu could list has its own name.
    std::map<juce::String, int> seen;
    for (int id = 1; id <= factory::lastPreset; ++id)
    {
        const auto name = factory::displayName(id);
        EXPECT_TRUE(name.isNotEmpty()) << id;
        EXPECT_TRUE(seen.emplace(name, id).second) << name << " is used by " << seen[name] << " and " << id;
    }
}
