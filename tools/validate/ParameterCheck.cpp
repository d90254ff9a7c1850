// parameters: random values from the message thread and from the audio thread while audio
// runs; every parameter's text read back as its value (getText then getValueForText); and
// each parameter moved alone from the defaults changes the sound, unless it is listed below
// as not heard at the defaults, with the reason.
#include "Checks.h"
#include "Render.h"

#include <atomic>
#include <cmath>
#include <map>

namespace validate
{
namespace
{
constexpr double rate = 48000.0;

// Parameters (by the name a host shows) that change nothing when moved alone from the
// defaults, and why.
// clang-format off
const std::map<juce::String, const char*> notHeardAtDefaults {
    { "Negative FB",         "a flanger control; the defaults are in BBD Delay mode" },
    { "Resonance",           "a flanger control; the defaults are in BBD Delay mode" },
    { "Out-of-Phase Chorus", "an ensemble control; the defaults are in BBD Delay mode" },
    { "Tap 1",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Tap 2",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Tap 3",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Tap 4",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Tap 5",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Tap 6",               "an ensemble tap; the defaults are in BBD Delay mode" },
    { "Amount",              "the depth sent to Mod target, which by default is none" },
};
// clang-format on

// JUCE's LV2 host gives the plug-in's lv2:enabled port (a plain lv2:toggled control port, 0
// to 1, default 1: lv2info shows it so) to the host as an inverted "Bypass" parameter
// (BypassParameter in juce_LV2PluginFormat.cpp) whose text functions are the uninverted
// port's: getText(0.1) says "On", and getValueForText parses the text as a number, so "On"
// reads back as 0. LV2 hosts make a control port's text themselves; the plug-in has no part
// in it. Only this parameter's text round trip is excused, in the LV2 format.
constexpr const char* lv2HostBypassText = "juce-lv2-host-bypass-text";

bool isJuceLv2HostBypass(Context& context, juce::AudioProcessorParameter& p)
{
    return context.host.format() == Format::lv2 && idOf(p) == "sym:enabled" && p.getName(1024) == "Bypass";
}

// Whether v is one of a stepped parameter's steps.
bool isAStep(const juce::AudioProcessorParameter& p, float v)
{
    const float last = (float) (p.getNumSteps() - 1);
    return std::abs(v * last - std::round(v * last)) <= 1.0e-5f;
}

void textRoundTrip(Context& context, juce::AudioPluginInstance& instance)
{
    int checked = 0;
    for (auto* p : parametersOf(instance))
    {
        if (isJuceLv2HostBypass(context, *p))
        {
            context.notes.add(juce::String("exception ") + lv2HostBypassText + ": the text of JUCE's LV2 \"Bypass\"");
            continue;
        }
        std::vector<float> values { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, context.uniform(), context.uniform() };
        if (stepped(*p))
            for (int k = 0; k < p->getNumSteps(); ++k)
                values.push_back((float) k / (float) (p->getNumSteps() - 1));
        for (float v : values)
        {
            const auto text = p->getText(v, 1024);
            const juce::String where = "\"" + p->getName(64) + "\" (" + idOf(*p) + ") at " + juce::String(v, 6);
            expect(text.isNotEmpty(), where + ": no text");
            const float back = p->getValueForText(text);
            expect(std::isfinite(back) && back >= 0.0f && back <= 1.0f,
                   where + ": the text \"" + text + "\" reads back as " + juce::String(back, 6));
            const auto again = p->getText(back, 1024);
            expect(again == text, where + ": the text \"" + text + "\" reads back as " + juce::String(back, 6)
                                      + ", shown as \"" + again + "\"");
            if (stepped(*p))
                expect(isAStep(*p, back), where + ": the text \"" + text + "\" reads back as " + juce::String(back, 6)
                                              + ", which is none of its " + juce::String(p->getNumSteps()) + " steps");
            ++checked;
        }
    }
    context.notes.add(juce::String(checked) + " texts read back as their values");
}

void automationWhileRunning(Context& context, juce::AudioPluginInstance& instance)
{
    const auto parameters = parametersOf(instance);
    std::atomic<int> fromAudio { 0 };
    AudioThread audio(instance, [&](std::mt19937& random) {
        auto* p = parameters[(int) (random() % (unsigned) parameters.size())];
        p->setValue(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        ++fromAudio;
    });
    int fromMessage = 0;
    for (int round = 0; round < 20; ++round)
    {
        for (auto* p : parameters)
            p->setValue(context.uniform()), ++fromMessage;
        pumpMessages(10);
    }
    audio.stop();
    expect(audio.blocks() > 0, "the audio thread processed nothing");
    expect(audio.finite(), "non-finite output under automation from both threads");
    expect(audio.loudest() <= 4.0f, "output peaks at " + juce::String(audio.loudest()) + " under automation");
    expect(describeCalls(audio.calls()).isEmpty(), describeCalls(audio.calls()) + " in process under automation");
    context.notes.add(juce::String(fromMessage) + " values set from the message thread, "
                      + juce::String(fromAudio.load()) + " from the audio thread, over " + juce::String(audio.blocks())
                      + " blocks");
}

// A value for p away from its default: another step, or the far side of the range.
float movedValue(const juce::AudioProcessorParameter& p)
{
    const float def = p.getDefaultValue();
    if (stepped(p))
    {
        const float step = 1.0f / (float) (p.getNumSteps() - 1);
        return def + step <= 1.0f + 1.0e-6f ? def + step : def - step;
    }
    return def < 0.5f ? std::min(1.0f, def + 0.6f) : std::max(0.0f, def - 0.6f);
}

// One instance for every parameter: the default state restored and the instance reset before
// each render (the audio check proves a reset renders the same again).
struct MovedRenderer
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock defaults;

    explicit MovedRenderer(Context& context) : instance(context.host.create())
    {
        prepare(*instance, rate, 512);
        instance->getStateInformation(defaults);
    }

    Rendered render(int index, float value, const Input& input)
    {
        instance->setStateInformation(defaults.getData(), (int) defaults.getSize());
        pumpMessages(5);
        if (index >= 0)
            parametersOf(*instance)[index]->setValue(value);
        validate::render(*instance, silence(512), 256);
        resetLikeAHost(*instance);
        // A program the audio thread received is applied on the message thread (the audio
        // thread may not load a preset), within the plug-in's 20 ms check: wait for it.
        pumpMessages(50);
        return validate::render(*instance, input, 512);
    }
};

void eachParameterHeard(Context& context)
{
    const Input input = burst((int) rate * 2, 21);
    MovedRenderer renderer(context);
    const Rendered defaults = renderer.render(-1, 0.0f, input);
    const float noise = largestDifference(defaults.out, renderer.render(-1, 0.0f, input).out);
    expect(noise == 0.0f, "the defaults restored and reset twice render differently (by up to " + juce::String(noise)
                              + "): no parameter can be told heard or not");
    const auto parameters = parametersOf(*renderer.instance);
    juce::StringArray unheard, unlisted;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& p = *parameters[i];
        const auto id = idOf(p);
        const float moved = movedValue(p);
        const Rendered r = renderer.render(i, moved, input);
        expect(allFinite(r.out), id + " at " + juce::String(moved) + ": non-finite output");
        const float d = largestDifference(defaults.out, r.out);
        const bool listed = notHeardAtDefaults.count(p.getName(1024)) > 0;
        if (d <= 1.0e-5f)
        {
            if (! listed)
                unlisted.add("\"" + p.getName(64) + "\" (" + id + ") from " + p.getText(p.getDefaultValue(), 64)
                             + " to " + p.getText(moved, 64));
            unheard.add(p.getName(64));
        }
        else
            expect(! listed, "\"" + p.getName(64) + "\" (" + id
                                 + ") is listed as unheard at the defaults, but moving it"
                                   " changes the output by "
                                 + juce::String(d));
    }
    expect(unlisted.isEmpty(), "moved alone, these change nothing and are not listed as unheard at the defaults: "
                                   + unlisted.joinIntoString(", "));
    context.notes.add(
        juce::String(parameters.size() - unheard.size()) + " parameters change the sound when moved alone"
        + (unheard.isEmpty() ? "" : "; not heard at the defaults, as listed: " + unheard.joinIntoString(", ")));
}
} // namespace

void parameterCheck(Context& context)
{
    auto instance = context.host.create();
    prepare(*instance, rate, 512);
    textRoundTrip(context, *instance);
    eachParameterHeard(context);
    automationWhileRunning(context, *instance);
    instance->releaseResources();
}
} // namespace validate
