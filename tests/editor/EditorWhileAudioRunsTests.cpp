// The editor opened, painted and closed again and again while another thread runs audio
// through the processor, as a host does: only the feed and the parameters are shared, and
// nothing is left behind. Built with TSan (scripts/sanitize.sh thread) this proves the two
// threads share nothing but the feed's atomics and the parameter atomics.
#include "editor/EmraAudioProcessorEditor.h"
#include "processor/EmraAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>

namespace
{
// A processor with a second thread running 256-sample blocks through it until the test ends.
class EditorWhileAudioRuns : public ::testing::Test
{
protected:
    // A tone of two sines, or silence, on a buffer of the given number of channels.
    void startAudio(int channels, bool tone)
    {
        processor.prepareToPlay(48000.0, 256);
        audio = std::thread([this, channels, tone] {
            juce::AudioBuffer<float> buffer(channels, 256);
            juce::MidiBuffer midi;
            float phase = 0.0f;
            while (running.load())
            {
                buffer.clear();
                if (tone)
                    for (int i = 0; i < 256; ++i, phase += 0.05f)
                        buffer.setSample(0, i, 0.5f * std::sin(phase)),
                            buffer.setSample(1, i, 0.3f * std::sin(phase * 1.5f));
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });
    }

    void stopAudio()
    {
        running.store(false);
        if (audio.joinable())
            audio.join();
    }

    void TearDown() override { stopAudio(); }

    EmraAudioProcessor processor;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio;
};

TEST_F(EditorWhileAudioRuns, OpenPaintAndCloseAHundredTimes)
{
    startAudio(2, true);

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

    stopAudio();
    EXPECT_GT(blocks.load(), 0);
}

TEST_F(EditorWhileAudioRuns, OpenAndCloseManyTimesLeaveNothingBehind)
{
    // Silence keeps the painted numbers fixed, so the framework's bounded text caches do not
    // fill up while the heap is measured; the feed is still written.
    startAudio(3, false);

    auto cycle = [&] {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        ASSERT_TRUE(image.isValid());
        if (auto* panel = &dynamic_cast<emra::EmraAudioProcessorEditor&>(*editor).panel)
            panel->tick();
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        support::deliverPendingMessages();
    };

    for (int i = 0; i < 5; ++i) // warm the font and glyph caches
        cycle();
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < 30; ++i)
        cycle();
    const auto after = mallinfo2().uordblks;

    stopAudio();

    ::testing::Test::RecordProperty("heapGrowthBytes", std::to_string((long long) after - (long long) before));
    // One leaked panel holds about 500 KB; caches and allocator slack stay far below that.
    EXPECT_LT((long long) after - (long long) before, 256 * 1024);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 0);
}
} // namespace
