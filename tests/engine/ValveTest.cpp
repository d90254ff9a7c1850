// The valve stage: identities of its mix and level, and its DC removal.

#include "Rig.h"

#include <gtest/gtest.h>

namespace soldra::test
{
namespace
{
Engine valveEngine(float tubeMix, float trim, float overdrive = 1.0f)
{
    Engine e;
    e.prepare(48000.0f);
    BlockValues v = BlockValues::defaults();
    v.tubeMix = tubeMix;
    v.trim = trim;
    v.overdrive = overdrive;
    e.params = ParamSnapshot::from(v);
    return e;
}
} // namespace

TEST(Valve, MixAndLevelIdentities)
{
    struct Case { float tubeMix, trim; bool inputBack; };
    for (const Case c : { Case { 0.0f, 0.78f, true }, Case { 1.0f, 0.0f, false } })
    {
        Engine e = valveEngine(c.tubeMix, c.trim);
        TubeState state;
        const ValveDrive drive = e.valveDrive(0.0f);
        const Buffer in = sine(2000, 900.0f, 48000.0f, 1.5f);
        for (float x : in)
            ASSERT_EQ(e.valveStage(state, x, drive), c.inputBack ? x : 0.0f) << "tubeMix " << c.tubeMix;
    }
}

TEST(Valve, ConstantInputSettlesToTheCleanShare)
{
    for (const float tubeMix : { 0.3f, 0.68f, 1.0f })
    {
        Engine e = valveEngine(tubeMix, 1.0f, 0.5f);
        TubeState state;
        const ValveDrive drive = e.valveDrive(0.0f);
        float out = 0.0f;
        for (int i = 0; i < 48000 * 3; ++i)
            out = e.valveStage(state, 0.4f, drive);
        EXPECT_NEAR(out, 0.4f * (1.0f - tubeMix), 1e-4f) << tubeMix;
    }
}

TEST(Valve, SilenceGivesSilenceOnceSettled)
{
    Engine e = valveEngine(1.0f, 1.0f);
    TubeState state;
    const ValveDrive drive = e.valveDrive(0.0f);
    for (float x : sine(4800, 200.0f, 48000.0f, 0.8f))
        e.valveStage(state, x, drive);
    float out = 1.0f;
    for (int i = 0; i < 48000 * 3; ++i)
        out = e.valveStage(state, 0.0f, drive);
    EXPECT_NEAR(out, 0.0f, 1e-5f);
}

TEST(Valve, OutputIsFiniteForHugeInput)
{
    Engine e = valveEngine(1.0f, 1.5f);
    TubeState state;
    const ValveDrive drive = e.valveDrive(0.0f);
    for (float x : { 8.0f, -8.0f, 1e30f, -1e30f, 0.0f, 1e30f })
        for (int i = 0; i < 100; ++i)
        {
            const float y = e.valveStage(state, x, drive);
            ASSERT_TRUE(std::isfinite(y));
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
        const ChannelState& ch = rig.engine->channels[0];
        const float tap = ch.ring.readTap(ch.delaySamples);
        if (tubePath == 1.0f)
            EXPECT_EQ(ch.returnSample, tap);
        else
            EXPECT_GT(std::fabs(ch.returnSample - tap), 1e-3f);
    }
}

} // namespace soldra::test
