// Host state: the binary blob the host stores, its round trip, and every malformed blob
// leaving the current state untouched.
#include "processor/EmraAudioProcessor.h"

#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

namespace
{
using probe::allValues;
using probe::set;
using probe::value;

// A blob as the framework writes it: "VC2!", a length, the text, a zero byte.
juce::MemoryBlock blob(const juce::String& xmlText, std::optional<uint32_t> lengthField = std::nullopt)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt((int) lengthField.value_or((uint32_t) xmlText.getNumBytesAsUTF8()));
    out << xmlText;
    out.writeByte(0);
    return block;
}

const juce::String validTree = R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS factoryProgram="7"><PARAM id="feedback" value="0.9"/><PARAM id="shape" value="3.0"/></PARAMETERS>)";
} // namespace

TEST(HostState, BlobIsTheFrameworksBinaryXmlFormat)
{
    EmraAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    EXPECT_EQ((size_t) juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    const juce::String text(juce::CharPointer_UTF8(bytes + 8), block.getSize() - 9);
    EXPECT_FALSE(text.containsChar('\n'));
    EXPECT_TRUE(text.startsWith("<?xml"));
    auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    EXPECT_EQ(xml->getNumChildElements(), 38);
    EXPECT_FALSE(xml->hasAttribute("factoryProgram")); // a fresh instance has none
}

TEST(HostState, AnotherInstanceRestoresEveryParameterAndTheFactoryProgram)
{
    EmraAudioProcessor source;
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost(0.77f); // off every default, snapped per parameter
    set(source, "phaseInvert", 0.0f);
    source.parameterState.state.setProperty("factoryProgram", 12, nullptr);

    juce::MemoryBlock block;
    source.getStateInformation(block);
    EmraAudioProcessor restored;
    restored.setStateInformation(block.getData(), (int) block.getSize());

    EXPECT_EQ(allValues(restored), allValues(source));
    EXPECT_EQ(value(restored, "phaseInvert"), 0.0f);
    EXPECT_EQ((int) restored.parameterState.state.getProperty("factoryProgram"), 12);
    EXPECT_NE(allValues(restored), allValues(*std::make_unique<EmraAudioProcessor>()));
}

TEST(HostState, MalformedBlobsChangeNothing)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    auto wrongMagic = blob(validTree);
    static_cast<char*>(wrongMagic.getData())[3] = '?';
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock("VC2!\x10\0\0\0", 8) },
        { "wrong magic", wrongMagic },
        { "length 0", blob(validTree, 0u) },
        { "negative length", blob(validTree, 0x80000000u) },
        { "garbage text", blob("this is not xml <<<") },
        { "binary garbage", juce::MemoryBlock("VC2!\x05\0\0\0\xff\xfe\x00\x01\x02", 13) },
        { "other root tag", blob(R"(<STATE><PARAM id="feedback" value="0.9"/></STATE>)") },
        { "truncated xml", blob(validTree.substring(0, 60)) },
        // Read once the engine would play 0.05 and the next save would write 0.7.
        { "a repeated value", blob(R"(<PARAMETERS><PARAM id="feedback" value="0.05" value="0.7"/></PARAMETERS>)") },
        { "a repeated id", blob(R"(<PARAMETERS><PARAM id="feedback" id="shape" value="3"/></PARAMETERS>)") },
        { "a repeated tree property", blob(R"(<PARAMETERS factoryProgram="2" factoryProgram='9'/>)") },
    };
    for (const auto& c : cases)
    {
        EmraAudioProcessor processor;
        set(processor, "feedback", 0.25f);
        const auto before = allValues(processor);
        processor.setStateInformation(c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ(allValues(processor), before) << c.what;
        EXPECT_FALSE(processor.parameterState.state.hasProperty("factoryProgram")) << c.what;
        EXPECT_EQ(processor.parameterState.state.getType().toString(), "PARAMETERS") << c.what;
    }
    EmraAudioProcessor processor;
    processor.setStateInformation(nullptr, 100);
    EXPECT_EQ(value(processor, "feedback"), 0.32f);
}

