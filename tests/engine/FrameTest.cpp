// The engine frame: input guard, channel mapping, parameter glide, preparation.

#include "Rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace soldra::test
{
TEST(Frame, NonFiniteInputBecomesSilenceAndDoesNotPoisonLaterSamples)
{
    Rig rig;
    BlockValues v = BlockValues::defaults(); // feedback, valve and filters all running
    Buffer left = sine(4800, 440.0f, 48000.0f, 0.5f), right = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[101] = std::numeric_limits<float>::infinity();
    left[102] = -std::numeric_limits<float>::infinity();
    rig.run(v, left, right);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
    EXPECT_GT(peak(left, 2000), 0.01f); // still processing after the bad samples
    EXPECT_TRUE(std::isfinite(rig.feed->meters[0].load()));
    EXPECT_TRUE(std::isfinite(rig.probe().paths().returned(0)));
}

TEST(Frame, MonoInputFeedsBothChannelsAndMonoOutputIsTheAverage)
{
    BlockValues v = neutral();
    v.phaseInvert = 0.0f;
    Buffer in = sine(2000, 300.0f, 48000.0f, 0.3f);

    // Stereo reference with identical channels.
    Rig stereo;
    auto [refL, refR] = stereo.render(v, in, in);

    // Mono in, stereo out: both outputs match the reference.
    Rig monoIn;
    Buffer outL(in.size()), outR(in.size());
    const float* inputs[1] = { in.data() };
    float* outputs[2] = { outL.data(), outR.data() };
    BlockIO io { inputs, 1, nullptr, outputs, 2, (int) in.size(), 120.0f };
    monoIn.engine->process(v, io, *monoIn.feed);
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);

    // Stereo in with different channels, mono out: the average of the stereo render.
    Buffer inR = sine(2000, 450.0f, 48000.0f, 0.2f);
    v.width = 1.7f;
    Rig wide;
    auto [wL, wR] = wide.render(v, in, inR, 2000);
    Rig monoOut;
    Buffer bufL = in, bufR = inR;
    const float* ins[2] = { bufL.data(), bufR.data() };
    float* outs[1] = { bufL.data() }; // aliased, as hosts do
    BlockIO io2 { ins, 2, nullptr, outs, 1, (int) in.size(), 120.0f };
    monoOut.engine->process(v, io2, *monoOut.feed);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(bufL[i], (wL[i] + wR[i]) * 0.5f) << i;
    EXPECT_EQ(bufR, inR); // a second buffer the engine does not own is left alone
}

TEST(Frame, FirstBlockStartsAtItsValuesThenGlidesOverTenMilliseconds)
{
    Rig rig;
    BlockValues v = BlockValues::defaults();
    v.output = 0.3f;
    rig.stepSamples(v, 1, 0.0f, 0.0f, [](int, float, float) {});
    EXPECT_FLOAT_EQ(rig.probe().params().output, 0.3f); // no glide from the default 0.78

    v.output = 1.0f;
    float after480 = 0.0f;
    rig.stepSamples(v, 480, 0.0f, 0.0f, [&](int i, float, float) {
        if (i == 479)
            after480 = rig.probe().params().output;
    });
    // One 10 ms time constant: 63 % of the way.
    EXPECT_NEAR((after480 - 0.3f) / 0.7f, 1.0f - std::exp(-1.0f), 0.01f);
    EXPECT_EQ(rig.probe().params().delayTime, v.delayTime); // unchanged values stay put
}

TEST(Frame, PrepareAtANewRateResizesTheRingsAndSilencesTheTail)
{
    Rig rig(44100.0f);
    EXPECT_EQ(rig.probe().channels()[0].ring.values().size(), 13238u);
    BlockValues v = neutral();
    Buffer l = sine(2000, 200.0f, 44100.0f, 0.5f), r = l;
    rig.run(v, l, r);

    rig.prepare(48000.0f);
    for (const auto& ch : rig.probe().channels())
    {
        EXPECT_EQ(ch.ring.values().size(), 14408u);
        EXPECT_EQ(peak(ch.ring.values()), 0.0f);
        EXPECT_EQ(ch.line.delay(), 0.0f);
    }
    EXPECT_FALSE(rig.probe().glide().ready());
    EXPECT_EQ(rig.probe().controlPass().random.position(), RandomSequence().position());

    Buffer sl(1000, 0.0f), sr(1000, 0.0f);
    rig.run(v, sl, sr);
    EXPECT_EQ(peak(sl), 0.0f); // nothing of the old tail comes back
}

TEST(Frame, BlocksOfZeroAndOneSampleWork)
{
    Rig rig;
    BlockValues v = BlockValues::defaults();
    Buffer l = sine(3000, 500.0f, 48000.0f, 0.5f), r = l;
    Rig reference;
    auto [refL, refR] = reference.render(v, l, r, 512);

    // Same input in one-sample blocks with empty blocks in between.
    Buffer one(1), two(1), empty;
    for (size_t i = 0; i < l.size(); ++i)
    {
        one[0] = l[i];
        two[0] = r[i];
        rig.run(v, one, two, 1);
        ASSERT_FLOAT_EQ(one[0], refL[i]) << i;
        rig.run(v, empty, empty, 1);
    }
}

TEST(Frame, ZeroSampleBlockKeepsTheMetersDecayingByOne)
{
    Rig rig;
    Buffer l(256, 0.5f), r(256, 0.5f);
    rig.run(BlockValues::defaults(), l, r, 256);
    const float before = rig.feed->meters[0].load();
    Buffer empty;
    rig.run(BlockValues::defaults(), empty, empty, 64);
    EXPECT_EQ(rig.feed->meters[0].load(), before);
}

} // namespace soldra::test
