// The factory presets as the host's programs: 152 of them by their numbered names, each
// applying the values the preset box gives, the current one following "factoryProgram"
// whoever set it, and a program chosen off the message thread applied on it.
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"
#include "support/MessagePump.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// What the host hears back: gestures, and the plug-in saying its program changed.
struct HostRecorder : juce::AudioProcessorListener
{
    int gestures = 0, programChanges = 0, stateChanges = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
};

// The values the preset box leaves for preset `id`.
std::vector<float> boxValues(int id)
{
    EmraAudioProcessor reference;
    factory::apply(reference.parameterState, id);
    return probe::allValues(reference);
}
} // namespace

TEST(HostPrograms, The152FactoryPresetsByTheirNumberedNames)
{
    EmraAudioProcessor processor;
    ASSERT_EQ(processor.getNumPrograms(), 152);
    const std::pair<int, const char*> names[] = {
        { 0, "001 Tape drift" },
        { 15, "016 Valve bus / Wide" },
        { 16, "017 Regeneration" },
        { 23, "024 Fog / Wide" },
        { 151, "152 Feedback Lab \xc2\xb7 Tide" },
        { -1, "" },
        { 152, "" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(processor.getProgramName(index), juce::String(juce::CharPointer_UTF8(name))) << index;
    EXPECT_EQ(processor.getProgramName(24),
              "025 Tape Slap " + juce::String(juce::CharPointer_UTF8("\xc2\xb7")) + " Close");
    for (int index = 0; index < 152; ++index)
        EXPECT_EQ(processor.getProgramName(index), factory::numberedName(index + 1));

    processor.changeProgramName(3, "renamed");
    EXPECT_EQ(processor.getProgramName(3), "004 Dark BBD / Wide");
}

TEST(HostPrograms, ChoosingOneGivesTheBoxsValuesWithoutGestures)
{
    EmraAudioProcessor processor;
    HostRecorder host;
    processor.addListener(&host);
    EXPECT_EQ(processor.getCurrentProgram(), -1) << "a fresh instance has no program yet";

    // The first program too: a host that skips choosing the current one still applies it.
    for (int index : { 0, 4, 16, 24, 151, 0 })
    {
        SCOPED_TRACE(index);
        probe::set(processor, "feedback", 0.05f); // an edit the program replaces
        host = {};
        processor.setCurrentProgram(index);
        EXPECT_EQ(probe::allValues(processor), boxValues(index + 1));
        EXPECT_EQ(processor.getCurrentProgram(), index);
        EXPECT_EQ((int) processor.parameterState.state[factory::programProperty], index + 1);
        // The host chose it: nothing is echoed back as an edit.
        EXPECT_EQ(host.gestures, 0);
        EXPECT_EQ(host.stateChanges, 0);
    }

    const auto before = probe::allValues(processor);
    for (int index : { -1, 152, 1000 })
        processor.setCurrentProgram(index);
    EXPECT_EQ(probe::allValues(processor), before);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    processor.removeListener(&host);
}

TEST(HostPrograms, CurrentProgramFollowsFactoryProgramWhoeverSetIt)
{
    EmraAudioProcessor processor;
    HostRecorder host;
    processor.addListener(&host);

    factory::apply(processor.parameterState, 7); // the preset box
    EXPECT_EQ(processor.getCurrentProgram(), 6);
    support::deliverPendingMessages();
    EXPECT_EQ(host.programChanges, 1) << "the host's program follows the box";

    EmraAudioProcessor other;
    factory::apply(other.parameterState, 130);
    juce::MemoryBlock state;
    other.getStateInformation(state);
    processor.setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_EQ(processor.getCurrentProgram(), 129);

    const auto file = juce::File::createTempFile(".xml");
    ASSERT_TRUE(emra::savePresetFile(other.parameterState, file));
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    file.deleteFile();
    EXPECT_EQ(processor.getCurrentProgram(), -1) << "a preset file is no factory preset";

    // Values a host state may carry that name no preset.
    for (const juce::var& stored : { juce::var(0), juce::var(153), juce::var(-4), juce::var("12"), juce::var(2.0) })
    {
        processor.parameterState.state.setProperty(factory::programProperty, stored, nullptr);
        const int id = (int) stored;
        EXPECT_EQ(processor.getCurrentProgram(), id >= 1 && id <= 152 ? id - 1 : -1) << stored.toString();
    }
    processor.removeListener(&host);
}

// On the thread that processes audio nothing may allocate or lock: a program chosen there is
// applied on the message thread. Any other thread (a host's UI thread) applies it at once.
namespace
{
// An audio thread that plays a block, chooses a program and stays alive until the test ends,
// as a host's audio thread does; constructed once the choice is made.
struct AudioThreadChoosing
{
    AudioThreadChoosing(EmraAudioProcessor& processor, int program)
        : thread([this, &processor, program] {
              juce::AudioBuffer<float> buffer(2, 64);
              buffer.clear();
              juce::MidiBuffer midi;
              processor.processBlock(buffer, midi);
              processor.setCurrentProgram(program);
              chosen = true;
              while (! done)
                  juce::Thread::sleep(1);
          })
    {
        while (! chosen)
            juce::Thread::sleep(1);
    }
    ~AudioThreadChoosing()
    {
        done = true;
        thread.join();
    }
    std::atomic<bool> chosen { false }, done { false };
    std::thread thread;
};
} // namespace

TEST(HostPrograms, OnTheAudioThreadAChoiceWaitsForTheMessageThread)
{
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    const auto before = probe::allValues(processor);

    // The audio thread stays alive throughout, as a host's does.
    AudioThreadChoosing audio(processor, 10);
    EXPECT_EQ(probe::allValues(processor), before) << "nothing is applied on the audio thread";
    EXPECT_EQ(processor.getCurrentProgram(), -1);

    for (int i = 0; i < 400 && processor.getCurrentProgram() != 10; ++i)
    {
        support::deliverPendingMessages();
        juce::Thread::sleep(5);
    }
    EXPECT_EQ(processor.getCurrentProgram(), 10);
    EXPECT_EQ(probe::allValues(processor), boxValues(11));

    std::thread ui([&processor] { processor.setCurrentProgram(20); });
    ui.join();
    EXPECT_EQ(processor.getCurrentProgram(), 20);
    EXPECT_EQ(probe::allValues(processor), boxValues(21));
}

// A program the audio thread received and a state the host restores after it: the restore
// wins, the program waiting for the message thread is dropped.
TEST(HostPrograms, AStateRestoredAfterAnAudioThreadChoiceWins)
{
    EmraAudioProcessor source;
    factory::apply(source.parameterState, 88);
    juce::MemoryBlock state;
    source.getStateInformation(state);

    EmraAudioProcessor processor;
    AudioThreadChoosing audio(processor, 20);
    processor.setStateInformation(state.getData(), (int) state.getSize());
    for (int i = 0; i < 20; ++i) // several of the pending check's periods
    {
        support::deliverPendingMessages();
        juce::Thread::sleep(5);
    }
    EXPECT_EQ(processor.getCurrentProgram(), 87);
    EXPECT_EQ(probe::allValues(processor), boxValues(88));
}
