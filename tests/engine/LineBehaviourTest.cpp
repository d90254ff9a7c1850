// Behaviours of the line that a user hears and that must hold on their own, not only as
// agreement with the reference engine: how fast the delay glides, which clock each stage
// count gives, how far drift moves the delay, and that each ensemble tap swings with its
// own phase.

#include "Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace soldra::test
{
namespace
{
constexpr float twoPi = 6.28318530718f;

// Phase (in cycles, 0..1) and amplitude of the sine that best fits one whole cycle of x.
std::pair<float, float> sineFit(const std::vector<float>& x)
{
    double s = 0.0, c = 0.0, mean = 0.0;
    for (float value : x)
        mean += value;
    mean /= (double) x.size();
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double angle = twoPi * (double) i / (double) x.size();
        s += (x[i] - mean) * std::sin(angle);
        c += (x[i] - mean) * std::cos(angle);
    }
    const double amplitude = 2.0 * std::hypot(s, c) / (double) x.size();
    double phase = std::atan2(c, s) / twoPi;
    if (phase < 0.0)
        phase += 1.0;
    return { (float) phase, (float) amplitude };
}

float cyclesApart(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 1.0f - d);
}
} // namespace

// A synced delay time is not smoothed by the parameter glide, so a jump of it shows the
// line's own delay glide alone: a one-pole of 2 ms, about 37 % of the way left after 2 ms
// and under 1 % after 10 ms.
TEST(LineBehaviour, DelayGlideHasATwoMillisecondTimeConstant)
{
    BlockValues v = neutral();
    v.syncTime = 1.0f; // 500 / 64 ms at 120 bpm: 375 samples
    Rig rig;
    rig.stepSamples(v, 480, 0.0f, 0.0f, [](int, float, float) {});
    ASSERT_NEAR(rig.probe().channels()[0].line.delay(), 375.0f, 1e-3f);

    v.syncTime = 2.0f; // 750 samples
    std::vector<float> left;
    rig.stepSamples(v, 480, 0.0f, 0.0f, [&](int, float, float) {
        left.push_back((750.0f - rig.probe().channels()[0].line.delay()) / 375.0f);
    });
    EXPECT_GT(left[95], 0.355f); // 96 samples = 2 ms: e^-1 of the way left
    EXPECT_LT(left[95], 0.378f);
    EXPECT_LT(left[479], 0.01f); // 10 ms
    EXPECT_GT(left[479], 0.004f);
}

// The clock is the stage count over the delay: the 4096-stage line samples four times as
// often as the 1024-stage one at the same delay, neither samples faster than the sample
// rate, and the anti-alias corner follows the clock (0.21 of it, up to 0.43 of the rate).
TEST(LineBehaviour, StageCountSetsTheClock)
{
    struct Case
    {
        float rate, range, delaySamples, stages;
    };
    // syncTime 6 at 120 bpm asks for 250 ms: 20 ms with 1024 stages, 200 ms with 4096.
    const Case cases[] = {
        { 48000.0f, 1.0f, 9600.0f, 4096.0f },
        { 192000.0f, 1.0f, 38400.0f, 4096.0f },
        { 192000.0f, 0.0f, 3840.0f, 1024.0f },
        { 48000.0f, 0.0f, 960.0f, 1024.0f }, // 1024 / 960: clocked at the sample rate
    };
    for (const auto& c : cases)
    {
        BlockValues v = neutral();
        v.syncTime = 6.0f;
        v.range = c.range;
        Rig rig(c.rate);
        Buffer l(512, 0.1f), r(512, 0.1f);
        rig.run(v, l, r, 512);
        const SampleControl& s = rig.probe().controlPass().samples()[63];
        const float clockOverRate = c.stages / c.delaySamples;
        const float step = std::min(clockOverRate, 1.0f);
        ASSERT_NEAR(s.delay[0], c.delaySamples, c.delaySamples * 1e-6f) << "rate " << c.rate << " range " << c.range;
        EXPECT_NEAR(s.clockStep[0], step, 1e-6f) << "rate " << c.rate << " range " << c.range;
        EXPECT_NEAR(s.clockA[0], 1.0f - std::exp(-twoPi * std::min(0.21f * clockOverRate, 0.43f)), 1e-6f);
    }
}

