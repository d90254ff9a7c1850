// The tail the processor reports: after a loud burst, every factory preset falls below
// -60 dB within it, and a loop that sustains itself reports an endless tail.
#include "engine/TailLength.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"

#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Renders `seconds` through the processor, a full-scale noise burst for the first
// `burstSeconds`, silence after; returns the peak of each output block.
std::vector<float> renderBlockPeaks(EmraAudioProcessor& processor, double seconds, double burstSeconds)
{
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise(7);
    const int blocks = (int) std::ceil(seconds * rate / blockSize);
    const int burstBlocks = (int) std::ceil(burstSeconds * rate / blockSize);
    std::vector<float> peaks;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        if (b < burstBlocks)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(ch, i, noise.nextFloat() * 2.0f - 1.0f);
        processor.processBlock(buffer, midi);
        peaks.push_back(buffer.getMagnitude(0, blockSize));
    }
    return peaks;
}

float peakFrom(const std::vector<float>& peaks, double fromSeconds)
{
    float p = 0.0f;
    for (size_t b = (size_t) std::floor(fromSeconds * rate / blockSize); b < peaks.size(); ++b)
        p = std::max(p, peaks[b]);
    return p;
}
} // namespace

// A table over all 152 presets: the reported tail, the level 2.5 s after the burst (what
// the old fixed tail claimed) and the level after the reported tail, which must be below
// -60 dB. Presets whose loop can sustain itself report an endless tail.
TEST(TailLength, EveryFactoryPresetIsSilentAfterTheTailItReports)
{
    constexpr double burst = 0.25;
    int endless = 0;
    std::printf("preset  tail s   peak@2.5s  peak after tail\n");
    for (int id = 1; id <= factory::lastPreset; ++id)
    {
        EmraAudioProcessor processor;
        factory::apply(processor.parameterState, id);
        const double tail = processor.getTailLengthSeconds();
        ASSERT_GT(tail, 0.0) << id;
        if (std::isinf(tail))
        {
            ++endless;
            std::printf("%6d  endless\n", id);
            continue;
        }
        const auto peaks = renderBlockPeaks(processor, burst + tail + 1.0, burst);
        const float after = peakFrom(peaks, burst + tail);
        std::printf("%6d  %6.2f   %9.2g  %9.2g\n", id, tail, peakFrom(peaks, burst + 2.5), after);
        EXPECT_LT(after, soldra::tailFloor)
            << "preset " << id << " (" << factory::displayName(id) << "), tail " << tail << " s";
    }
    std::printf("%d of %d presets report an endless tail\n", endless, factory::lastPreset);
}

// Loops whose gain reaches 1 sustain themselves: the report is endless, and the output
// still sounds half a minute after the burst.
TEST(TailLength, ALoopThatSustainsItselfReportsAnEndlessTail)
{
    struct Case
    {
        const char* name;
        float mode, feedback, resonance, tubePath;
    };
    const Case cases[] = {
        { "delay, feedback 1, valve on the output only", 0.0f, 1.0f, 0.0f, 1.0f },
        { "delay, feedback 0.95 through the valve", 0.0f, 0.95f, 0.0f, 0.0f },
        { "flanger, feedback 0.8 with full resonance", 1.0f, 0.8f, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        EmraAudioProcessor processor;
        probe::set(processor, "effectMode", c.mode);
        probe::set(processor, "range", 1.0f);
        probe::set(processor, "feedback", c.feedback);
        probe::set(processor, "resonance", c.resonance);
        probe::set(processor, "tubePath", c.tubePath);
        probe::set(processor, "amount", 0.0f);
        EXPECT_TRUE(std::isinf(processor.getTailLengthSeconds())) << c.name;
        const auto peaks = renderBlockPeaks(processor, 30.0, 0.25);
        EXPECT_GT(peakFrom(peaks, 29.0), soldra::tailFloor) << c.name;
    }
}

// Modulation routed to the feedback counts at its highest: a knob below the point of
// sustain, pushed over it by the modulation, reports an endless tail.
TEST(TailLength, FeedbackModulationCountsAtItsHighest)
{
    EmraAudioProcessor processor;
    probe::set(processor, "feedback", 0.8f);
    probe::set(processor, "target", 0.0f);
    const double unmodulated = processor.getTailLengthSeconds();
    EXPECT_FALSE(std::isinf(unmodulated));
    probe::set(processor, "target", 1.0f); // Feedback
    probe::set(processor, "amount", -0.1f);
    EXPECT_TRUE(std::isinf(processor.getTailLengthSeconds()));
    probe::set(processor, "amount", 0.0f);
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), unmodulated);
}
