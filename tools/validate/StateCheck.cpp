// state: a saved state restored into a new instance saves the same bytes and renders the
// same; after a restore every parameter the host reads holds the restored value exactly (a
// stepped parameter its step, never the raw value a host set before); restores from the
// message thread while the audio thread processes leave the last state in place.
#include "Checks.h"
#include "Render.h"

#include <algorithm>
#include <cmath>

namespace validate
{
namespace
{
constexpr double rate = 48000.0;

juce::MemoryBlock stateOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return state;
}

void restore(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation(state.getData(), (int) state.getSize());
}

// Random values for every parameter, as a host's automation or a user sets them, then a few
// blocks so the processor has them.
void setRandomValues(Context& context, juce::AudioPluginInstance& instance)
{
    for (auto* p : parametersOf(instance))
        p->setValue(context.uniform());
    render(instance, silence(1024), 256);
    pumpMessages(20);
}

std::vector<float> valuesOf(juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : parametersOf(instance))
        values.push_back(p->getValue());
    return values;
}

// JUCE's LV2 host keeps a parameter's value in its own control port and sets a stepped port
// (lv2:integer, lv2:enumeration, lv2:toggled) to any value between the steps it is given
// (LV2Parameter::setValue does not snap); it saves that port value in the state (lilv takes
// port values from the host, never from the plug-in) and restores it into the port, where the
// plug-in may only read it. So after a restore the host reads the unsnapped value it saved,
// while the plug-in plays, saves and renders its step (checked below by bytes and render).
// For stepped parameters in the LV2 format only, the value read back must lie on the saved
// step, not on the step exactly.
constexpr const char* lv2HostUnsnappedSteps = "juce-lv2-host-unsnapped-steps";

// JUCE's VST3 wrapper gives the host a "Program" parameter that selects program
// floor(v * count) (ProgramChangeParameter::getProgramValueFromNormalised), not the nearest
// step round(v * (count - 1)) as every other stepped parameter: after a restore the host reads
// the program that was really selected. For that parameter in the VST3 format only, the step
// expected is the one the wrapper selected.
constexpr const char* vst3ProgramFloor = "juce-vst3-program-floor";

bool isJuceVst3Program(Context& context, juce::AudioProcessorParameter& p)
{
    return context.host.format() == Format::vst3 && p.getName(1024) == "Program" && stepped(p);
}

float programSelected(const juce::AudioProcessorParameter& p, float v)
{
    const int count = p.getNumSteps();
    return (float) std::min(count - 1, (int) (juce::jlimit(0.0f, 1.0f, v) * (float) count)) / (float) (count - 1);
}

// Fails unless every parameter of instance reads exactly what a new instance given the same
// state reads, and that is the value read before the state was saved: a stepped parameter's
// step exactly, a continuous one's within the 0.01 a parameter may snap to on its grid.
void expectRestoredValues(Context& context, juce::AudioPluginInstance& instance, const std::vector<float>& saved,
                          const std::vector<float>& fresh, const juce::String& where)
{
    const bool hostKeepsPorts = context.host.format() == Format::lv2;
    const auto parameters = parametersOf(instance);
    const auto now = valuesOf(instance);
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& p = *parameters[i];
        const auto n = (size_t) i;
        const juce::String which = where + ": \"" + p.getName(64) + "\" (" + idOf(p) + ") reads ";
        expect(now[n] == fresh[n],
               which + juce::String(now[n], 6) + ", a new instance given the state reads " + juce::String(fresh[n], 6));
        const float wanted = isJuceVst3Program(context, p) ? programSelected(p, saved[n]) : onGrid(p, saved[n]);
        const float slack = stepped(p) ? 1.0e-6f : 0.01f;
        const float read = hostKeepsPorts && stepped(p) ? onGrid(p, fresh[n]) : fresh[n];
        expect(std::abs(read - wanted) <= slack,
               which + juce::String(fresh[n], 6) + ", the value saved was " + juce::String(wanted, 6));
    }
}
} // namespace

void stateCheck(Context& context)
{
    auto a = context.host.create();
    prepare(*a, rate, 512);
    setRandomValues(context, *a);
    const auto saved = valuesOf(*a);
    const auto state = stateOf(*a);
    expect(state.getSize() > 0, "the plug-in saves an empty state");
    expect(stateOf(*a) == state, "two saves in a row give different bytes");

    // Round trip into a new instance: the same bytes, the same sound, the same values.
    auto b = context.host.create();
    prepare(*b, rate, 512);
    restore(*b, state);
    pumpMessages(20);
    render(*b, silence(512), 256);
    expect(stateOf(*b) == state, "a new instance given the state saves other bytes ("
                                     + juce::String((int) stateOf(*b).getSize()) + " for "
                                     + juce::String((int) state.getSize()) + ")");
    const auto fresh = valuesOf(*b);
    expectRestoredValues(context, *b, saved, fresh, "restored into a new instance");
    resetLikeAHost(*a);
    resetLikeAHost(*b);
    const Input input = burst((int) rate, context.random());
    const Rendered ra = render(*a, input, 512), rb = render(*b, input, 512);
    const float d = largestDifference(ra.out, rb.out);
    expect(d == 0.0f, "the restored instance renders differently (by up to " + juce::String(d) + ")");
    context.notes.add(juce::String((int) state.getSize()) + " bytes of state: same bytes, same render, same values");
    if (context.host.format() == Format::vst3)
        context.notes.add(juce::String("exception ") + vst3ProgramFloor
                          + ": JUCE's VST3 \"Program\" selects floor(value * count), not the nearest step");
    if (context.host.format() == Format::lv2)
        context.notes.add(juce::String("exception ") + lv2HostUnsnappedSteps
                          + ": JUCE's LV2 host reads its own unsnapped port values of stepped parameters");

    // Over other values in the same instance: every value back, exactly.
    for (int round = 0; round < 4; ++round)
    {
        setRandomValues(context, *a);
        restore(*a, state);
        pumpMessages(20);
        render(*a, silence(512), 256);
        expectRestoredValues(context, *a, saved, fresh,
                             "restored over other values (round " + juce::String(round + 1) + ")");
        expect(stateOf(*a) == state, "restored over other values, the instance saves other bytes");
    }
    context.notes.add("restored over random values 4 times: every parameter reads its restored value");

    // Restores from the message thread while the audio thread runs: two states in turn, the
    // last one stays.
    setRandomValues(context, *a);
    const auto otherSaved = valuesOf(*a);
    const auto other = stateOf(*a);
    auto c = context.host.create();
    restore(*c, other);
    pumpMessages(20);
    const auto otherFresh = valuesOf(*c);
    c.reset();
    {
        AudioThread audio(*a);
        for (int i = 0; i < 100; ++i)
        {
            restore(*a, i % 2 == 0 ? state : other);
            pumpMessages(5);
        }
        pumpMessages(50);
        audio.stop();
        expect(audio.blocks() > 0, "the audio thread processed nothing");
        expect(audio.finite(), "non-finite output while states were restored");
        expect(describeCalls(audio.calls()).isEmpty(),
               describeCalls(audio.calls()) + " in process while states were restored");
        context.notes.add("100 restores while the audio thread processed " + juce::String(audio.blocks()) + " blocks");
    }
    render(*a, silence(512), 256);
    expectRestoredValues(context, *a, otherSaved, otherFresh, "after restores while audio ran");
    expect(stateOf(*a) == other, "after restores while audio ran, the instance saves other bytes than the last state");
}
} // namespace validate
