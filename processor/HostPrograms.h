#pragma once
// The factory presets as the host's program list: a VST3 host lists the 152 presets by
// their numbered names ("001 Tape drift") and chooses one as the preset box does. The
// current program is the factory preset applied last, the tree property "factoryProgram",
// whoever applied it. An LV2 host gets the presets as LV2 presets instead, so there the
// plug-in keeps one nameless program.

#include "processor/ParameterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace emra
{
class HostPrograms : private juce::ValueTree::Listener, private juce::Timer, private juce::AsyncUpdater
{
public:
    // Message thread (the processor's constructor).
    HostPrograms(juce::AudioProcessor& processor, ParameterState& state);
    ~HostPrograms() override;

    int count() const;
    // The index of the factory preset applied last; -1 when none is (a fresh instance, a
    // preset file loaded since), so that choosing the first program still applies it.
    int current() const;
    juce::String name(int index) const;
    // Any thread. Applied at once, except on the thread that processes audio, where nothing
    // is allocated or locked: from there it is applied on the message thread soon after.
    void select(int index);
    // Called at the start of every audio block: marks the thread as the audio thread.
    void processingOnThisThread() noexcept;

    // The ID of the factory preset applied last, 0 when none: what the preset box shows.
    int presetId() const noexcept { return appliedId.load(std::memory_order_acquire); }

private:
    void apply(int index);
    void readAppliedId();
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    ParameterState& state;
    const bool offered;
    std::atomic<int> appliedId { 0 };
    std::atomic<int> pendingIndex { -1 };
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE(HostPrograms)
};
} // namespace emra