TEST(HostState, PartialOddlyCasedAndOutOfRangeTreesAreTakenAsFarAsTheyMakeSense)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        float feedback, shape, delayTime;
    };
    const juce::String lower = R"(<parameters><PARAM id="feedback" value="0.9"/></parameters>)";
    const juce::String outOfRange = R"(<PARAMETERS><PARAM id="feedback" value="7"/><PARAM id="shape" value="-3"/>)"
                                    R"(<PARAM id="noSuchThing" value="1"/></PARAMETERS>)";
    const juce::String notNumbers =
        R"(<PARAMETERS factoryProgram="7e999999999"><PARAM id="feedback" value="0.5e99999999999"/>)"
        R"(<PARAM id="shape" value="two"/><PARAM id="delayTime" value="-1e-3"/></PARAMETERS>)";
    const juce::String notFinite = R"(<PARAMETERS><PARAM id="feedback" value="nan"/><PARAM id="shape" value="inf"/>)"
                                   R"(<PARAM id="delayTime" value="0.1"/></PARAMETERS>)";
    const Case cases[] = {
        // Parameters the tree does not name keep their values (delayTime was set to 0.6).
        { "missing PARAMs", blob(validTree), 0.9f, 3.0f, 0.6f },
        { "lower-case root", blob(lower), 0.9f, 0.0f, 0.6f },
        { "length beyond the data", blob(validTree, 100000u), 0.9f, 3.0f, 0.6f },
        { "out of range, unknown id", blob(outOfRange), 1.0f, 0.0f, 0.6f },
        { "non-finite values keep the current ones", blob(notFinite), 0.32f, 0.0f, 0.1f },
        { "what is no plain number keeps the current value", blob(notNumbers), 0.32f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        EmraAudioProcessor processor;
        set(processor, "delayTime", 0.6f);
        processor.setStateInformation(c.data.getData(), (int) c.data.getSize());
        EXPECT_FLOAT_EQ(value(processor, "feedback"), c.feedback) << c.what;
        EXPECT_FLOAT_EQ(value(processor, "shape"), c.shape) << c.what;
        EXPECT_FLOAT_EQ(value(processor, "delayTime"), c.delayTime) << c.what;
        // The tree keeps its own type and all 38 children whatever the blob held.
        EXPECT_EQ(processor.parameterState.state.getType().toString(), "PARAMETERS") << c.what;
        const auto program = processor.parameterState.state["factoryProgram"].toString();
        EXPECT_TRUE(program.isEmpty() || program == "7") << c.what;
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "PARAMETERS") << c.what;
    }
}

TEST(HostState, BlobsFromParametersAtTheirExtremesRoundTrip)
{
    for (const float end : { 0.0f, 1.0f })
    {
        EmraAudioProcessor source;
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost(end);
        juce::MemoryBlock block;
        source.getStateInformation(block);

        EmraAudioProcessor restored;
        restored.setStateInformation(block.getData(), (int) block.getSize());
        EXPECT_EQ(allValues(restored), allValues(source)) << "every parameter at " << end;
        juce::MemoryBlock again;
        restored.getStateInformation(again);
        EXPECT_EQ(again, block) << "every parameter at " << end;
    }
}

// A host may leave any parameter at an off-grid position (a switch at 0.8376 is on). After a
// restore, whether the restored value differs or equals the one held, every parameter the
// host reads is exactly the restored value.
TEST(HostState, AfterARestoreEveryParameterReportsExactlyTheRestoredValue)
{
    const float offGrid[] = { 0.8376f, 0.282f, 0.861f, 0.459f, 0.748f, 0.772f, 0.0421f };
    for (const float raw : offGrid)
    {
        EmraAudioProcessor fresh;
        juce::MemoryBlock defaults;
        fresh.getStateInformation(defaults);

        EmraAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(raw);
        juce::MemoryBlock own;
        processor.getStateInformation(own);

        for (const auto* restored : { &own, &defaults })
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost(raw);
            processor.setStateInformation(restored->getData(), (int) restored->getSize());
            const auto xml = juce::AudioProcessor::getXmlFromBinary(restored->getData(), (int) restored->getSize());
            ASSERT_NE(xml, nullptr);
            for (auto* child : xml->getChildIterator())
            {
                auto* parameter = processor.parameterState.getParameter(child->getStringAttribute("id"));
                ASSERT_NE(parameter, nullptr);
                const float expected = parameter->convertTo0to1((float) child->getDoubleAttribute("value"));
                EXPECT_EQ(parameter->getValue(), expected)
                    << parameter->getName(64) << " set to " << raw << (restored == &own ? ", own" : ", defaults");
            }
        }
    }
}
