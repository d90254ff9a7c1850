// Soak: the processor under hostile hosting. Random automation every block, random
// block sizes from 0 to 4096, sample-rate changes, "CV In" switched on and off, and
// input mixing silence, full-scale noise, ±100 spikes, NaN and infinity. Every output
// sample must be finite and below 1.0 in magnitude, and processBlock must neither
// allocate nor lock.
//
// EMRA_SOAK_SECONDS sets the length of audio (default 60 s; the long run uses 600).

#include "AudioThreadGuard.h"
#include "processor/EmraAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

namespace
{
// Sizes the channel storage and is also the largest block drawn, so a block cannot outgrow its
// memory.
constexpr int maxBlock = 4096;
// The test picks an index with rng() % 5, so the number of entries and that 5 must change
// together.
const double rates[] = { 22050, 44100, 48000, 96000, 192000 };

// The test casts rng() % 5 to this type, so the values must run from 0 without gaps and that 5
// must match their number.
enum class Input
{
    silence,
    noise,
    spikes,
    nonFinite,
    music
};

// An unset variable gives 60 s. So does text that is not a number, which atof turns into 0, and so
// does a negative length.
double soakSeconds()
{
    const char* text = std::getenv("EMRA_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 60.0;
    return seconds > 0.0 ? seconds : 60.0;
}

// Fills the first n samples of the given channels. The phase belongs to the caller, so the sine
// runs on from one block to the next; with n = 0 neither buffer nor phase changes.
void fillInput(juce::AudioBuffer<float>& buffer, int channels, int n, Input kind, std::mt19937& rng, double& phase)
{
    std::uniform_real_distribution<float> full(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 63);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
        {
            float v = 0.0f;
            switch (kind)
            {
                case Input::silence: break;
                case Input::noise: v = full(rng); break;
                // About one sample in 64 is a spike of either sign; the rest is noise at a tenth
                // of full scale, so the spikes arrive on a quiet signal.
                case Input::spikes: v = pick(rng) == 0 ? (pick(rng) < 32 ? 100.0f : -100.0f) : 0.1f * full(rng); break;
                case Input::nonFinite:
                {
                    // NaN, plus and minus infinity take one value of 64 each, so about 3 samples
                    // in 64 are not finite and the rest are full-scale noise.
                    const int r = pick(rng);
                    v = r == 0   ? std::numeric_limits<float>::quiet_NaN()
                        : r == 1 ? std::numeric_limits<float>::infinity()
                        : r == 2 ? -std::numeric_limits<float>::infinity()
                                 : full(rng);
                    break;
                }
                // The step is 0.01 radians a sample whatever the rate: about 76 Hz at 48000 Hz and
                // four times that at 192000 Hz.
                case Input::music: v = 0.8f * (float) std::sin(phase + 0.01 * i); break;
            }
            buffer.setSample(ch, i, v);
        }
    // Moved on after the channel loop, so the channels of a block share the same phase.
    phase += 0.01 * n;
}
} // namespace

TEST(Soak, HostileHostingKeepsTheOutputFiniteAndBoundedWithoutAllocatingOrLocking)
{
    EmraAudioProcessor processor;
    // A fixed seed repeats the same draws, so a failing block number can be reached again.
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize(0, maxBlock);
    auto& parameters = processor.getParameters();

    // One allocation split into three channels of maxBlock samples. The channel pointers stay
    // valid because the vector is not resized.
    std::vector<float> storage(3 * (size_t) maxBlock);
    float* channels[3] = { storage.data(), storage.data() + maxBlock, storage.data() + 2 * maxBlock };
    juce::MidiBuffer midi;

    const double targetSeconds = soakSeconds();
    double audioSeconds = 0.0, phase = 0.0;
    double rate = 48000;
    long blocks = 0;
    float maxMagnitude = 0.0f;
    audiothread::Counts inProcess;
    bool cvEnabled = false;

    processor.prepareToPlay(rate, maxBlock);
    while (audioSeconds < targetSeconds)
    {
        // Between blocks, as a host would: now and then a new rate or a CV bus change.
        if (blocks % 400 == 399)
        {
            // First reached before block number 399, then every 400 blocks. The same rate may be
            // drawn again, which still prepares the processor anew.
            rate = rates[rng() % 5];
            processor.prepareToPlay(rate, maxBlock);
        }
        if (blocks % 150 == 149)
        {
            // First switched on before block number 149, then toggled every 150 blocks. The
            // channel count is read after this, so the buffer follows the new layout.
            cvEnabled = ! cvEnabled;
            processor.setChannelLayoutOfBus(
                true, 1, cvEnabled ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
        }
        // A parameter moves with a chance of 30 %, and a fifth of those moves go to an exact end
        // of the range. That puts about 6 % of the parameters at 0 or 1 in a block, values a plain
        // random draw would hardly hit.
        for (auto* parameter : parameters)
            if (unit(rng) < 0.3f)
                parameter->setValueNotifyingHost(unit(rng) < 0.2f ? (unit(rng) < 0.5f ? 0.0f : 1.0f) : unit(rng));

        const int n = blockSize(rng);
        const int numChannels = processor.getTotalNumInputChannels();
        // The temporary buffer refers to the same storage at full length, so what is written here
        // is what the shorter buffer below hands to the processor.
        fillInput(*std::make_unique<juce::AudioBuffer<float>>(channels, numChannels, maxBlock), numChannels, n,
                  (Input) (rng() % 5), rng, phase);
        // Refers to the storage without copying it. Processing is in place, so the output is read
        // from this buffer too.
        juce::AudioBuffer<float> buffer(channels, numChannels, n);

        {
            // The inner scope ends the guard before the checks below, whose failure messages may
            // allocate and would be counted against the processor.
            audiothread::Guard guard;
            processor.processBlock(buffer, midi);
            const auto c = guard.counts();
            inProcess.allocations += c.allocations;
            inProcess.locks += c.locks;
        }

        for (int ch = 0; ch < processor.getTotalNumOutputChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample(ch, i);
                // ASSERT stops at the first bad sample, so the message names where the trouble
                // began and not its later effects.
                ASSERT_TRUE(std::isfinite(v)) << "block " << blocks << " channel " << ch << " sample " << i;
                ASSERT_LT(std::abs(v), 1.0f) << "block " << blocks << " channel " << ch << " sample " << i;
                maxMagnitude = std::max(maxMagnitude, std::abs(v));
            }
        // These values are checked on their own because a NaN could sit in one of them while the
        // audio stays finite.
        for (const auto* meter : { &processor.feed.meters[0], &processor.feed.meters[2], &processor.feed.glow,
                                   &processor.feed.correlation, &processor.feed.delayMs })
            ASSERT_TRUE(std::isfinite(meter->load())) << "block " << blocks;

        // Uses the rate of this block. A block of 0 samples adds no time but still counts towards
        // the switching intervals above.
        audioSeconds += n / rate;
        ++blocks;
    }

    // Sums over the whole run. Where counting is unavailable nothing is added and both stay zero.
    EXPECT_EQ(inProcess.allocations, 0u);
    EXPECT_EQ(inProcess.locks, 0u);
    std::printf("soak: %.1f s of audio, %ld blocks, max |output| %.7f, %zu allocations and %zu locks in processBlock\n",
                audioSeconds, blocks, (double) maxMagnitude, inProcess.allocations, inProcess.locks);
}

// Shows that the counters do move, so the zeros expected of processBlock carry meaning.
TEST(Soak, TheGuardSeesAllocationsAndLocks)
{
    if (! audiothread::countingAvailable())
        GTEST_SKIP() << "a sanitizer owns malloc and locks in this build";
    audiothread::Guard guard;
    static void* volatile escaped = nullptr; // keeps the compiler from dropping the allocations
    escaped = std::malloc(64);
    std::free(escaped);
    escaped = new std::vector<int>(100);
    delete static_cast<std::vector<int>*>(escaped);
    std::mutex m;
    m.lock();
    m.unlock();
    // The three are the malloc, the vector object and the storage for its 100 ints. The bound is a
    // minimum because the library may allocate more.
    EXPECT_GE(guard.counts().allocations, 3u);
    EXPECT_GE(guard.counts().locks, 1u);
}