// Drift: 0.7 of the LFO plus 0.3 of a slow sine segment that restarts on each cycle of the
// fast oscillator (from 0 up to sin(0.2 pi)). With the LFO held at +1, the delay of the
// delay voicing (1.2 ms per unit at full depth) moves by 1.2 x 0.3 x sin(0.2 pi) ms.
TEST(LineBehaviour, DriftMovesTheDelayByItsDepth)
{
    BlockValues v = neutral();
    v.cvSource = 2.0f;
    v.shape = 3.0f;    // square: +1 for the first half cycle
    v.modFreq = 0.0f;  // 0.1 Hz: the first half cycle lasts 5 s
    v.cvLevel = 1.0f;
    v.fast = 4.0f;     // four drift segments a second
    Rig rig;
    float lowMod = 2.0f, highMod = -2.0f, lowDelay = 1e9f, highDelay = -1e9f;
    rig.stepSamples(v, 48000, 0.0f, 0.0f, [&](int i, float, float) {
        if (i < 4800)
            return; // let the parameter glides settle
        const SampleControl& s = rig.probe().controlPass().samples()[0];
        lowMod = std::min(lowMod, s.modValue);
        highMod = std::max(highMod, s.modValue);
        lowDelay = std::min(lowDelay, s.delay[0]);
        highDelay = std::max(highDelay, s.delay[0]);
    });
    const float segment = 0.3f * std::sin(0.2f * 3.14159265f);
    EXPECT_NEAR(lowMod, 0.7f, 2e-3f);
    EXPECT_NEAR(highMod - lowMod, segment, 2e-3f);
    // The delay glide rounds off the segment's jump back, so the swing is a little short.
    const float swingMs = (highDelay - lowDelay) / 48.0f;
    EXPECT_GT(swingMs, 0.95f * 1.2f * segment);
    EXPECT_LT(swingMs, 1.001f * 1.2f * segment);
}

// Ensemble taps: with the fast oscillator at the LFO's rate, tap k swings as one sine of
// 2.05 ms at full depth, led by its own offset. A shuffled set of offsets catches taps that
// take another tap's phase.
TEST(LineBehaviour, EachEnsembleTapSwingsWithItsOwnPhase)
{
    const float offsets[6] = { 0.9f, 0.1f, 0.55f, 0.3f, 0.75f, 0.0f };
    BlockValues v = neutral();
    v.effectMode = 2.0f;
    v.sync = 4.0f; // 2 Hz at 120 bpm
    v.fast = 2.0f;
    v.cvLevel = 1.0f;
    v.delayTime = 0.5f;
    float* const offsetValues[6] = { &v.offset1, &v.offset2, &v.offset3, &v.offset4, &v.offset5, &v.offset6 };
    for (int k = 0; k < 6; ++k)
        *offsetValues[k] = offsets[k];

    Engine::Options bySample;
    bySample.stagedAudio = false; // the taps' delays then sit in each sample's control
    Rig rig(48000.0f, bySample);
    const int cycle = 24000;
    rig.stepSamples(v, 4800, 0.0f, 0.0f, [](int, float, float) {});
    const int settled = 4800 % cycle;
    std::vector<float> taps[6];
    rig.stepSamples(v, cycle, 0.0f, 0.0f, [&](int, float, float) {
        const SampleControl& s = rig.probe().controlPass().samples()[0];
        for (int k = 0; k < 6; ++k)
            taps[k].push_back(s.tapDelays[0][k / 4][k % 4] - s.delay[0]);
    });
    for (int k = 0; k < 6; ++k)
    {
        const auto [phase, amplitude] = sineFit(taps[k]);
        const float expected = std::fmod(offsets[k] + (float) settled / (float) cycle + 1.0f, 1.0f);
        EXPECT_LT(cyclesApart(phase, expected), 2e-3f) << "tap " << k;
        EXPECT_NEAR(amplitude, 2.05f * 48.0f, 0.02f * 2.05f * 48.0f) << "tap " << k;
    }
}

// A chunk may run stage by stage only when no tap of it reads a value the chunk itself
// writes. At the rule's edge: every delay the rule lets through reads none of the chunk's
// writes (poisoned here), and the rule lets through everything above its edge, so the
// staged schedule is neither unsafe nor given up for nothing.
TEST(LineBehaviour, StagedScheduleRuleAtItsEdge)
{
    const float poison = std::numeric_limits<float>::quiet_NaN();
    for (const int writes : { 1, 4, 16, 63, 64 })
    {
        const int firstWrite = 200;
        std::vector<float> values(512, 0.5f);
        for (int i = 0; i < writes; ++i)
            values[(size_t) (firstWrite + i)] = poison;
        // The chunk's last sample reads after its own write, the last of the chunk.
        const BbdRing ring = EngineProbe::ringHolding(values, firstWrite + writes);
        const float edge = tapReach(writes);
        EXPECT_FALSE(tapClearsNewest(edge, writes)) << writes;
        EXPECT_TRUE(tapClearsNewest(std::nextafter(edge, 1e9f), writes)) << writes;
        for (float d = std::nextafter(edge, 1e9f); d < edge + 3.0f; d += 0.125f)
        {
            ASSERT_TRUE(tapClearsNewest(d, writes));
            EXPECT_TRUE(std::isfinite(ring.readTap(d))) << "writes " << writes << " delay " << d;
        }
    }
}
} // namespace soldra::test
