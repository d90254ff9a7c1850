// Bad input and the corners of the parameter space: the output stays finite and
// below 1.0 in magnitude, and nothing non-finite reaches the feed.

#include "Rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace soldra::test
{
namespace
{
// Loud programme material: a sine well into the input drive plus a click train.
Buffer loudInput(int n, float rate, float freq)
{
    Buffer b = sine(n, freq, rate, 4.0f);
    for (int i = 0; i < n; i += 997)
        b[(size_t) i] = -8.0f;
    return b;
}

void expectSane(const Rig& rig, const Buffer& l, const Buffer& r, const std::string& what)
{
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << what << " at " << i;
        ASSERT_LT(std::fabs(l[i]), 1.0f) << what << " at " << i;
        ASSERT_LT(std::fabs(r[i]), 1.0f) << what << " at " << i;
    }
    const EditorFeed& f = *rig.feed;
    for (const auto& m : f.meters)
        ASSERT_TRUE(std::isfinite(m.load())) << what;
    for (const float x : { f.glow.load(), f.modValue.load(), f.outputPeak.load(), f.correlation.load(),
                           f.sideAmount.load(), f.delayMs.load() })
        ASSERT_TRUE(std::isfinite(x)) << what;
}
} // namespace

TEST(Robustness, EveryVoicingRangeAndPathAtFullFeedbackAndLoudInput)
{
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
        for (int mode = 0; mode < 3; ++mode)
            for (int range = 0; range < 2; ++range)
                for (int tubePath = 0; tubePath < 3; ++tubePath)
                    for (int filterPath = 0; filterPath < 3; ++filterPath)
                    {
                        BlockValues v = BlockValues::defaults();
                        v.effectMode = (float) mode;
                        v.range = (float) range;
                        v.tubePath = (float) tubePath;
                        v.filterPath = (float) filterPath;
                        v.feedback = 1.0f;
                        v.resonance = 1.0f;
                        v.overdrive = 1.0f;
                        v.trim = 1.5f;
                        v.inLevel = 1.0f;
                        v.output = 1.0f;
                        v.colour = 1.0f;
                        v.imperfection = 1.0f;
                        v.width = 2.0f;
                        v.cross = (float) (filterPath == 1);
                        Rig rig(rate);
                        const int n = (int) (rate * 0.25f);
                        Buffer l = loudInput(n, rate, 220.0f), r = loudInput(n, rate, 331.0f);
                        rig.run(v, l, r, 256);
                        expectSane(rig, l, r,
                                   "rate " + std::to_string((int) rate) + " mode " + std::to_string(mode) + " range "
                                       + std::to_string(range) + " tube " + std::to_string(tubePath) + " filter "
                                       + std::to_string(filterPath));
                    }
}

TEST(Robustness, NonFiniteAndHugeInput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),  std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),       1e30f,
                          std::numeric_limits<float>::denorm_min(), 0.0f };
    Rig rig;
    BlockValues v = BlockValues::defaults();
    v.feedback = 1.0f;
    Buffer l(48000), r(48000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = bad[i % 8];
        r[i] = bad[(i * 5 + 3) % 8];
    }
    Buffer cv = r;
    rig.run(v, l, r, 333, &cv);
    expectSane(rig, l, r, "bad input");
    EXPECT_EQ(rig.feed->meters[0].load(), std::numeric_limits<float>::max());
}

// Every block takes new values anywhere in the parameters' ranges, extremes included.
TEST(Robustness, ExtremeParameterAutomation)
{
    uint32_t seed = 12345;
    auto uniform = [&] {
        seed = seed * 1103515245u + 12345u;
        return (float) (seed >> 8) / 16777216.0f;
    };
    for (const float rate : { 44100.0f, 96000.0f })
    {
        Rig rig(rate);
        const int n = (int) rate;
        Buffer l = loudInput(n, rate, 150.0f), r = sine(n, 97.0f, rate, 0.3f);
        Buffer cv = sine(n, 3.0f, rate, 2.0f);
        for (int start = 0; start < n; start += 64)
        {
            BlockValues v;
            for (const auto& p : parameterTable)
            {
                const float pick = uniform();
                float value = pick < 0.2f   ? p.minimum
                              : pick > 0.8f ? p.maximum
                                            : p.minimum + (p.maximum - p.minimum) * uniform();
                if (p.interval >= 1.0f)
                    value = std::round(value);
                v[p.engineSlot] = value;
            }
            const int len = std::min(64, n - start);
            Buffer bl(l.begin() + start, l.begin() + start + len), br(r.begin() + start, r.begin() + start + len);
            Buffer bcv(cv.begin() + start, cv.begin() + start + len);
            rig.run(v, bl, br, len, (start / 4096) % 2 == 0 ? &bcv : nullptr, 1.0f + 998.0f * uniform());
            std::copy(bl.begin(), bl.end(), l.begin() + start);
            std::copy(br.begin(), br.end(), r.begin() + start);
        }
        expectSane(rig, l, r, "automation at " + std::to_string((int) rate));
    }
}

TEST(Robustness, UnpreparedEngineIsSilent)
{
    Engine engine;
    EditorFeed feed;
    Buffer l(64, 0.5f), r(64, 0.5f);
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { l.data(), r.data() };
    engine.process(BlockValues::defaults(), BlockIO { in, 2, nullptr, out, 2, 64, 120.0f }, feed);
    EXPECT_EQ(peak(l), 0.0f);
    EXPECT_EQ(peak(r), 0.0f);
}

} // namespace soldra::test
