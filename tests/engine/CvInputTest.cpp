// "CV In": it takes over the modulation only while its bus exists and it carries a
// signal, with a hold so that a CV passing through zero does not drop out.

#include "Rig.h"

#include <gtest/gtest.h>

namespace soldra::test
{
namespace
{
// What one block leaves behind: the connection flag published to the feed and the modulation value
// held by the control pass. The tests check both, so a flag that flips without the modulation
// changing source still fails.
struct CvRun
{
    bool connected;
    float modValue;
};

// Runs silent audio, with n as both buffer length and block size, so one call is one block. The
// state lives in the rig: repeated calls on the same rig continue in time, which the hold tests
// rely on. A null cv means the bus does not exist, unlike a buffer of zeros.
CvRun runBlock(Rig& rig, const BlockValues& v, const Buffer* cv, int n)
{
    Buffer l((size_t) n, 0.0f), r((size_t) n, 0.0f);
    rig.run(v, l, r, n, cv);
    return { rig.feed->cvConnected.load(), rig.probe().controlPass().modulation.value() };
}

// With the square at +1, a modulation of 1 identifies the LFO and the value of the CV buffer
// identifies the CV.
BlockValues lfoOn()
{
    BlockValues v = neutral();
    v.cvSource = 1;
    v.shape = 3; // square: +1 at the start
    return v;
}
} // namespace

TEST(CvInput, ASilentBusLeavesTheLfoInCharge)
{
    Rig rig;
    const Buffer silence(512, 0.0f);
    // Ten blocks are 5120 samples, about 0.107 s at 48 kHz. The square must stay in its first half
    // for that long, since every block expects +1.
    for (int b = 0; b < 10; ++b)
    {
        const CvRun run = runBlock(rig, lfoOn(), &silence, 512);
        EXPECT_FALSE(run.connected);
        EXPECT_EQ(run.modValue, 1.0f);
    }
}

TEST(CvInput, ASignalTakesOverAtOnceClampedToOne)
{
    struct Case
    {
        float cv, modValue;
    };
    for (const Case c : { Case { 0.4f, 0.4f }, Case { -0.3f, -0.3f }, Case { 3.0f, 1.0f }, Case { -7.0f, -1.0f } })
    {
        Rig rig;
        const Buffer cv(512, c.cv);
        const CvRun run = runBlock(rig, lfoOn(), &cv, 512);
        EXPECT_TRUE(run.connected);
        EXPECT_EQ(run.modValue, c.modValue);
        // The meter shows the level before the clamp: a CV of -7 modulates as -1 but reads 7 here.
        EXPECT_FLOAT_EQ(rig.feed->meters[1].load(), std::fabs(c.cv));
    }
}

TEST(CvInput, ZeroStretchesShorterThanTheHoldDoNotDropOut)
{
    Rig rig;
    const BlockValues v = lfoOn();
    // 480 samples are 10 ms at 48 kHz, so the 48 zero blocks below stop two short of the 50-block
    // hold.
    const Buffer cv(480, 0.5f), zero(480, 0.0f);
    runBlock(rig, v, &cv, 480);
    // 0.48 s of exact zeros: still the CV (modulation 0), not the LFO's +1.
    for (int b = 0; b < 48; ++b)
    {
        const CvRun run = runBlock(rig, v, &zero, 480);
        ASSERT_TRUE(run.connected) << b;
        ASSERT_EQ(run.modValue, 0.0f);
    }
    EXPECT_TRUE(runBlock(rig, v, &cv, 480).connected);
}

TEST(CvInput, TheLfoReturnsOneHoldAfterTheLastNonZeroSample)
{
    Rig rig;
    const BlockValues v = lfoOn();
    Buffer last(480, 0.0f);
    last[479] = 0.2f; // the signal ends at the end of this block
    const Buffer zero(480, 0.0f);
    runBlock(rig, v, &last, 480);

    // 0.5 s * 48000 / 480 = 50. The block length must divide the hold exactly, or the release
    // would fall inside a block and the count below would be off.
    const int holdBlocks = (int) (CvPresence::holdSeconds * 48000.0f) / 480; // 50
    for (int b = 0; b < holdBlocks; ++b)
        ASSERT_TRUE(runBlock(rig, v, &zero, 480).connected) << b;
    // The hold has covered exactly 24000 zeros by now; the next block exceeds it and releases.
    const CvRun released = runBlock(rig, v, &zero, 480);
    EXPECT_FALSE(released.connected);
    // About 0.52 s in, the square may be in either half, so only "not the CV's zero" is checked.
    EXPECT_NE(released.modValue, 0.0f); // the LFO again
}

TEST(CvInput, RemovingTheBusDisconnectsAtOnce)
{
    Rig rig;
    const Buffer cv(256, 0.5f);
    EXPECT_TRUE(runBlock(rig, lfoOn(), &cv, 256).connected);
    const CvRun run = runBlock(rig, lfoOn(), nullptr, 256);
    EXPECT_FALSE(run.connected);
    // No hold applies to a missing bus, but the meter still falls gradually: 0.5 * exp(-0.064) is
    // about 0.469 after one block.
    EXPECT_EQ(rig.feed->meters[1].load(), 0.5f * std::exp(-12.0f * 256.0f / 48000.0f));
}

TEST(CvInput, EnsembleTapsAllFollowTheCv)
{
    Rig rig;
    BlockValues v = lfoOn();
    v.effectMode = 2;
    const Buffer cv(64, 0.25f);
    runBlock(rig, v, &cv, 64);
    const ChannelModulation m = rig.probe().channelModulation(0, 0.25f);
    // Each of the six taps gets the same value, 1.7 * 0.25 = 0.425.
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(rig.probe().controlPass().tapModulation(k, m), 1.7f * 0.25f) << k;
}

// Hosts keep idle inputs out of denormals with tiny constants or alternating offsets; a
// port carrying only those must sound exactly like a silent one in every voicing, while a
// real control signal, however small, takes over.
TEST(CvInput, DenormalProtectionIsNoSignalButARealCvTakesOver)
{
    // 0.2 s, shorter than the hold, so a CV detected anywhere in the render still reads as
    // connected at its end.
    constexpr int n = 9600;
    const auto constant = [](float x) { return Buffer(n, x); };
    const auto alternating = [](float x) {
        Buffer b(n);
        for (int i = 0; i < n; ++i)
            b[(size_t) i] = (i % 2 == 0) ? x : -x;
        return b;
    };
    struct Case
    {
        const char* name;
        Buffer cv;
        bool takesOver;
    };
    const Case cases[] = {
        { "0", constant(0.0f), false },
        { "1e-30", constant(1e-30f), false },
        { "1e-18", constant(1e-18f), false },
        { "1e-9", constant(1e-9f), false },
        { "-1e-18", constant(-1e-18f), false },
        { "+-1e-30", alternating(1e-30f), false },
        { "+-1e-18", alternating(1e-18f), false },
        { "+-1e-9", alternating(1e-9f), false },
        { "1e-3 sine", sine(n, 5.0f, 48000.0f, 1e-3f), true },
        { "0.5", constant(0.5f), true },
    };
    const Buffer input = sine(n, 440.0f, 48000.0f, 0.3f);
    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = lfoOn();
        v.effectMode = (float) mode;
        // The CV has to be audible in the output, or the cases that take over would match the
        // render without CV and fail.
        v.cvLevel = 1.0f;
        v.amount = 0.5f;
        v.modFreq = 0.6f;
        v.dryWet = 0.5f;

        // A fresh rig per render keeps LFO phase, hold and delay contents from leaking between
        // cases, which the exact comparison needs.
        const auto renderWith = [&](const Buffer* cv, bool* connected) {
            Rig rig;
            Buffer l = input, r = input;
            rig.run(v, l, r, 256, cv);
            *connected = rig.feed->cvConnected.load();
            return std::make_pair(l, r);
        };
        bool unusedConnected = false;
        const auto withoutCv = renderWith(nullptr, &unusedConnected);
        for (const Case& c : cases)
        {
            bool connected = false;
            const auto out = renderWith(&c.cv, &connected);
            EXPECT_EQ(connected, c.takesOver) << "mode " << mode << ", CV " << c.name;
            // Compares every sample of both channels, and works both ways: the tiny constants must
            // change nothing, the real signals must change something.
            EXPECT_EQ(out == withoutCv, ! c.takesOver) << "mode " << mode << ", CV " << c.name;
        }
    }
}

TEST(CvInput, NonFiniteCvCountsAsSilence)
{
    Rig rig;
    const Buffer cv(256, std::nanf(""));
    const CvRun run = runBlock(rig, lfoOn(), &cv, 256);
    EXPECT_FALSE(run.connected);
    // NaN compares unequal to everything, so this also proves that none reached the meter.
    EXPECT_EQ(rig.feed->meters[1].load(), 0.0f);
}

} // namespace soldra::test
