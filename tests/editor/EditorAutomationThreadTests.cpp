// Host automation arrives on the audio thread while the editor is open: the knobs must add
// nothing to that thread's work (no heap call, no lock, no message posted to the editor's
// thread) and still show the new values by the editor's next tick. Its own program: the
// counting takes over malloc and the mutex calls of the whole process.
#include "editor/EmraAudioProcessorEditor.h"
#include "editor/KnobTable.h"
#include "processor/EmraAudioProcessor.h"
#include "soak/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
// Moves every parameter from `from` (set here) to `to` on a thread of its own, as the VST3
// client does for the changes a host sends with a block; returns what that thread allocated
// and locked for the move.
audiothread::Counts automateOnAnotherThread(EmraAudioProcessor& processor, float from, float to)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(from);
    audiothread::Counts counts;
    std::thread audio([&] {
        audiothread::Guard guard;
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(to);
        counts = guard.counts();
    });
    audio.join();
    return counts;
}

TEST(EditorAutomationThread, ChangesFromAnotherThreadCostThatThreadNothingAndShowByTheNextTick)
{
    if (! audiothread::countingAvailable())
        GTEST_SKIP() << "a sanitizer owns malloc and locks in this build";

    EmraAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    automateOnAnotherThread(processor, 0.2f, 0.8f); // the framework's own first-use work, done once

    // What a change costs with no editor open: the framework's parameter machinery alone.
    const auto closed = automateOnAnotherThread(processor, 0.3f, 0.7f);
    EXPECT_EQ(closed.allocations, 0u);

    emra::EmraAudioProcessorEditor editor(processor);
    auto& panel = editor.panel;
    const auto open = automateOnAnotherThread(processor, 0.3f, 0.7f);
    EXPECT_EQ(open.allocations, 0u);
    EXPECT_EQ(open.locks, closed.locks) << "the open editor takes locks on the changing thread";

    // The editor's next tick brings every knob to its parameter.
    panel.tick();
    for (int i = 0; i < emra::numKnobs; ++i)
    {
        const auto& spec = emra::knobTable[(size_t) i];
        auto* parameter = processor.parameterState.getParameter(spec.id);
        EXPECT_DOUBLE_EQ(panel.knobs[(size_t) i]->slider.getValue(),
                         (double) parameter->convertFrom0to1(parameter->getValue()))
            << spec.id;
    }
}
} // namespace
