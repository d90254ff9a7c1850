// The built EMRA.vst3 in a host: the framework's VST3 hosting loads the bundle and hands
// state to the plug-in through IComponent::setState and IEditController::setComponentState,
// and reads the parameters back through the edit controller, as a DAW does.
#include "support/MessagePump.h"
#include "support/Vst3Host.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
using vst3host::componentState;
using vst3host::loadEmra;
using vst3host::setComponentState;

std::vector<float> hostValues(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    return nullptr;
}

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadEmra();
        ASSERT_NE(plugin, nullptr) << "EMRA_VST3 must name the built EMRA.vst3 bundle";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

constexpr const char* privateTag = "JUCEPrivateData";
} // namespace

// The wrapper's trailing section ends in an eight-byte size and its tag. Sizes that do not
// fit the blob (the largest an int holds crashed the host before) leave the state as it
// was, and the host reads the same values as before. Sections that fit but claim more than
// they hold (they hung the host or reserved gigabytes before) are read as far as they go,
// and the plug-in's own part restores.
TEST_F(Vst3Host, APrivateSectionSizeThatDoesNotFitLeavesTheStateUntouched)
{
    auto* feedback = parameterNamed(*plugin, "Feedback");
    ASSERT_NE(feedback, nullptr);
    const auto saved = componentState(*plugin);
    const size_t tagSize = std::strlen(privateTag);
    ASSERT_GT(saved.getSize(), tagSize + 16);
    ASSERT_EQ(std::memcmp((const char*) saved.getData() + saved.getSize() - tagSize, privateTag, tagSize), 0);
    const size_t sizeAt = saved.getSize() - tagSize - 8;

    feedback->setValueNotifyingHost(0.9f);
    const auto before = hostValues(*plugin);
    const auto stateBefore = componentState(*plugin);

    const uint64_t hostileSizes[] = { 0x7fffffffull,          0xffffffffull,         0x100000000ull,
                                      0x8000000000000000ull,  0xffffffffffffffffull, (uint64_t) sizeAt - 7,
                                      (uint64_t) sizeAt + 100 };
    for (const auto size : hostileSizes)
    {
        auto hostile = saved;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian(size);
        std::memcpy((char*) hostile.getData() + sizeAt, &littleEndian, 8);
        setComponentState(*plugin, hostile);
        EXPECT_EQ(hostValues(*plugin), before) << "private size " << size;
        EXPECT_EQ(componentState(*plugin), stateBefore) << "private size " << size;
    }

    // Sections that fit but whose counts the data cannot hold (2^31 properties in a few
    // bytes, 2^31 children, a binary value of 2 GB), and a tree nested 300,000 deep.
    uint64_t savedSection = 0;
    std::memcpy(&savedSection, (const char*) saved.getData() + sizeAt, 8);
    const size_t pluginPart = sizeAt - 8 - (size_t) juce::ByteOrder::swapIfBigEndian(savedSection);
    const auto withSection = [&](const juce::MemoryBlock& section) {
        juce::MemoryBlock blob(saved.getData(), pluginPart);
        blob.append("\0\0\0\0\0\0\0\0", 8);
        blob.append(section.getData(), section.getSize());
        const auto sectionSize = juce::ByteOrder::swapIfBigEndian((uint64_t) section.getSize());
        blob.append(&sectionSize, 8);
        blob.append(privateTag, tagSize);
        return blob;
    };
    // The wrapper's tree of that name, then these bytes (counts are the framework's compressed
    // integers: a byte count, then the bytes).
    const auto tree = [](std::initializer_list<uint8_t> bytes, int repeats = 1) {
        juce::MemoryOutputStream out;
        out << privateTag;
        out.writeByte(0);
        for (int i = 0; i < repeats; ++i)
            for (const auto byte : bytes)
                out.writeByte((char) byte);
        return out.getMemoryBlock();
    };
    const std::pair<const char*, juce::MemoryBlock> hostileSections[] = {
        { "2^31 properties", tree({ 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "2^31 children", tree({ 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "a binary value of 2 GB", tree({ 1, 1, 'B', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8 }) },
        { "an array of 2^31 elements", tree({ 1, 1, 'B', 0, 1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "children nested 300,000 deep", tree({ 0, 1, 1, 'a', 0 }, 300000) },
    };
    // The plug-in's own part of such a blob is whole: it restores as saved.
    setComponentState(*plugin, saved);
    const auto restored = hostValues(*plugin);
    for (const auto& [what, section] : hostileSections)
    {
        feedback->setValueNotifyingHost(0.9f);
        setComponentState(*plugin, withSection(section));
        EXPECT_EQ(hostValues(*plugin), restored) << what;
    }

    // Blobs that are little more than the tag.
    feedback->setValueNotifyingHost(0.9f);
    const auto beforeTiny = hostValues(*plugin);
    for (size_t zeros : { 0, 8, 15, 16, 24 })
    {
        juce::MemoryBlock tiny(zeros, true);
        tiny.append(privateTag, tagSize);
        setComponentState(*plugin, tiny);
        EXPECT_EQ(hostValues(*plugin), beforeTiny) << zeros << " bytes before the tag";
    }
}

// The mended check keeps every blob the wrapper writes: a saved state restores in full.
TEST_F(Vst3Host, ASavedStateStillRestores)
{
    auto* feedback = parameterNamed(*plugin, "Feedback");
    ASSERT_NE(feedback, nullptr);
    feedback->setValueNotifyingHost(0.75f);
    const auto saved = componentState(*plugin);
    feedback->setValueNotifyingHost(0.1f);
    setComponentState(*plugin, saved);
    EXPECT_FLOAT_EQ(feedback->getValue(), 0.75f);
}

// A host may set any parameter to an off-grid position (a switch at 0.8376 is on). After a
// restore every parameter the host reads is exactly the restored value, the same as an
// instance that restored the blob from its defaults reads, and switches and steps sit on
// their grid.
TEST_F(Vst3Host, AfterARestoreTheHostReadsExactlyTheRestoredValues)
{
    for (const float raw : { 0.8376f, 0.282f, 0.861f, 0.459f, 0.748f, 0.772f })
    {
        for (auto* parameter : plugin->getParameters())
            parameter->setValue(raw);
        const auto saved = componentState(*plugin);
        for (auto* parameter : plugin->getParameters())
            parameter->setValue(raw);
        setComponentState(*plugin, saved);

        auto reference = loadEmra();
        ASSERT_NE(reference, nullptr);
        setComponentState(*reference, saved);
        const auto expected = hostValues(*reference);
        const auto read = hostValues(*plugin);
        ASSERT_EQ(read.size(), expected.size());
        for (size_t i = 0; i < read.size(); ++i)
        {
            auto* parameter = plugin->getParameters()[(int) i];
            EXPECT_EQ(read[i], expected[i]) << parameter->getName(64) << " set to " << raw;
            if (const int steps = parameter->getNumSteps(); steps > 1 && steps < 100)
            {
                EXPECT_EQ(read[i] * (float) (steps - 1), std::round(read[i] * (float) (steps - 1)))
                    << parameter->getName(64) << " is off its grid after a restore: " << read[i];
            }
        }
    }
}

// Every input the VST3 state fuzz target keeps (tests/data/fuzz/vst3_state/) goes through
// IComponent::setState and leaves a plug-in that still gives a state and parameters in range.
TEST_F(Vst3Host, FuzzInputsLeaveAPluginThatSavesAState)
{
    const juce::File dir = juce::File(EMRA_TEST_DATA_DIR).getChildFile("fuzz").getChildFile("vst3_state");
    auto files = dir.findChildFiles(juce::File::findFiles, false);
    files.sort();
    ASSERT_FALSE(files.isEmpty());
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        setComponentState(*plugin, data);
        EXPECT_GT(componentState(*plugin).getSize(), 9u) << file.getFileName();
        for (auto* parameter : plugin->getParameters())
        {
            const float v = parameter->getValue();
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << file.getFileName() << ": " << parameter->getName(64);
        }
    }
}

// The editor torn down while the host automates every parameter from another thread and
// the audio thread runs, then the plug-in deleted: cycle after cycle, as a validator's
// editor automation does before it ends. EMRA_EDITOR_CYCLES sets the number of cycles.
namespace
{
// The host's loop for about `ms` milliseconds: messages, timers, X events.
void runMessageLoopFor(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    do
    {
        support::deliverPendingMessages();
        juce::Thread::sleep(2);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace

TEST(Vst3Editor, TeardownWhileAutomationRuns)
{
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
        GTEST_SKIP() << "the editor needs an X display (scripts/test.sh starts Xvfb)";
    const char* cyclesText = std::getenv("EMRA_EDITOR_CYCLES");
    const int cycles = cyclesText != nullptr ? std::atoi(cyclesText) : 8;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto plugin = loadEmra();
        ASSERT_NE(plugin, nullptr) << "EMRA_VST3 must name the built EMRA.vst3 bundle";
        std::atomic<bool> running { true };
        std::thread audio([&] {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running)
            {
                buffer.clear();
                plugin->processBlock(buffer, midi);
            }
        });
        std::thread automation([&] {
            juce::Random random(cycle);
            while (running)
                for (auto* parameter : plugin->getParameters())
                    parameter->setValueNotifyingHost(random.nextFloat());
        });

        support::ignoreXErrorsLikeAHost(); // a bare Xvfb has no window manager
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        runMessageLoopFor(150 + 37 * (cycle % 5));
        editor.reset();
        runMessageLoopFor(20 * (cycle % 3));

        running = false;
        audio.join();
        automation.join();
        plugin->releaseResources();
        plugin.reset();
        runMessageLoopFor(10);
    }
}

// The host asks the tail through IAudioProcessor::getTailSamples: the settings' own, and
// endless once the feedback reaches the point where the loop sustains itself.
TEST_F(Vst3Host, TheHostReadsATailThatFollowsTheSettings)
{
    const auto process = [this] {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock(buffer, midi); // delivers the host's parameter changes
    };
    auto* feedback = parameterNamed(*plugin, "Feedback");
    ASSERT_NE(feedback, nullptr);
    feedback->setValueNotifyingHost(0.0f);
    process();
    const double dry = plugin->getTailLengthSeconds();
    EXPECT_GT(dry, 0.0);
    EXPECT_LT(dry, 1.0);
    feedback->setValueNotifyingHost(0.6f);
    process();
    EXPECT_GT(plugin->getTailLengthSeconds(), dry);
    feedback->setValueNotifyingHost(1.0f);
    process();
    EXPECT_TRUE(std::isinf(plugin->getTailLengthSeconds()));
}
