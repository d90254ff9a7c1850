// The host saving and restoring state on a thread of its own while the message thread
// applies factory presets, loads and saves preset files and opens the editor, with audio
// running on a third thread, as a host may do at any moment. Every one of those reads or
// writes the parameter tree, so this crashes unless each of them holds the tree lock.
// The suite runs a short form; scripts/sanitize.sh thread runs a long one under TSan
// (EMRA_STATE_RACE_ROUNDS sets the number of rounds).
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
int rounds()
{
    const char* text = std::getenv("EMRA_STATE_RACE_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 1000;
}

// The state of a processor with preset `id` applied, as the host would store it.
juce::MemoryBlock stateWithPreset(int id)
{
    EmraAudioProcessor source;
    factory::apply(source.parameterState, id);
    juce::MemoryBlock block;
    source.getStateInformation(block);
    return block;
}
} // namespace

TEST(HostStateRace, StateRestoredOnOneThreadWhilePresetsAreAppliedOnAnother)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("emra-state-race-" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    const auto presetFile = folder.getChildFile("Night.xml");
    {
        EmraAudioProcessor source;
        factory::apply(source.parameterState, 40);
        ASSERT_TRUE(emra::savePresetFile(source.parameterState, presetFile));
    }
    const juce::MemoryBlock states[] = { stateWithPreset(7), stateWithPreset(90) };

    EmraAudioProcessor processor;
    processor.prepareToPlay(48000, 256);

    std::atomic<bool> running { true };
    std::atomic<long> restores { 0 }, blocks { 0 };
    std::thread host([&] {
        juce::MemoryBlock saved;
        while (running.load())
        {
            const auto& state = states[restores.load() % 2];
            processor.setStateInformation(state.getData(), (int) state.getSize());
            processor.getStateInformation(saved);
            restores.fetch_add(1);
        }
    });
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            buffer.setSample(0, 0, 0.5f);
            processor.processBlock(buffer, midi);
            blocks.fetch_add(1);
        }
    });

    // Both threads are under way before the presets start.
    while (restores.load() == 0 || blocks.load() == 0)
        std::this_thread::yield();
    const int total = rounds();
    for (int round = 0; round < total; ++round)
    {
        factory::apply(processor.parameterState, 1 + round % factory::lastPreset);
        if (round % 10 == 3)
        {
            EXPECT_TRUE(emra::loadPresetFile(processor.parameterState, presetFile).has_value());
        }
        if (round % 10 == 6)
        {
            EXPECT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile("saved")));
        }
        if (round % 50 == 9)
            std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditorIfNeeded()).reset();
    }
    running.store(false);
    host.join();
    audio.join();

    EXPECT_GT(blocks.load(), 0);
    const auto& tree = processor.parameterState.state;
    EXPECT_EQ(tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ(tree.getNumChildren(), soldra::numParameters);
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE(std::isfinite(parameter->getValue()));
    folder.deleteRecursively();
}
