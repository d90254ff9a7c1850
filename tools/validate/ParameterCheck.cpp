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

// Parameters that change nothing when moved alone from the defaults, and why.
// clang-format off
const std::map<juce::String, const char*> notHeardAtDefaults {
};
// clang-format on

void textRoundTrip(Context& context, juce::AudioPluginInstance& instance)
{
    int checked = 0;
    for (auto* p : parametersOf(instance))
    {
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
            expect(std::isfinite(back) && back >= 0.0f && back <= 1.0f, where + ": the text \"" + text + "\" reads back as "
                + juce::String(back, 6));
            const auto again = p->getText(back, 1024);
            expect(again == text, where + ": the text \"" + text + "\" reads back as " + juce::String(back, 6)
                + ", shown as \"" + again + "\"");
            if (stepped(*p))
                expect(std::abs(back - onGrid(*p, v)) <= 1.0e-6f, where + ": the text \"" + text + "\" reads back as "
                    + juce::String(back, 6) + ", not its step " + juce::String(onGrid(*p, v), 6));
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
    context.notes.add(juce::String(fromMessage) + " values set from the message thread, " + juce::String(fromAudio.load())
        + " from the audio thread, over " + juce::String(audio.blocks()) + " blocks");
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

Rendered renderMoved(Context& context, int index, float value, const Input& input)
{
    auto instance = context.host.create();
    prepare(*instance, rate, 512);
    if (index >= 0)
    {
        parametersOf(*instance)[index]->setValue(value);
        pumpMessages(5);
    }
    return render(*instance, input, 512);
}

void eachParameterHeard(Context& context)
{
    const Input input = burst((int) rate * 2, 21);
    const Rendered defaults = renderMoved(context, -1, 0.0f, input);
    auto probe = context.host.create();
    const auto parameters = parametersOf(*probe);
    juce::StringArray unheard;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& p = *parameters[i];
        const auto id = idOf(p);
        const float moved = movedValue(p);
        const Rendered r = renderMoved(context, i, moved, input);
        expect(allFinite(r.out), id + " at " + juce::String(moved) + ": non-finite output");
        const float d = largestDifference(defaults.out, r.out);
        const bool listed = notHeardAtDefaults.count(id) > 0;
        if (d <= 1.0e-5f)
        {
            expect(listed, "\"" + p.getName(64) + "\" (" + id + ") moved alone from " + p.getText(p.getDefaultValue(), 64)
                + " to " + p.getText(moved, 64) + " changes nothing, and is not listed as unheard at the defaults");
            unheard.add(id);
        }
        else
            expect(! listed, "\"" + p.getName(64) + "\" (" + id + ") is listed as unheard at the defaults, but moving it"
                " changes the output by " + juce::String(d));
    }
    context.notes.add(juce::String(parameters.size() - unheard.size()) + " parameters change the sound when moved alone"
        + (unheard.isEmpty() ? "" : "; not heard at the defaults, as listed: " + unheard.joinIntoString(", ")));
}
} // namespace

void parameterCheck(Context& context)
{
    auto instance = context.host.create();
    prepare(*instance, rate, 512);
    automationWhileRunning(context, *instance);
    textRoundTrip(context, *instance);
    instance->releaseResources();
    instance.reset();
    eachParameterHeard(context);
}
} // namespace validate
