// The valve stage: identities of its mix and level, and its DC removal.

#include "Rig.h"

#include "engine/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace soldra::test
{
namespace
{
// One valve of the bank (lane 0), all four in the path, driven by the knobs alone.
struct OneValve
{
    ValveBank bank;
    ValveDrive drive;
    ValveMix mix;

    // Bias and warmth stay at their defaults, so a test varies only the mix, the trim and the
    // overdrive.
    OneValve(float tubeMix, float trim, float overdrive = 1.0f)
    {
        const BlockValues v = BlockValues::defaults();
        bank.prepare(48000.0f);
        drive = ValveDrive::from(overdrive, 0.0f, v.bias);
        mix = ValveMix { v.warmth, trim, tubeMix };
    }

    // Each call advances the bank by one sample and its state carries over, so results depend on
    // the order of calls. All four lanes get the same x.
    float operator()(float x)
    {
        using vec::Lanes;
        const Lanes g = { drive.g, drive.g, drive.g, drive.g }, h = { drive.h, drive.h, drive.h, drive.h };
        const Lanes b0 = { drive.b0, drive.b0, drive.b0, drive.b0 };
        return bank.process(Lanes { x, x, x, x }, g, h, b0, mix, vec::LaneWidth::four)[0];
    }
};
} // namespace

TEST(Valve, MixAndLevelIdentities)
{
    struct Case
    {
        float tubeMix, trim;
        bool inputBack;
    };
    // By the oracle's formula x + (tube * trim - x) * tubeMix, a mix of 0 gives back x, and a mix
    // of 1 with trim 0 gives x - x = 0.
    for (const Case c : { Case { 0.0f, 0.78f, true }, Case { 1.0f, 0.0f, false } })
    {
        OneValve valve(c.tubeMix, c.trim);
        const Buffer in = sine(2000, 900.0f, 48000.0f, 1.5f);
        for (float x : in)
            ASSERT_EQ(valve(x), c.inputBack ? x : 0.0f) << "tubeMix " << c.tubeMix;
    }
}

TEST(Valve, ConstantInputSettlesToTheCleanShare)
{
    for (const float tubeMix : { 0.3f, 0.68f, 1.0f })
    {
        OneValve valve(tubeMix, 1.0f, 0.5f);
        float out = 0.0f;
        // Three seconds let the DC tracker catch up with the valve's constant output. Only the
        // clean share is left: at tubeMix 0.3, 0.4 * 0.7 = 0.28.
        for (int i = 0; i < 48000 * 3; ++i)
            out = valve(0.4f);
        EXPECT_NEAR(out, 0.4f * (1.0f - tubeMix), 1e-4f) << tubeMix;
    }
}

TEST(Valve, SilenceGivesSilenceOnceSettled)
{
    OneValve valve(1.0f, 1.0f);
    // The sine charges the valve's state first, so the silence that follows has something to decay
    // from.
    for (float x : sine(4800, 200.0f, 48000.0f, 0.8f))
        valve(x);
    // Starting away from zero means the check can pass only on a value the loop wrote.
    float out = 1.0f;
    for (int i = 0; i < 48000 * 3; ++i)
        out = valve(0.0f);
    EXPECT_NEAR(out, 0.0f, 1e-5f);
}

TEST(Valve, OutputIsFiniteForHugeInput)
{
    OneValve valve(1.0f, 1.5f);
    // The state carries over between values, so the zero and the last 1e30 also test recovery from
    // the huge ones.
    for (float x : { 8.0f, -8.0f, 1e30f, -1e30f, 0.0f, 1e30f })
        for (int i = 0; i < 100; ++i)
        {
            const float y = valve(x);
            ASSERT_TRUE(std::isfinite(y));
        }
}

// A channel's two valves run as one while they agree (ValveBank::processPaired); that must
// give the very bits the four valves give lane by lane, at every lane width, through loud
// and quiet passages with warmth, in runs of several lengths.
TEST(Valve, PairedValvesGiveTheLanesBits)
{
    using vec::Lanes;
    const Buffer left = sine(3000, 300.0f, 48000.0f, 2.5f), right = sine(3000, 410.0f, 48000.0f, 0.2f);
    for (const vec::LaneWidth width : { vec::LaneWidth::four, vec::LaneWidth::eight, vec::LaneWidth::sixteen })
    {
        if (! CpuFeatures::detect().runs(width))
            continue;
        ValveBank banks[2];
        for (ValveBank& bank : banks)
            bank.prepare(48000.0f);
        const ValveDrive drive = ValveDrive::from(0.7f, 0.0f, 0.1f);
        const ValveMix mix { 0.6f, 1.2f, 0.8f };
        constexpr int most = 40;
        Lanes in[most], g[most], h[most], b0[most], out[2][most];
        ValveMix mixes[most];
        Lanes shaper[most * 8], v[most * 4], a[most * 4];
        for (int i = 0; i < most; ++i)
        {
            g[i] = Lanes {} + drive.g;
            h[i] = Lanes {} + drive.h;
            b0[i] = Lanes {} + drive.b0;
            mixes[i] = mix;
        }
        size_t at = 0;
        for (int n = 1; at + (size_t) n <= left.size(); n = n % 33 + 7)
        {
            for (int i = 0; i < n; ++i, ++at)
                in[i] = Lanes { left[at], right[at], left[at], right[at] };
            for (int b = 0; b < 2; ++b)
            {
                ValveBank::Run run { in, g, h, b0, mixes, shaper, v, a, out[b] };
                run.paired = b == 1;
                banks[b].process(run, n, width);
            }
            ASSERT_EQ(std::memcmp(out[0], out[1], sizeof(Lanes) * (size_t) n), 0)
                << "width " << (int) width << ", at " << at;
        }
    }
}

// With the valve in the output path only, the return carries the raw line tap.
TEST(Valve, OutputOnlyLeavesTheReturnUnsaturated)
{
    for (const float tubePath : { 0.0f, 1.0f })
    {
        BlockValues v = neutral();
        v.tubePath = tubePath;
        v.tubeMix = 1.0f;
        v.overdrive = 1.0f;
        Rig rig;
        Buffer l = sine(2000, 300.0f, 48000.0f, 0.5f), r = l;
        rig.run(v, l, r, 1000);
        const ChannelState& ch = rig.probe().channels()[0];
        const float tap = ch.ring.readTap(ch.line.delay());
        if (tubePath == 1.0f)
            EXPECT_EQ(rig.probe().paths().returned(0), tap);
        else
            EXPECT_GT(std::fabs(rig.probe().paths().returned(0) - tap), 1e-3f);
    }
}

} // namespace soldra::test
