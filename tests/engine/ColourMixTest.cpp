// Colour filters, width, mix and the soft limiter.

#include "Rig.h"

#include <gtest/gtest.h>

namespace soldra::test
{
TEST(Colour, FullyOpenIsTransparent)
{
    Engine e;
    e.prepare(48000.0f);
    for (const auto& [colour, offset] :
         { std::pair { 1.0f, 0.0f }, std::pair { 0.9f, 0.0996f }, std::pair { 0.5f, 0.8f } })
    {
        const EngineProbe probe { e };
        probe.params().colour = colour;
        EXPECT_EQ(probe.controlPass().colourCoefficient(probe.params(), offset, 0), 1.0f) << colour << " + " << offset;
    }
}

TEST(Colour, ClosedCutsTheWetSignalAndTheFeedback)
{
    struct Case
    {
        float filterPath;
        bool wetCut;
    };
    for (const Case c : { Case { 0, true }, Case { 1, true }, Case { 2, false } })
    {
        BlockValues v = neutral();
        v.colour = 0.0f;
        v.filterPath = c.filterPath;
        Rig rig;
        auto [l, r] = rig.render(v, sine(9600, 1000.0f, 48000.0f, 0.5f), sine(9600, 1000.0f, 48000.0f, 0.5f));
        const float wet = peak(l, 4800);
        if (c.wetCut)
            EXPECT_LT(wet, 0.005f) << c.filterPath; // 1 kHz, 0.4 into the line
        else
            EXPECT_GT(wet, 0.1f) << c.filterPath;
    }
}

TEST(Mix, WidthZeroGivesIdenticalWetSides)
{
    BlockValues v = neutral();
    v.width = 0.0f;
    Rig rig;
    auto [l, r] = rig.render(v, sine(4800, 300.0f, 48000.0f, 0.5f), sine(4800, 770.0f, 48000.0f, 0.2f));
    EXPECT_EQ(l, r);
    EXPECT_GT(peak(l), 0.05f);
}

TEST(Mix, SoftClip)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        { 0.5f, 0.5f },
        { 0.8999f, 0.8999f },
        { 0.95f, 0.9f + 0.1f * std::tanh(0.5f) }, // about 0.946
        { -0.95f, -(0.9f + 0.1f * std::tanh(0.5f)) },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(OutputMix::softClip(c.in), c.out) << c.in;
    EXPECT_NEAR(OutputMix::softClip(0.95f), 0.946f, 5e-4f);
    // Far above the knee the tanh rounds to 1 in single precision; the result stays below.
    for (const float x : { 1.5f, 3.0f, 8.0f, 1e30f })
    {
        EXPECT_LT(OutputMix::softClip(x), 1.0f) << x;
        EXPECT_GT(OutputMix::softClip(-x), -1.0f) << x;
    }
}

TEST(Mix, WetSignalOfPoint95ComesOutAtTheKneeValue)
{
    // Dry only with a mix of 0, so the output is the clamped input through the clip.
    BlockValues v = neutral();
    v.dryWet = 0.0f;
    Rig rig;
    auto [l, r] = rig.render(v, Buffer(64, 0.95f), Buffer(64, -0.3f));
    EXPECT_NEAR(l.back(), 0.946f, 5e-4f);
    EXPECT_EQ(r.back(), -0.3f);
}

} // namespace soldra::test
