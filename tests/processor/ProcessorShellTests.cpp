// What the host asks the processor about itself: buses, tail, programs, MIDI, editor.
#include "processor/EmraAudioProcessor.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layout(Set in, Set out, std::optional<Set> cv = std::nullopt)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    if (cv)
        l.inputBuses.add(*cv);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(ProcessorShell, AcceptsMonoOrStereoMainBusesAndAMonoOrDisabledSideChain)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo in, stereo out", layout(Set::stereo(), Set::stereo()), true },
        { "mono in, mono out", layout(Set::mono(), Set::mono()), true },
        { "mono in, stereo out", layout(Set::mono(), Set::stereo()), true },
        { "stereo in, mono out", layout(Set::stereo(), Set::mono()), true },
        { "quadraphonic out", layout(Set::stereo(), Set::quadraphonic()), false },
        { "disabled out", layout(Set::stereo(), Set::disabled()), false },
        { "disabled in", layout(Set::disabled(), Set::stereo()), false },
        { "LCR in", layout(Set::createLCR(), Set::stereo()), false },
        { "CV In mono", layout(Set::stereo(), Set::stereo(), Set::mono()), true },
        { "CV In disabled", layout(Set::stereo(), Set::stereo(), Set::disabled()), true },
        { "CV In stereo", layout(Set::stereo(), Set::stereo(), Set::stereo()), false },
        { "quad out beats a good CV", layout(Set::stereo(), Set::quadraphonic(), Set::mono()), false },
    };
    EmraAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ(processor.isBusesLayoutSupported(c.layout), c.accepted) << c.what;
}

TEST(ProcessorShell, DeclaresItsBusesInOrder)
{
    EmraAudioProcessor processor;
    ASSERT_EQ(processor.getBusCount(true), 2);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabledByDefault());
    EXPECT_EQ(processor.getBus(true, 1)->getName(), "CV In");
    EXPECT_EQ(processor.getBus(true, 1)->getDefaultLayout(), Set::mono());
    EXPECT_FALSE(processor.getBus(true, 1)->isEnabledByDefault());
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(false, 0)->getDefaultLayout(), Set::stereo());
}

TEST(ProcessorShell, IdentityTailAndMidi)
{
    EmraAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "EMRA");
    // The tail follows the settings (TailLengthTests): finite at the defaults, endless
    // where the loop sustains itself.
    EXPECT_GT(processor.getTailLengthSeconds(), 0.0);
    EXPECT_LT(processor.getTailLengthSeconds(), 5.0);
    processor.parameterState.getParameter("feedback")->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(std::isinf(processor.getTailLengthSeconds()));
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
}

// An LV2 host lists the factory presets as LV2 presets, so the LV2 plug-in keeps its one
// nameless program and ignores program changes (the framework's LV2 wrapper would otherwise
// describe every program as a second preset).
TEST(ProcessorShell, AsLv2ThereIsOneNamelessProgram)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    EmraAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.getProgramName(5), "");

    const float feedbackBefore = processor.parameterState.getRawParameterValue("feedback")->load();
    processor.setCurrentProgram(5);
    processor.setCurrentProgram(0);
    processor.changeProgramName(0, "renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.parameterState.getRawParameterValue("feedback")->load(), feedbackBefore);
    EXPECT_FALSE(processor.parameterState.state.hasProperty("factoryProgram"));
}

TEST(ProcessorShell, PrepareSetsTheScopeDecimationsForTheRate)
{
    struct Case
    {
        double rate;
        int audio, mod;
    };
    const Case cases[] = { { 48000, 9, 375 }, { 44100, 8, 345 }, { 96000, 18, 750 }, { 8000, 2, 63 } };
    EmraAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.prepareToPlay(c.rate, 512);
        EXPECT_EQ(processor.feed.audioScope.decimation, c.audio) << c.rate;
        EXPECT_EQ(processor.feed.modScope.decimation, c.mod) << c.rate;
        EXPECT_EQ(processor.feed.audioScope.writeIndex.load(), 0);
    }
}

