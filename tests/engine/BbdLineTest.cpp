// The BBD line: delay times, synced clamps, clock noise, the ring read and the
// ensemble's taps.

#include "engine/CpuFeatures.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace soldra::test
{
TEST(BbdLine, LongestShortDelayIs960SamplesFromAFreshStart)
{
    BlockValues v = neutral();
    v.delayTime = 1.0f;
    Rig rig;
    rig.stepSamples(v, 1, 0.0f, 0.0f, [](int, float, float) {});
    EXPECT_NEAR(rig.probe().controlPass().delayMs(), 20.0f, 1e-4f);
    EXPECT_NEAR(rig.probe().channels()[0].line.delay(), 960.0f, 2e-3f);
    EXPECT_NEAR(rig.probe().channels()[1].line.delay(), 960.0f, 2e-3f);
}

// After a jump both the parameter glide (10 ms) and the delay glide (2 ms) have to
// run out, and the parameter parks within a float step of its target.
TEST(BbdLine, DelayGlidesToItsNewValueOverTensOfMilliseconds)
{
    BlockValues v = neutral();
    Rig rig;
    rig.stepSamples(v, 100, 0.0f, 0.0f, [](int, float, float) {});
    v.delayTime = 1.0f;
    std::vector<float> delay;
    rig.stepSamples(v, 7200, 0.0f, 0.0f,
                    [&](int, float, float) { delay.push_back(rig.probe().channels()[0].line.delay()); });
    EXPECT_LT(delay[479], 700.0f);  // 10 ms in: about two thirds of the way
    EXPECT_GT(delay[2399], 940.0f); // 50 ms in: within a few samples
    EXPECT_LT(delay[2399], 959.0f);
    EXPECT_NEAR(delay.back(), 960.0f, 0.05f); // parked a hair short of 960
    EXPECT_LE(delay.back(), 960.0f);
    for (size_t i = 1; i < delay.size(); ++i)
        ASSERT_GE(delay[i], delay[i - 1]); // no jumps back
}

TEST(BbdLine, SyncedDelayTimesAreClampedPerVoicing)
{
    struct Case
    {
        float syncTime, effectMode, range, bpm, ms;
    };
    const Case cases[] = {
        { 6, 0, 1, 120, 200.0f }, // 250 ms asked, 200 the longest
        { 6, 0, 0, 120, 20.0f },
        { 6, 1, 1, 120, 10.0f },  // flanger
        { 6, 2, 1, 120, 200.0f }, // ensemble
        { 4, 0, 1, 120, 62.5f },
        { 1, 0, 0, 120, 500.0f / 64.0f },
        { 5, 0, 1, 60, 200.0f },
        { 3, 0, 1, 240, 15.625f },
        { 1, 1, 0, 999, 60000.0f / 999.0f / 64.0f },
    };
    for (const auto& c : cases)
    {
        BlockValues v = neutral();
        v.syncTime = c.syncTime;
        v.effectMode = c.effectMode;
        v.range = c.range;
        Rig rig;
        rig.stepSamples(
            v, 1, 0.0f, 0.0f, [](int, float, float) {}, c.bpm);
        EXPECT_NEAR(rig.probe().controlPass().delayMs(), c.ms, 1e-3f)
            << "syncTime " << c.syncTime << " mode " << c.effectMode;
        EXPECT_EQ(rig.feed->delayMs.load(), rig.probe().controlPass().delayMs());
    }
}

// The clock follows the stages, also for a delay that holds still across a range switch
// (a synced time, no modulation): at 192 kHz a 15.6 ms delay is 3000 samples, above the
// clock's limit in both ranges, and after the switch the line runs on the clock a fresh
// start in the new range gives it, in both directions.
TEST(BbdLine, RangeSwitchWithAHeldDelayReclocksTheLine)
{
    for (const float from : { 1.0f, 0.0f })
    {
        BlockValues before = neutral(), after = neutral();
        before.syncTime = after.syncTime = 2.0f; // 500 ms / 32 at 120 bpm
        before.range = from;
        after.range = 1.0f - from;
        Rig switched(192000.0f), fresh(192000.0f);
        Buffer l(2048, 0.1f), r(2048, 0.1f);
        switched.run(before, l, r, 512);
        Buffer l2(512, 0.1f), r2(512, 0.1f), l3(512, 0.1f), r3(512, 0.1f);
        switched.run(after, l2, r2, 512);
        fresh.run(after, l3, r3, 512);

        const SampleControl& a = switched.probe().controlPass().samples()[63];
        const SampleControl& b = fresh.probe().controlPass().samples()[63];
        ASSERT_EQ(a.delay[0], 3000.0f) << "range " << from;
        EXPECT_EQ(a.delay[0], b.delay[0]);
        EXPECT_EQ(a.clockStep[0], b.clockStep[0]) << "range " << from;
        EXPECT_EQ(a.clockA[0], b.clockA[0]) << "range " << from;
        EXPECT_EQ(a.clockStep[1], b.clockStep[1]);
    }
}

// Clock noise: at most 0.0001 (a ramp of +-0.5 times 0.0002), shrinking with quiet
// input and absent on silence.
TEST(BbdLine, ClockNoiseBounds)
{
    struct Case
    {
        float amplitude, bound;
    };
    for (const Case c : { Case { 0.6f, 1.0e-4f }, Case { 0.05f, 2.0e-5f }, Case { 0.0f, 0.0f } })
    {
        BlockValues clean = neutral();
        clean.delayTime = 1.0f;
        clean.range = 1.0f; // slow clock: the noise ramp spans several samples
        BlockValues noisy = clean;
        noisy.imperfection = 1.0f;
        const Buffer in = sine(4000, 300.0f, 48000.0f, c.amplitude / (0.25f * 1.6f));
        Rig a, b;
        a.render(clean, in, in);
        b.render(noisy, in, in);
        a.probe().saturatePending();
        b.probe().saturatePending();
        float largest = 0.0f;
        const std::vector<float>& ringA = a.probe().channels()[0].ring.values();
        const std::vector<float>& ringB = b.probe().channels()[0].ring.values();
        for (size_t i = 0; i < ringA.size(); ++i)
            largest = std::max(largest, std::fabs(ringA[i] - ringB[i]));
        EXPECT_LE(largest, c.bound * 1.001f + 1e-7f) << c.amplitude;
        if (c.amplitude > 0.5f)
        {
            EXPECT_GT(largest, c.bound * 0.3f);
        }
    }
}

TEST(BbdLine, TapReadsFollowTheWriteOfTheSameSample)
{
    std::vector<float> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) i;
    const BbdRing ring = EngineProbe::ringHolding(values, 50); // slot 49 has just been written
    struct Case
    {
        float delay, value;
    };
    const Case cases[] = {
        { 10.0f, 40.0f },  // written 9 samples before the current one
        { 1.0f, 49.0f },   // the current sample
        { 0.2f, 49.0f },   // below one sample: still the current one
        { 10.5f, 39.5f },  // interpolated
        { 500.0f, 52.0f }, // clamped to size - 2
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ring.readTap(c.delay), c.value) << c.delay;
    EXPECT_FLOAT_EQ(EngineProbe::ringHolding(values, 3).readTap(10.0f), 57.0f); // wraps around the ring
}

