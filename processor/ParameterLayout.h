#pragma once
// Builds the host parameter layout from the one parameter table.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
}
