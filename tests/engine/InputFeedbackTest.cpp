// Input drive and the feedback network.

#include "engine/CpuFeatures.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace soldra::test
{
namespace
{
Engine engineWith(const BlockValues& v)
{
    Engine e;
    e.prepare(48000.0f);
    const EngineProbe probe { e };
    probe.blockValues() = v;
    probe.params() = ParamSnapshot::from(v);
    probe.block() = BlockSwitches::from(v, 48000.0f, 120.0f, false);
    return e;
}

// One channel of the input stage at a fixed input level (the other channel hears the same).
struct OneInput
{
    InputStage stage;
    float level;

    explicit OneInput(float inLevel) : level(inLevel) { stage.prepare(48000.0f); }

    float operator()(float x)
    {
        const float* const ins[2] = { &x, &x };
        float left, right;
        float* const outs[2] = { &left, &right };
        stage.process(ins, &level, 1, outs, vec::LaneWidth::four);
        return left;
    }
};

// Index of the largest magnitude in [from, to).
size_t loudest(const Buffer& b, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(b[i]) > std::fabs(b[best]))
            best = i;
    return best;
}
} // namespace

TEST(InputStage, QuietInputIsACleanGain)
{
    OneInput input(0.5f);
    for (float x : sine(4800, 1000.0f, 48000.0f, 0.8f)) // 0.8 x 0.8 = 0.64 < 0.65
        ASSERT_EQ(input(x), x * 0.5f * 1.6f);
    EXPECT_LT(input.stage.envelope(0), 0.65f);
}

TEST(InputStage, LoudInputIsFullySaturatedAndDarkened)
{
    OneInput input(1.0f);
    const Buffer in = sine(9600, 1000.0f, 48000.0f, 6.0f);
    float y = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
    {
        y = input(in[i]);
        if (i > 4800)
        {
            ASSERT_GT(input.stage.envelope(0), 0.65f + 1.0f / 1.6f);
            ASSERT_NEAR(y, std::tanh(1.35f * input.stage.lowpass(0)), 1e-6f); // the clean part is gone
        }
    }
}

// The stage works in stretches of samples, so a chunk's length and where it ends must
// not change a single bit: every split of the same input gives the same output and state,
// at every lane width the processor has.
TEST(InputStage, ChunkLengthChangesNoBit)
{
    const int length = 1500;
    Buffer left(length), right(length), level(length);
    for (int i = 0; i < length; ++i) // swells through the threshold and back, under a gliding level
    {
        const float swell = 3.0f * std::sin(3.14159265f * (float) i / (float) length);
        left[(size_t) i] = swell * std::sin(0.05f * (float) i);
        right[(size_t) i] = i % 97 == 0 ? -0.0f : 0.7f * swell * std::sin(0.031f * (float) i + 1.0f);
        level[(size_t) i] = 0.4f + 0.5f * (float) i / (float) length;
    }
    const auto render = [&](vec::LaneWidth width, int chunk) {
        InputStage stage;
        stage.prepare(44100.0f);
        Buffer out(2 * length);
        for (int start = 0; start < length; start += chunk)
        {
            const int n = std::min(chunk, length - start);
            const float* const ins[2] = { left.data() + start, right.data() + start };
            float* const outs[2] = { out.data() + start, out.data() + length + start };
            stage.process(ins, level.data() + start, n, outs, width);
        }
        out.push_back(stage.envelope(1));
        out.push_back(stage.lowpass(1));
        return out;
    };
    for (const int lanes : { 4, 8, 16 })
    {
        const auto width = (vec::LaneWidth) lanes;
        if (! CpuFeatures::detect().runs(width))
            continue;
        const Buffer whole = render(width, InputStage::maxSamples);
        for (const int chunk : { 1, 2, 7, 8, 9, 13, 63 })
        {
            const Buffer split = render(width, chunk);
            ASSERT_EQ(std::memcmp(split.data(), whole.data(), whole.size() * sizeof(float)), 0)
                << lanes << " lanes, chunks of " << chunk;
        }
    }
}

TEST(Feedback, GainWithAndWithoutValveCompensation)
{
    struct Case
    {
        float effectMode, feedback, tubePath, resonance, negative, gain, tolerance;
    };
    // clang-format off
    const Case cases[] = {
        { 0, 0.32f, 0, 0.15f, 0, 0.104f, 1e-3f },          // defaults: the return valve's gain taken back
        { 0, 0.32f, 1, 0.15f, 0, 1.18f * 0.32f, 1e-6f },   // valve not in the return: no compensation
        { 0, 1.0f, 1, 0.15f, 0, 1.18f, 1e-6f },
        { 0, 1.0f, 1, 0.15f, 1, 1.18f, 1e-6f },            // negative only matters in the flanger
        { 1, 1.0f, 1, 1.0f, 0, 1.18f * 1.28f, 1e-5f },     // flanger resonance: +28 %
        { 1, 1.0f, 1, 1.0f, 1, -1.18f * 1.28f, 1e-5f },    // and negative polarity
        { 0, -0.2f, 1, 0.0f, 0, 0.0f, 0.0f },              // below zero: off
    };
    // clang-format on
    for (const auto& c : cases)
    {
        BlockValues v = BlockValues::defaults();
        v.effectMode = c.effectMode;
        v.feedback = c.feedback;
        v.tubePath = c.tubePath;
        v.resonance = c.resonance;
        v.negative = c.negative;
        Engine e = engineWith(v);
        const EngineProbe probe { e };
        const ValveDrive drive = ValveDrive::from(v.overdrive, 0.0f, v.bias);
        EXPECT_NEAR(ControlPass::feedbackAmount(probe.params(), probe.blockValues(), probe.block(), 0.0f, drive),
                    c.gain, c.tolerance)
            << "mode " << c.effectMode << " feedback " << c.feedback << " tubePath " << c.tubePath;
    }
}