// The ensemble reads its taps four at a time; each lane must be the single read, bit for bit.
TEST(BbdLine, FourTapReadsMatchSingleReads)
{
    std::vector<float> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(0.37f * (float) i);
    const float delays[] = { 10.0f, 1.0f, 0.2f, 10.5f, 500.0f, 61.99f, 62.0f, 3.3333f, 49.75f, 50.0f, 50.001f, 7.1f };
    for (const int writeIndex : { 0, 3, 50, 63 })
    {
        const BbdRing ring = EngineProbe::ringHolding(values, writeIndex);
        for (size_t k = 0; k < std::size(delays); k += 4)
        {
            const vec::Lanes four = { delays[k], delays[k + 1], delays[k + 2], delays[k + 3] };
            const vec::Lanes read = ring.readTaps(four);
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(read[lane], ring.readTap(four[lane])) << "write " << writeIndex << " delay " << four[lane];
        }
    }
}

// The six ensemble taps averaged: at every wider lane width this build runs here (the
// gathers with AVX2 and AVX-512), bit for bit the four-lane reads, around the wrap and at
// both clamps.
TEST(BbdLine, EnsembleTapsAlikeAtEveryLaneWidth)
{
    if (! CpuFeatures::detect().runs(vec::LaneWidth::eight))
        GTEST_SKIP() << "no AVX2 here: only the four-lane reads exist";
    std::vector<float> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(0.37f * (float) i);
    const BbdRing ring = EngineProbe::ringHolding(values, 0);
    const vec::Lanes delaySets[][2] = {
        { { 10.0f, 1.0f, 0.2f, 10.5f }, { 500.0f, 61.99f, 10.0f, 10.0f } },
        { { 62.0f, 3.3333f, 49.75f, 50.0f }, { 50.001f, 7.1f, 62.0f, 62.0f } },
        { { -3.0f, 0.999f, 61.5f, 2.0f }, { 31.25f, 17.0f, 1.0f, 1.0f } },
    };
    for (const vec::LaneWidth width : { vec::LaneWidth::eight, vec::LaneWidth::sixteen })
    {
        if (! CpuFeatures::detect().runs(width))
            continue;
        for (const int writeIndex : { 0, 3, 50, 63 })
            for (const auto& delays : delaySets)
                EXPECT_EQ(ring.ensembleTap(writeIndex, delays, width),
                          ring.ensembleTap(writeIndex, delays, vec::LaneWidth::four))
                    << (int) width << " lanes, write " << writeIndex << " first delay " << delays[0][0];
    }
}

