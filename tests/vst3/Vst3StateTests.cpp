// The built EMRA.vst3 in a host: the framework's VST3 hosting loads the bundle and hands
// state to the plug-in through IComponent::setState and IEditController::setComponentState,
// and reads the parameters back through the edit controller, as a DAW does.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadEmra()
{
    const char* bundle = std::getenv("EMRA_VST3");
    if (bundle == nullptr)
        return {};
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle);
    if (types.isEmpty())
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 512);
    return instance;
}

// The bytes the plug-in's component hands the host, and the host's own wrapping of them.
juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock bytes;
    if (xml != nullptr)
        if (const auto* child = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(child->getAllSubText());
    return bytes;
}

void setComponentState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(bytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
}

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
// was, and the host reads the same values as before.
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

    // Blobs that are little more than the tag.
    for (size_t zeros : { 0, 8, 15, 16, 24 })
    {
        juce::MemoryBlock tiny(zeros, true);
        tiny.append(privateTag, tagSize);
        setComponentState(*plugin, tiny);
        EXPECT_EQ(hostValues(*plugin), before) << zeros << " bytes before the tag";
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
