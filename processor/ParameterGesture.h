#pragma once
// Sets one parameter, in its own units, as one complete host change gesture.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
// Unknown IDs are ignored.
inline void setAsGesture(juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter(id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }
}
} // namespace emra
