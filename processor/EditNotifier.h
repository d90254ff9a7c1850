#pragma once
// Tells the host that the plug-in's state changed whenever the editor changes it, so a
// host that keeps sessions marks its session modified and asks before quitting. A change
// from the editor ends in a parameter gesture (a knob let go, a tab or button clicked,
// each parameter of a chosen preset) or, for a preset file, in a call to notifyHost().
// The host's own parameter changes and state restores come without gestures and are
// not echoed back to it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
class EditNotifier : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditNotifier(juce::AudioProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }

    ~EditNotifier() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }

    void notifyHost()
    {
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged(true));
    }

private:
    void parameterValueChanged(int, float) override {}

    void parameterGestureChanged(int, bool starting) override
    {
        if (! starting)
            notifyHost();
    }

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(EditNotifier)
};
} // namespace emra
