// Modulation sources: LFO rates, waveforms, the random generator, stereo phase,
// source blend and routing.

#include "Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace soldra::test
{
namespace
{
// Measures the LFO rate over one second from the phase it travelled.
float measuredLfoRate(const BlockValues& v, float bpm)
{
    Rig rig;
    int wraps = 0;
    float last = 0.0f;
    rig.stepSamples(
        v, 48000, 0.0f, 0.0f,
        [&](int, float, float) {
            if (rig.probe().controlPass().modulation.phase() < last)
                ++wraps;
            last = rig.probe().controlPass().modulation.phase();
        },
        bpm);
    return (float) wraps + rig.probe().controlPass().modulation.phase();
}
} // namespace

TEST(Modulation, LfoRates)
{
    struct Case
    {
        float sync, modFreq, bpm, hz;
    };
    // clang-format off
    const Case cases[] = {
        { 4.0f, 0.28f, 120.0f, 2.0f },   // one cycle per beat
        { 1.0f, 0.28f, 120.0f, 0.25f },  // eight beats
        { 7.0f, 0.28f, 999.0f, 30.0f },  // clamped to 30 Hz
        { 0.0f, 1.0f, 120.0f, 30.0f },   // free, fastest
        { 0.0f, 0.0f, 120.0f, 0.1f },    // free, slowest
        { 0.0f, 0.28f, 120.0f, 0.1f * std::pow(300.0f, 0.28f) },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        BlockValues v = neutral();
        v.sync = c.sync;
        v.modFreq = c.modFreq;
        EXPECT_NEAR(measuredLfoRate(v, c.bpm), c.hz, c.hz * 1e-3f) << "sync " << c.sync << " modFreq " << c.modFreq;
    }
}

TEST(Modulation, Waveforms)
{
    using W = Waveform;
    struct Case
    {
        Waveform shape;
        float x, value;
    };
    // clang-format off
    const Case cases[] = {
        { W::sine, 0.25f, 1.0f },     { W::sine, 0.75f, -1.0f },
        { W::triangle, 0.0f, -1.0f }, { W::triangle, 0.5f, 1.0f }, { W::triangle, 0.25f, 0.0f },
        { W::saw, 0.0f, -1.0f },      { W::saw, 0.75f, 0.5f },
        { W::square, 0.49f, 1.0f },   { W::square, 0.5f, -1.0f },
        { W::random, 0.0f, -0.5f },   { W::random, 0.5f, -0.1f }, // a ramp from the previous step to the newest
        { W::sampleAndHold, 0.9f, 0.3f },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR(Modulation::lfoShape(c.shape, c.x, -0.5f, 0.3f), c.value, 1e-6f)
            << "shape " << (int) c.shape << " x " << c.x;
}

TEST(Modulation, RandomSequenceAfterPrepare)
{
    Engine e;
    e.prepare(48000.0f);
    RandomSequence& random = EngineProbe { e }.controlPass().random;
    EXPECT_NEAR(random.next(), -0.4496f, 1e-3f);
    EXPECT_NEAR(random.next(), -0.12f, 5e-3f);
}

// The clock noise takes a chunk's draws four at a time: the same values, and the sequence
// left where draw by draw leaves it, for any count.
TEST(Modulation, DrawsAtOnceAreTheDrawsOneByOne)
{
    for (const int count : { 1, 2, 3, 4, 6, 8, 126, 128 })
    {
        RandomSequence together, oneByOne;
        for (int k = 0; k < count % 5; ++k) // from different places in the sequence
        {
            together.next();
            oneByOne.next();
        }
        float draws[128];
        together.draws(draws, count);
        for (int i = 0; i < count; ++i)
        {
            const float expected = oneByOne.next();
            ASSERT_EQ(std::memcmp(&draws[i], &expected, sizeof expected), 0) << count << " draws, draw " << i;
        }
        EXPECT_EQ(together.position(), oneByOne.position()) << count;
        EXPECT_EQ(together.next(), oneByOne.next()) << count;
    }
}

// Both channels' clock noise draws from the generator every sample, so the value the
// LFO picks at its first wrap is draw 2W + 1, not the generator's first result.
TEST(Modulation, SampleAndHoldHoldsTheDrawTakenAtTheFirstWrap)
{
    BlockValues v = neutral();
    v.shape = 5;
    v.cvSource = 1;
    v.sync = 7; // 16 Hz: the first wrap comes after 3000 samples
    Rig rig;
    int firstWrap = -1;
    float held = 0.0f;
    rig.stepSamples(v, 4000, 0.0f, 0.0f, [&](int i, float, float) {
        if (firstWrap < 0 && rig.probe().controlPass().modulation.value() != 0.0f)
        {
            firstWrap = i;
            held = rig.probe().controlPass().modulation.value();
        }
    });
    ASSERT_GT(firstWrap, 0);

    RandomSequence generator;
    const float first = generator.next();
    for (int d = 1; d < 2 * firstWrap; ++d)
        generator.next();
    EXPECT_EQ(held, generator.next());
    EXPECT_NE(held, first);
    EXPECT_EQ(rig.probe().controlPass().modulation.value(), held); // held for the rest of the cycle
}

TEST(Modulation, RandomRampsFromZeroAfterPrepare)
{
    BlockValues v = neutral();
    v.shape = 4;
    v.cvSource = 1;
    v.sync = 7;
    Rig rig;
    std::vector<float> values;
    rig.stepSamples(v, 6000, 0.0f, 0.0f,
                    [&](int, float, float) { values.push_back(rig.probe().controlPass().modulation.value()); });
    EXPECT_EQ(values[2999], 0.0f);          // both random values still 0
    EXPECT_NEAR(values[3000], 0.0f, 1e-3f); // the ramp starts from the previous value, 0
    EXPECT_NEAR(values[5999], rig.probe().controlPass().modulation.randomNow(), 1e-3f);
}

TEST(Modulation, StereoHalfCycleGivesAntiphaseSquares)
{
    BlockValues v = neutral();
    v.shape = 3;
    v.cvSource = 1;
    v.stereo = 0.5f;
    v.sync = 6;
    Rig rig;
    int checked = 0;
    rig.stepSamples(v, 12000, 0.0f, 0.0f, [&](int, float, float) {
        const float left = rig.probe().controlPass().modulation.value();
        const float right = rig.probe().channelModulation(1, 0.0f).v;
        ASSERT_EQ(right, -left);
        ++checked;
    });
    EXPECT_EQ(checked, 12000);
}

TEST(Modulation, SampleAndHoldSourceGivesBothChannelsTheSameValue)
{
    BlockValues v = neutral();
    v.cvSource = 3;
    v.stereo = 0.5f;
    v.sync = 7;
    Rig rig;
    rig.stepSamples(v, 8000, 0.0f, 0.0f, [&](int, float, float) {
        ASSERT_EQ(rig.probe().controlPass().modulation.value(), rig.probe().controlPass().modulation.randomNow());
        ASSERT_EQ(rig.probe().channelModulation(1, 0.0f).v, rig.probe().controlPass().modulation.randomNow());
    });
    EXPECT_NE(rig.probe().controlPass().modulation.randomNow(), 0.0f);
}

TEST(Modulation, RoutingSendsTheScaledValueToOneTarget)
{
    Rig rig;
    BlockValues v = neutral();
    v.shape = 3; // square: v = +1 at phase 0
    v.cvSource = 1;
    v.amount = 0.5f;
    for (int target = 0; target <= 5; ++target)
    {
        v.target = (float) target;
        v.effectMode = target == 4 ? 1.0f : 0.0f; // Time in flanger mode: maxMs 10
        rig.prepare(48000.0f);
        rig.stepSamples(v, 1, 0.0f, 0.0f, [](int, float, float) {});
        const ChannelModulation m = rig.probe().channelModulation(0, 0.0f);
        const float offsets[6] = { 0.0f, m.feedbackOffset, m.colourOffset, m.driveOffset, m.timeOffsetMs, m.mix };
        for (int k = 1; k <= 5; ++k)
        {
            const float expected = k != target ? 0.0f : k == 4 ? 5.0f : 0.5f;
            EXPECT_EQ(offsets[k], expected) << "target " << target << " offset " << k;
        }
    }
}

// Mix as target: the position jumps by +-1 and is clamped, so one half of the square
// is purely wet and the other purely dry.
TEST(Modulation, MixTargetIsClampedToPureWetAndPureDry)
{
    BlockValues v = neutral();
    v.dryWet = 0.5f;
    v.target = 5;
    v.amount = 1.0f;
    v.shape = 3;
    v.cvSource = 1;
    v.modFreq = 0.0f; // 10 s cycle: the whole render sits in one half
    const Buffer in = sine(3000, 700.0f, 48000.0f, 0.4f);

    v.phase = 0.5f; // square at -1: position -0.5
    Rig dryRig;
    auto [dryL, dryR] = dryRig.render(v, in, in);
    EXPECT_EQ(dryL, in);
    EXPECT_EQ(dryR, in);

    v.phase = 0.0f; // square at +1: position 1.5
    Rig wetRig;
    auto [wetL, wetR] = wetRig.render(v, in, in);
    BlockValues pureWet = v;
    pureWet.target = 0;
    pureWet.dryWet = 1.0f;
    Rig reference;
    auto [refL, refR] = reference.render(pureWet, in, in);
    EXPECT_EQ(wetL, refL);
    EXPECT_EQ(wetR, refR);
}

// The ensemble takes its tap phases' fractions four at a time: each lane must be the
// scalar x - floor(x), bit for bit (signed zero included).
TEST(Modulation, FourLaneFractionsMatchTheScalarOnes)
{
    const float values[] = { 0.0f, -0.0f, 0.3f,   -0.3f,   1.0f,       -1.0f,      2.9999998f,  1.25f,
                             3.0f, -2.5f, 1e-30f, -1e-30f, 8388607.5f, 8388608.0f, -8388609.0f, 3e9f };
    for (size_t i = 0; i < std::size(values); i += 4)
    {
        const vec::Lanes x = { values[i], values[i + 1], values[i + 2], values[i + 3] };
        const vec::Lanes f = vec::frac(x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float expected = x[lane] - std::floor(x[lane]);
            uint32_t a, b;
            const float got = f[lane];
            std::memcpy(&a, &got, sizeof a);
            std::memcpy(&b, &expected, sizeof b);
            EXPECT_EQ(a, b) << x[lane];
        }
    }
}

} // namespace soldra::test
