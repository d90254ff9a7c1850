// Replays the fuzzers' seeds and every input they ever found a fault with
// (tests/data/fuzz/<target>/) through the same entry points, in the normal build.
#include "processor/EmraAudioProcessor.h"
#include "processor/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
// Takes only the files directly inside the target's folder and sorts them, because the order of a
// directory listing depends on the file system.
juce::Array<juce::File> fixtures(const char* target)
{
    const juce::File dir = juce::File(EMRA_TEST_DATA_DIR).getChildFile("fuzz").getChildFile(target);
    auto files = dir.findChildFiles(juce::File::findFiles, false);
    files.sort();
    return files;
}

// Checks the shape of the tree rather than particular values, since an input may be accepted,
// partly used or refused. All 38 children must survive either way.
void expectIntactTree(EmraAudioProcessor& processor, const juce::File& input)
{
    EXPECT_EQ(processor.parameterState.state.getType().toString(), "PARAMETERS") << input.getFileName();
    EXPECT_EQ(processor.parameterState.state.getNumChildren(), 38) << input.getFileName();
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE(std::isfinite(parameter->getValue())) << input.getFileName();
}
} // namespace

TEST(FuzzFixtures, HostStateInputsLeaveAValidTree)
{
    const auto files = fixtures("host_state");
    // With no files the loop below would pass without testing anything, so a wrong data path has
    // to fail here.
    ASSERT_FALSE(files.isEmpty());
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        EmraAudioProcessor processor;
        processor.setStateInformation(data.getData(), (int) data.getSize());
        expectIntactTree(processor, file);
    }
}

TEST(FuzzFixtures, PresetFileInputsLeaveAValidTree)
{
    const auto files = fixtures("preset_file");
    ASSERT_FALSE(files.isEmpty());
    for (const auto& file : files)
    {
        // One processor per file, so the state left by one input cannot hide or cause a failure in
        // the next.
        EmraAudioProcessor processor;
        // The result is ignored on purpose: a refused file is as good as a loaded one, as long as
        // the tree stays whole.
        emra::loadPresetFile(processor.parameterState, file);
        expectIntactTree(processor, file);
    }
}
