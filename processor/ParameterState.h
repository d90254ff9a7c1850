#pragma once
// The processor's parameter state and the lock that guards its tree.

#include <juce_audio_processors/juce_audio_processors.h>

namespace emra
{
// The host may save or restore state on any thread while the message thread applies a
// preset, loads or saves a preset file or opens the editor. Every read or write of the
// tree outside the framework's own timer (the copy, the replacement, the "factoryProgram"
// property) holds `treeLock`. The audio thread never takes it: it reads the parameters'
// atomics only.
class ParameterState : public juce::AudioProcessorValueTreeState
{
public:
    using juce::AudioProcessorValueTreeState::AudioProcessorValueTreeState;

    // Recursive, so an operation holding it may call another that takes it too.
    juce::CriticalSection treeLock;
};
} // namespace emra