TEST(ProcessorShell, NonFiniteParameterValuesNeverReachTheAudio)
{
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000, 256);
    // What a host's patch:Set with a NaN would leave behind.
    for (const char* id : { "feedback", "delayTime", "output", "dryWet", "effectMode" })
        processor.parameterState.getRawParameterValue(id)->store(std::numeric_limits<float>::quiet_NaN());

    juce::AudioBuffer<float> buffer(3, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample(0, i, std::sin((float) i * 0.1f)), buffer.setSample(1, i, 0.3f),
                buffer.setSample(2, i, 0.0f);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << "block " << block << " sample " << i;
    }
}

// Outside 8 kHz to 768 kHz the processor stays silent (no NaN, no rings of gigabytes);
// both ends of the range and a return to a good rate play.
TEST(ProcessorShell, RatesOutsideTheRangeStaySilentAndBothEndsPlay)
{
    const auto peakOfABurst = [](EmraAudioProcessor& processor, double rate) {
        processor.prepareToPlay(rate, 256);
        juce::AudioBuffer<float> buffer(3, 256);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int block = 0; block < 16; ++block)
        {
            buffer.clear();
            for (int i = 0; block == 0 && i < 64; ++i)
                buffer.setSample(0, i, 0.8f), buffer.setSample(1, i, -0.8f);
            processor.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const float v = buffer.getSample(ch, i);
                    peak = std::isfinite(v) ? std::max(peak, std::abs(v)) : INFINITY;
                }
        }
        return peak;
    };
    const std::pair<double, bool> cases[] = {
        { 1.0e-3, false },   { 20.0, false },     { 7999.0, false }, { 8000.0, true },  { 48000.0, true },
        { 768000.0, true },  { 768001.0, false }, { 1.0e9, false },  { 1.0e10, false }, { 0.0, false },
        { -48000.0, false }, { INFINITY, false }, { NAN, false },
    };
    EmraAudioProcessor processor;
    for (const auto& [rate, plays] : cases)
    {
        const float peak = peakOfABurst(processor, rate);
        if (plays)
            EXPECT_TRUE(peak > 1.0e-3f && peak < 4.0f) << rate << ": " << peak;
        else
            EXPECT_EQ(peak, 0.0f) << rate;
        // Back at a good rate it plays again.
        EXPECT_GT(peakOfABurst(processor, 44100.0), 1.0e-3f) << "after " << rate;
    }
}

namespace
{
struct FixedTempo : juce::AudioPlayHead
{
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }
};
} // namespace

TEST(ProcessorShell, SyncedDelayFollowsTheHostTempoClampedTo1To999Bpm)
{
    // "1/8 beat" on the long line: 60000 / bpm / 8 ms, within 0.15 .. 200 ms.
    struct Case
    {
        const char* what;
        std::optional<double> bpm;
        bool hasPlayHead;
        float delayMs;
    };
    const Case cases[] = {
        { "no play head: 120 bpm", std::nullopt, false, 62.5f },
        { "a play head without tempo: 120 bpm", std::nullopt, true, 62.5f },
        { "90 bpm", 90.0, true, 60000.0f / 90.0f / 8.0f },
        { "5000 bpm clamps to 999", 5000.0, true, 60000.0f / 999.0f / 8.0f },
        { "0.2 bpm clamps to 1, then the line's 200 ms", 0.2, true, 200.0f },
    };
    for (const auto& c : cases)
    {
        EmraAudioProcessor processor;
        FixedTempo playHead;
        playHead.bpm = c.bpm;
        if (c.hasPlayHead)
            processor.setPlayHead(&playHead);
        for (const auto& [id, value] : { std::pair { "range", 1.0f }, { "syncTime", 4.0f } })
            probe::set(processor, id, value);
        processor.prepareToPlay(48000, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        EXPECT_NEAR(processor.feed.delayMs.load(), c.delayMs, 1e-3f) << c.what;
        processor.setPlayHead(nullptr);
    }
}
