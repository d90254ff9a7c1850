#pragma once
// Builds the host parameter layout from the one parameter table.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The parameter state starts its values unrounded, but a value set through a parameter lands
// on the parameter's steps (Tube level's 0.78 as 0.78000003, not 0.78000009): a fresh
// instance would then hold other bits than the same default restored or set by a host, and
// a host that compares its ports with the plug-in's values counts the difference as an edit.
// This starts every value where setting it would leave it.
void startValuesOnTheirSteps(juce::AudioProcessorValueTreeState& state);
}
