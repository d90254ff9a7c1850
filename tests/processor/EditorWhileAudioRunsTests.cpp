// The editor opened, painted and closed again and again while another thread runs
// audio through the processor, as a host does. Built with TSan (scripts/sanitize.sh
// thread) this proves the two threads share nothing but the feed's atomics and the
// parameter atomics.
#include "processor/EmraAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

TEST(EditorWhileAudioRuns, OpenPaintAndCloseAHundredTimes)
{
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000, 256);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        while (running.load())
        {
            for (int i = 0; i < 256; ++i, phase += 0.05f)
                buffer.setSample(0, i, 0.5f * std::sin(phase)), buffer.setSample(1, i, 0.3f * std::sin(phase * 1.5f));
            processor.processBlock(buffer, midi);
            blocks.fetch_add(1);
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setSize(1290, 780);
        // A knob turn on the message thread while audio runs.
        processor.parameterState.getParameter("feedback")->setValueNotifyingHost((float) (round % 10) / 10.0f);
        // Paints read the scopes, meters and glow while the audio thread writes them.
        for (int paint = 0; paint < 2; ++paint)
        {
            juce::Image image(juce::Image::ARGB, 1290, 780, true);
            juce::Graphics g(image);
            editor->paintEntireComponent(g, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
    }

    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}
