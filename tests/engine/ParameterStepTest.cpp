// What a musician hears when a knob jumps: a steady tone, one smoothed parameter taken
// from its minimum to its maximum at a block boundary. The output must move there no
// faster than it moves anyway at either setting: no zipper, no click. Checked on the
// output alone, without the reference engine.

#include "Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace soldra::test
{
namespace
{
constexpr float rate = 48000.0f;
constexpr int blockSize = 256;
constexpr int jumpAt = 64 * blockSize; // about 0.34 s in: every glide has settled
constexpr int length = jumpAt + 48 * blockSize;

// The IDs of the smoothed parameters, from the engine's own list.
const std::vector<std::string>& smoothedIds()
{
    static const std::vector<std::string> ids {
#define SOLDRA_ID(name) #name,
        SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_ID)
#undef SOLDRA_ID
    };
    return ids;
}

const ParamSpec& spec(const std::string& id)
{
    for (const auto& p : parameterTable)
        if (id == p.id)
            return p;
    throw std::invalid_argument("no parameter " + id);
}

// Settings under which the parameter is plainly heard: the wet path with the valve in
// it, a slow square LFO (its value holds still, so a depth or amount jump is a jump)
// routed to the mix, the flanger voicing so a depth jump moves the line by milliseconds.
BlockValues audible(const std::string& id)
{
    BlockValues v = neutral();
    v.effectMode = 1.0f;
    v.dryWet = 0.5f;
    v.tubeMix = 1.0f;
    v.shape = 3.0f;
    v.cvSource = 1.0f;
    v.modFreq = 0.0f;
    v.cvLevel = 0.5f;
    v.target = 5.0f;
    v.amount = 0.3f;
    v.feedback = 0.3f;
    if (id == "feedback" || id == "colour")
        v.effectMode = 0.0f; // the delay voicing, where the return is heard on its own
    if (id == "dryWet")
        v.amount = 0.0f;
    return v;
}

struct StepFigures
{
    float atMinimum, atMaximum, acrossTheJump;
};

float largestStep(const Buffer& b, int from, int to)
{
    float step = 0.0f;
    for (int i = std::max(from, 1); i < to; ++i)
        step = std::max(step, std::fabs(b[(size_t) i] - b[(size_t) i - 1]));
    return step;
}

// Largest sample-to-sample step of either channel over [from, to).
float largestStep(const std::pair<Buffer, Buffer>& out, int from, int to)
{
    return std::max(largestStep(out.first, from, to), largestStep(out.second, from, to));
}

std::pair<Buffer, Buffer> renderTone(const BlockValues& before, const BlockValues& after)
{
    Rig rig(rate);
    Buffer left = sine(length, 110.0f, rate, 0.3f), right = sine(length, 165.0f, rate, 0.3f);
    Buffer first(left.begin(), left.begin() + jumpAt), firstR(right.begin(), right.begin() + jumpAt);
    Buffer second(left.begin() + jumpAt, left.end()), secondR(right.begin() + jumpAt, right.end());
    rig.run(before, first, firstR, blockSize);
    rig.run(after, second, secondR, blockSize);
    first.insert(first.end(), second.begin(), second.end());
    firstR.insert(firstR.end(), secondR.begin(), secondR.end());
    return { std::move(first), std::move(firstR) };
}

StepFigures measure(const std::string& id)
{
    const ParamSpec& p = spec(id);
    BlockValues low = audible(id), high = audible(id);
    low[p.engineSlot] = p.minimum;
    high[p.engineSlot] = p.maximum;
    const auto steadyLow = renderTone(low, low);
    const auto steadyHigh = renderTone(high, high);
    const auto jump = renderTone(low, high);
    const int window = length - jumpAt;
    return { largestStep(steadyLow, jumpAt, length), largestStep(steadyHigh, jumpAt, length),
             largestStep(jump, jumpAt, jumpAt + window) };
}

class ParameterStep : public ::testing::TestWithParam<std::string>
{};

TEST_P(ParameterStep, JumpIsNoSteeperThanTheSteadySound)
{
    const StepFigures f = measure(GetParam());
    const float steady = std::max(f.atMinimum, f.atMaximum);
    std::printf("[ figures  ] %s: steady steps %.4f / %.4f, across the jump %.4f (x%.2f)\n", GetParam().c_str(),
                f.atMinimum, f.atMaximum, f.acrossTheJump, f.acrossTheJump / steady);
    ASSERT_GT(steady, 0.0f) << "the tone never reached the output";
    EXPECT_LE(f.acrossTheJump, 1.5f * steady);
}

INSTANTIATE_TEST_SUITE_P(Smoothed, ParameterStep, ::testing::ValuesIn(smoothedIds()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace soldra::test