// Flanger: the second pass through the line has the first pass's sign times the
// feedback's, and resonance makes it louder.
TEST(Feedback, FlangerResonanceAndNegativePolarity)
{
    auto secondEchoOverFirst = [](float resonance, float negative) {
        BlockValues v = neutral();
        v.effectMode = 1;
        v.delayTime = 1.0f; // 10 ms = 480 samples
        v.feedback = 0.5f;
        v.tubePath = 1;
        v.resonance = resonance;
        v.negative = negative;
        Rig rig;
        auto [l, r] = rig.render(v, impulse(1500), Buffer(1500, 0.0f));
        const size_t first = loudest(l, 400, 700), second = loudest(l, 900, 1200);
        return l[second] / l[first];
    };
    const float plain = secondEchoOverFirst(0.0f, 0.0f);
    EXPECT_GT(plain, 0.4f);
    EXPECT_LT(secondEchoOverFirst(0.0f, 1.0f), -0.4f);
    EXPECT_NEAR(secondEchoOverFirst(1.0f, 0.0f) / plain, 1.28f, 0.03f);
}

// The feedback gain, valve drive and colour of a settled, unmodulated chunk are kept from
// block to block: a switch that moves at a block's start (the valve's path, the voicing,
// the polarity, the resonance) must reach them at once, exactly as in a fresh engine.
TEST(Feedback, SwitchesAtABlockStartReachTheHeldControl)
{
    struct Case
    {
        const char* name;
        void (*before)(BlockValues&);
        void (*after)(BlockValues&);
    };
    const Case cases[] = {
        { "valve out of the return path", [](BlockValues&) {}, [](BlockValues& v) { v.tubePath = 1; } },
        { "delay to flanger", [](BlockValues&) {}, [](BlockValues& v) { v.effectMode = 1; } },
        { "negative", [](BlockValues& v) { v.effectMode = 1; },
          [](BlockValues& v) {
              v.effectMode = 1;
              v.negative = 1;
          } },
        { "resonance", [](BlockValues& v) { v.effectMode = 1; },
          [](BlockValues& v) {
              v.effectMode = 1;
              v.resonance = 0.9f;
          } },
    };
    BlockValues settings = neutral();
    settings.feedback = 0.6f;
    settings.overdrive = 0.8f;
    settings.tubeMix = 1.0f;
    settings.tubePath = 0;
    const auto heldControl = [](Rig& rig) {
        const SampleControl& s = rig.probe().controlPass().samples()[0];
        return std::vector<float> { s.feedbackGain[0], s.feedbackGain[1], s.g[0], s.h[1], s.b0[0], s.colour[1] };
    };
    for (const Case& c : cases)
    {
        BlockValues before = settings, after = settings;
        c.before(before);
        c.after(after);
        Rig switched, fresh;
        Buffer l(128, 0.1f), r(128, 0.1f);
        switched.run(before, l, r);
        const std::vector<float> first = heldControl(switched);
        switched.run(after, l, r);
        fresh.run(after, l, r);
        fresh.run(after, l, r);
        EXPECT_EQ(heldControl(switched), heldControl(fresh)) << c.name;
        EXPECT_NE(heldControl(switched), first) << c.name;
    }
}

TEST(Feedback, CrossReturnAlternatesBetweenTheChannels)
{
    BlockValues v = neutral();
    v.delayTime = 1.0f; // 20 ms = 960 samples
    v.feedback = 0.6f;
    v.tubePath = 1;
    v.cross = 1.0f;
    v.phaseInvert = 0.0f;
    Rig rig;
    auto [l, r] = rig.render(v, impulse(5000), Buffer(5000, 0.0f));
    for (int echo = 1; echo <= 4; ++echo)
    {
        const size_t from = (size_t) (echo * 960 - 200), to = (size_t) (echo * 960 + 200);
        const bool onLeft = echo % 2 == 1;
        const float lit = peak(onLeft ? l : r, from, to), dark = peak(onLeft ? r : l, from, to);
        EXPECT_GT(lit, 0.01f) << "echo " << echo;
        EXPECT_LT(dark, lit * 1e-3f) << "echo " << echo;
    }
}

TEST(Feedback, MaximumLoopGainStaysBounded)
{
    BlockValues v = BlockValues::defaults();
    v.effectMode = 1;
    v.feedback = 1.0f;
    v.resonance = 1.0f;
    v.tubePath = 1;
    v.colour = 1.0f;
    Rig rig;
    auto [l, r] = rig.render(v, impulse(48000, 1.0f), Buffer(48000, 0.0f));
    EXPECT_LT(peak(l), 1.0f);
    EXPECT_GT(peak(l, 40000), 0.05f); // a sustained oscillation, not a decay
    for (int c = 0; c < 2; ++c)
        EXPECT_LE(std::fabs(rig.probe().paths().returned(c)), 1.0f);
}

} // namespace soldra::test
