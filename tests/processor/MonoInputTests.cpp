// EMRA on a mono track: a mono main input with a stereo output. Both channels of the line
// hear the mono signal, so the render equals the render of the same signal on both inputs
// of a stereo layout; "CV In" still takes the modulation over when it carries a signal.
#include "processor/EmraAudioProcessor.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

constexpr int blockSize = 256;
constexpr int numBlocks = 60; // 0.32 s at 48 kHz: the wet signal and a good part of an LFO sweep

float tone(int i) { return 0.4f * std::sin(0.031f * (float) i) + 0.2f * std::sin(0.0077f * (float) i); }
float cvSignal(int i) { return 0.8f * std::sin(2.0f * juce::MathConstants<float>::pi * 3.0f * (float) i / 48000.0f); }

juce::AudioProcessor::BusesLayout layout(Set main, Set cv)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(main);
    l.inputBuses.add(cv);
    l.outputBuses.add(Set::stereo());
    return l;
}

struct Render
{
    std::vector<float> left, right;
    bool cvConnected = false;
};

// Renders the tone through a processor with the main input MAIN (mono or stereo), with or
// without the CV signal on "CV In". Channels the layout gives the host but not the plug-in's
// inputs are filled with junk first, as a host may leave them: the plug-in must not hear it.
Render render(Set main, bool withCv, float effectMode)
{
    EmraAudioProcessor processor;
    EXPECT_TRUE(processor.setBusesLayout(layout(main, withCv ? Set::mono() : Set::disabled())));
    probe::set(processor, "effectMode", effectMode);
    processor.prepareToPlay(48000, blockSize);

    const int mainChannels = main.size();
    const int cvChannel = withCv ? mainChannels : -1;
    const int channels = std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    Render out;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const int n = block * blockSize + i;
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample(ch, i, ch < mainChannels ? tone(n) : ch == cvChannel ? cvSignal(n) : 0.9f);
        }
        processor.processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            out.left.push_back(buffer.getSample(0, i));
            out.right.push_back(buffer.getSample(1, i));
        }
    }
    out.cvConnected = processor.feed.cvConnected.load();
    return out;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
} // namespace

TEST(MonoInput, TheMonoInStereoOutLayoutIsTakenWithOrWithoutCv)
{
    for (const bool withCv : { false, true })
    {
        EmraAudioProcessor processor;
        ASSERT_TRUE(processor.setBusesLayout(layout(Set::mono(), withCv ? Set::mono() : Set::disabled()))) << withCv;
        EXPECT_EQ(processor.getChannelCountOfBus(true, 0), 1);
        EXPECT_EQ(processor.getChannelCountOfBus(true, 1), withCv ? 1 : 0);
        EXPECT_EQ(processor.getChannelCountOfBus(false, 0), 2);
    }
}

TEST(MonoInput, RendersAsTheSameSignalOnBothInputsInEveryVoicing)
{
    const char* const voicings[] = { "delay", "flanger", "ensemble" };
    for (int mode = 0; mode < 3; ++mode)
    {
        const Render mono = render(Set::mono(), false, (float) mode);
        const Render stereo = render(Set::stereo(), false, (float) mode);
        EXPECT_LE(largestDifference(mono.left, stereo.left), 1e-6f) << voicings[mode];
        EXPECT_LE(largestDifference(mono.right, stereo.right), 1e-6f) << voicings[mode];
        // The stereo phase, the inverted right tap and the ensemble's taps spread the mono
        // signal: the two outputs are not one signal twice.
        EXPECT_GT(largestDifference(mono.left, mono.right), 0.01f) << voicings[mode];
        EXPECT_FALSE(mono.cvConnected) << voicings[mode];
    }
}

TEST(MonoInput, CvStillTakesTheModulationOver)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        const Render mono = render(Set::mono(), true, (float) mode);
        const Render stereo = render(Set::stereo(), true, (float) mode);
        const Render lfo = render(Set::mono(), false, (float) mode);
        EXPECT_TRUE(mono.cvConnected) << mode;
        EXPECT_LE(largestDifference(mono.left, stereo.left), 1e-6f) << mode;
        EXPECT_LE(largestDifference(mono.right, stereo.right), 1e-6f) << mode;
        EXPECT_GT(largestDifference(mono.left, lfo.left), 0.01f) << mode;
    }
}
