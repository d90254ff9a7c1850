// What the engine publishes for the editor: scope rings, meters, glow, correlation
// and side share.

#include "Rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace soldra::test
{
// A full column becomes one 32-bit slot, and read hands out 256 columns with the newest last, so
// three finished columns land at 253 to 255.
TEST(ScopeRing, PacksMinimumLowAndMaximumHighTruncatedTowardZero)
{
    ScopeRing ring;
    ring.reset(2);
    ring.push(-0.5f);
    ring.push(0.25f);
    // 0.25 x 32767 = 8191.75 is cut to 0x1FFF in the high half, and -0.5 x 32767 = -16383.5 to
    // -16383, 0xC001, in the low half. Rounding down would give 0xC000.
    EXPECT_EQ(ring.slots[0].load(), 0x1FFFC001u);
    EXPECT_EQ(ring.writeIndex.load(), 1);

    // Values beyond full scale are clamped, so this column reads back as exactly -1 to 1.
    ring.push(1.5f);
    ring.push(-1.5f);
    ring.push(std::nanf(""));
    ring.push(std::nanf(""));
    std::vector<ScopeRing::Column> columns;
    ring.read([&](int, ScopeRing::Column c) { columns.push_back(c); });
    ASSERT_EQ(columns.size(), 256u);
    EXPECT_EQ(columns[253].minimum, -16383.0f / 32767.0f);
    EXPECT_EQ(columns[253].maximum, 8191.0f / 32767.0f);
    EXPECT_EQ(columns[254].minimum, -1.0f);
    EXPECT_EQ(columns[254].maximum, 1.0f);
    EXPECT_EQ(columns[255].minimum, 0.0f); // non-finite values enter as 0
    EXPECT_EQ(columns[255].maximum, 0.0f);
    EXPECT_EQ(columns[0].minimum, 0.0f); // untouched slots are flat
}

// A run of values fills the columns exactly as the same values one at a time, however
// the runs fall against the columns.
TEST(ScopeRing, RunsFillColumnsAsSingleValues)
{
    std::vector<float> values;
    // The 1.3 amplitude takes some values past full scale, so clamping is compared as well.
    for (int i = 0; i < 1500; ++i)
        values.push_back(1.3f * std::sin(0.37f * (float) i));
    values[20] = std::nanf("");
    values[21] = std::numeric_limits<float>::infinity();
    values[40] = -0.0f;
    for (const int decimation : { 1, 3, 9, 375 })
    {
        ScopeRing single;
        single.reset(decimation);
        for (const float v : values)
            single.push(v);
        for (const int run : { 2, 7, 64, 1000 })
        {
            ScopeRing runs;
            runs.reset(decimation);
            // The last run is cut to what remains: with runs of 64 it holds 28 values.
            for (size_t i = 0; i < values.size(); i += (size_t) run)
                runs.push(values.data() + i, (int) std::min(values.size() - i, (size_t) run));
            ASSERT_EQ(runs.writeIndex.load(), single.writeIndex.load()) << decimation << " " << run;
            for (int k = 0; k < ScopeRing::size; ++k)
                ASSERT_EQ(runs.slots[(size_t) k].load(), single.slots[(size_t) k].load()) << decimation << " " << run;
            // The slots show finished columns only. At decimation 9, 1500 values leave 6 in an
            // open column, and its count and extremes must match too or the next column would
            // differ.
            EXPECT_EQ(runs.count, single.count);
            EXPECT_EQ(runs.runMin, single.runMin);
            EXPECT_EQ(runs.runMax, single.runMax);
        }
    }
}

TEST(ScopeRing, EngineFeedsOneColumnPerDecimation)
{
    struct Case
    {
        float rate;
        int audio, mod;
    };
    // The modulation scope gets about 128 columns a second at each rate: 48000 / 375 = 128, 44100
    // / 345 = 127.8.
    for (const Case c : { Case { 48000, 9, 375 }, Case { 44100, 8, 345 }, Case { 96000, 18, 750 } })
    {
        Rig rig(c.rate);
        EXPECT_EQ(rig.feed->audioScope.decimation, c.audio);
        EXPECT_EQ(rig.feed->modScope.decimation, c.mod);
        Buffer l((size_t) (c.mod * 3), 0.1f), r = l;
        rig.run(neutral(), l, r, 512);
        // The division drops an unfinished column: at 44100 Hz, 1035 samples make 129 columns of 8
        // and leave 3 samples pending.
        EXPECT_EQ(rig.feed->audioScope.writeIndex.load(), c.mod * 3 / c.audio);
        EXPECT_EQ(rig.feed->modScope.writeIndex.load(), 3);
    }
}

TEST(ScopeRing, AudioScopeShowsOutputChannelZero)
{
    Rig rig;
    BlockValues v = neutral();
    v.dryWet = 0.0f;
    // The right channel is silent, so a scope fed with the average of both would show half the
    // height and fail.
    Buffer l = sine(900, 480.0f, 48000.0f, 0.8f), r(900, 0.0f);
    rig.run(v, l, r, 128);
    std::vector<ScopeRing::Column> columns;
    rig.feed->audioScope.read([&](int, ScopeRing::Column c) { columns.push_back(c); });
    for (int k = 0; k < 100; ++k) // the newest 100 columns hold the 900 samples
    {
        const auto first = l.begin() + k * 9;
        const float lo = *std::min_element(first, first + 9), hi = *std::max_element(first, first + 9);
        // Truncation to 16 bits costs up to 1 / 32767, about 3e-5, which the tolerance has to
        // cover.
        ASSERT_NEAR(columns[(size_t) (156 + k)].minimum, lo, 1e-4f) << k;
        ASSERT_NEAR(columns[(size_t) (156 + k)].maximum, hi, 1e-4f) << k;
    }
}

TEST(Meters, PeaksThenDecayByTwelvePerSecond)
{
    Rig rig;
    Buffer l(256, 0.0f), r(256, 0.0f);
    l[10] = -0.7f;
    r[20] = 0.4f;
    rig.run(neutral(), l, r, 256);
    EXPECT_FLOAT_EQ(rig.feed->meters[0].load(), 0.7f);
    EXPECT_EQ(rig.feed->meters[1].load(), 0.0f); // no CV bus
    const float before = rig.feed->meters[0].load();
    // The run wrote its output into l and r, so the decay needs fresh silent buffers. 480 samples
    // are 10 ms, a factor of exp(-0.12), about 0.887: 0.7 falls to about 0.62.
    Buffer sl(480, 0.0f), sr(480, 0.0f);
    rig.run(neutral(), sl, sr, 480);
    EXPECT_FLOAT_EQ(rig.feed->meters[0].load(), before * std::exp(-12.0f * 480.0f / 48000.0f));
}

TEST(Meters, CorrelationAndSideShare)
{
    struct Case
    {
        float rightSign, correlation, side;
    };
    for (const Case c : { Case { 1.0f, 1.0f, 0.0f }, Case { -1.0f, -1.0f, 1.0f }, Case { 0.0f, 0.0f, 0.0f } })
    {
        BlockValues v = neutral();
        v.dryWet = 0.0f; // the outputs are the inputs
        Rig rig;
        // The zero case silences both channels, not just the right: correlation and side share
        // must then read 0 rather than the result of 0 / 0.
        Buffer l = sine(9600, 330.0f, 48000.0f, c.rightSign == 0.0f ? 0.0f : 0.5f), r = l;
        for (auto& x : r)
            x *= c.rightSign;
        rig.run(v, l, r, 512);
        EXPECT_NEAR(rig.feed->correlation.load(), c.correlation, 1e-5f) << c.rightSign;
        EXPECT_NEAR(rig.feed->sideAmount.load(), c.side, 1e-5f) << c.rightSign;
    }
}

TEST(Meters, GlowCountsOnlyTheValvesInThePath)
{
    struct Case
    {
        float tubePath;
        bool outputCounts, returnCounts;
    };
    for (const Case c : { Case { 0, true, true }, Case { 1, true, false }, Case { 2, false, true } })
    {
        for (const bool lightOutput : { true, false })
        {
            Rig rig;
            // Only one valve is lit, on both its channel lanes. This c hides the case's c until
            // the loop ends.
            for (int c = 0; c < 2; ++c)
                rig.probe().setValveEnvelope((lightOutput ? ValveBank::outputLane : ValveBank::returnLane) + c, 0.2f);
            BlockValues v = BlockValues::defaults();
            v.tubePath = c.tubePath;
            // With no samples in the block, no audio moves the envelopes set above before the glow
            // is published.
            Buffer empty;
            rig.run(v, empty, empty);
            const bool lit = lightOutput ? c.outputCounts : c.returnCounts;
            // 0.4 is twice the 0.2 set on each lane. A valve outside the path must add nothing, so
            // the glow is then exactly 0.
            const float expected = lit ? std::tanh((4.0f * v.overdrive + 1.0f) * 0.4f * v.tubeMix) : 0.0f;
            EXPECT_FLOAT_EQ(rig.feed->glow.load(), expected) << "tubePath " << c.tubePath << " output " << lightOutput;
        }
    }
}

} // namespace soldra::test
