// Sessions and preset files saved while the stepped parameters were plain stepped floats
// (and effectMode, range and cvSource carried longer item names) load to the very values
// they were saved with: a choice's stored value is its item index, as the step was.
//
// The fixtures were written by that build itself: the state blob from the VST3 chunk of an
// Ardour 7 session with every parameter moved off its default (the save half of
// host.ardour_vst3), the preset file by emra-export-presets.
#include "processor/EmraAudioProcessor.h"
#include "processor/PresetFile.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
juce::File fixture(const char* name)
{
    return juce::File(EMRA_TEST_DATA_DIR).getChildFile("saved_before_named_steps").getChildFile(name);
}

// The "value" of every PARAM child, as the file holds it.
std::map<juce::String, float> storedValues(const juce::XmlElement& root)
{
    std::map<juce::String, float> values;
    for (auto* param : root.getChildWithTagNameIterator("PARAM"))
        values[param->getStringAttribute("id")] = (float) param->getStringAttribute("value").getDoubleValue();
    return values;
}

void expectHolds(EmraAudioProcessor& processor, const std::map<juce::String, float>& stored)
{
    ASSERT_EQ(stored.size(), (size_t) soldra::numParameters);
    for (const char* id : soldra::engineOrderIds)
    {
        ASSERT_EQ(stored.count(id), 1u) << id;
        EXPECT_EQ(probe::value(processor, id), stored.at(id)) << id;
    }
}
} // namespace

TEST(SavedBeforeNamedSteps, AStateBlobRestoresEveryValueAndSavesBackTheSameBytes)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE(fixture("ardour-vst3-state.bin").loadFileAsData(blob));
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize());
    ASSERT_NE(xml, nullptr);
    const auto stored = storedValues(*xml);
    // The blob moves every stepped parameter off its first value.
    for (const char* id : { "effectMode", "range", "cvSource", "syncTime", "negative", "shape", "sync", "target",
                            "tubePath", "filterPath", "cross" })
        EXPECT_GT(stored.at(id), 0.0f) << id;

    EmraAudioProcessor processor;
    processor.setStateInformation(blob.getData(), (int) blob.getSize());
    expectHolds(processor, stored);

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    EXPECT_EQ(saved, blob);
}

TEST(SavedBeforeNamedSteps, APresetFileLoadsEveryValue)
{
    const auto file = fixture("094 Steel Teeth - Hollow.xml");
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    const auto stored = storedValues(*xml);
    for (const char* id : { "effectMode", "negative", "shape", "target", "tubePath", "filterPath", "phaseInvert" })
        EXPECT_GT(stored.at(id), 0.0f) << id;

    EmraAudioProcessor processor;
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    expectHolds(processor, stored);
}