TEST(BbdLine, RingHoldsSaturatedValues)
{
    BlockValues v = BlockValues::defaults();
    v.feedback = 1.0f;
    v.tubePath = 1;
    v.inLevel = 1.0f;
    Rig rig;
    Buffer l = sine(9600, 200.0f, 48000.0f, 8.0f), r = l;
    rig.run(v, l, r);
    rig.probe().saturatePending();
    for (const auto& ch : rig.probe().channels())
        EXPECT_LT(peak(ch.ring.values()), 1.0f);
}

// With no tap swing the six ensemble taps sit 0.65 ms apart above the channel delay.
TEST(BbdLine, EnsembleTapsAreEvenlySpacedWithoutSwing)
{
    BlockValues v = neutral();
    v.effectMode = 2;
    v.delayTime = 0.0f; // 0.15 ms
    v.phaseInvert = 0.0f;
    Rig rig;
    auto [l, r] = rig.render(v, impulse(400, 0.6f), Buffer(400, 0.0f));
    // A delay of D samples returns the sample written D - 1 samples before (the read
    // follows the write), so the pulses sit one sample earlier than the tap delays.
    const float base = rig.probe().channels()[0].line.delay() - 1.0f; // 7.2 - 1 samples
    const float spacing = 0.65f * 48.0f;                              // 31.2 samples
    for (int k = 0; k < 6; ++k)
    {
        const float at = base + spacing * (float) k;
        float pulse = 0.0f, gap = 0.0f;
        for (int i = (int) at - 2; i <= (int) at + 2; ++i)
            pulse += l[(size_t) i];
        for (int i = (int) at + 5; i < (int) (at + spacing) - 4; ++i)
            gap = std::max(gap, std::fabs(l[(size_t) i]));
        EXPECT_NEAR(pulse, 0.6f * 0.4f / 6.0f, 0.01f) << "tap " << k; // each tap one sixth of the line
        EXPECT_LT(gap, 1e-3f) << "after tap " << k;
    }
    EXPECT_LT(peak(l, 200), 1e-3f); // nothing after the last tap
}

} // namespace soldra::test
