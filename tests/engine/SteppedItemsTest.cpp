// The stepped parameters' stored values as the engine reads them: a value that names no
// item (out of range, not a number, between two steps) sounds exactly as the item the
// engine falls back on, in every stage and in the tail length, since the block's switches
// are the only place that reads the stored values.

#include "engine/TailLength.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace soldra::test
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Everything the stepped parameters switch is heard: feedback, valve, colour, the
// modulation routed and moving the delay.
BlockValues audible()
{
    BlockValues v = BlockValues::defaults();
    v.feedback = 0.6f;
    v.overdrive = 0.5f;
    v.tubeMix = 0.8f;
    v.colour = 0.4f;
    v.cvLevel = 0.6f;
    v.amount = 0.7f;
    v.target = 2.0f; // colour: the tail stays finite
    v.imperfection = 0.1f;
    return v;
}

BlockValues with(const char* id, float stored)
{
    BlockValues v = audible();
    for (const auto& p : parameterTable)
        if (std::string(p.id) == id)
            v[p.engineSlot] = stored;
    return v;
}

std::pair<Buffer, Buffer> rendered(const BlockValues& v)
{
    Rig rig;
    Buffer left = sine(6000, 330.0f, 48000.0f, 0.5f), right = sine(6000, 210.0f, 48000.0f, 0.4f);
    return rig.render(v, left, right);
}

struct Case
{
    const char* id;
    float stored;   // names no item
    float fallback; // the item it runs as
    float other;    // an item that sounds different, so the case can tell them apart
};

// clang-format off
const Case cases[] = {
    { "effectMode",  3.0f,  0.0f, 1.0f }, { "effectMode", -1.0f, 0.0f, 2.0f }, { "effectMode", nan, 0.0f, 1.0f },
    { "effectMode",  1.5f,  1.0f, 0.0f }, { "effectMode", -0.5f, 0.0f, 1.0f }, { "effectMode", 1e9f, 0.0f, 2.0f },
    { "range",       0.5f,  1.0f, 0.0f }, { "range",       2.0f, 1.0f, 0.0f }, { "range",      nan, 1.0f, 0.0f },
    { "cvSource",    4.0f,  1.0f, 0.0f }, { "cvSource",   -1.0f, 1.0f, 3.0f }, { "cvSource",   nan, 1.0f, 2.0f },
    { "shape",       6.0f,  0.0f, 1.0f }, { "shape",      -2.0f, 0.0f, 3.0f }, { "shape",      nan, 0.0f, 2.0f },
    { "target",      6.0f,  0.0f, 5.0f }, { "target",     -1.0f, 0.0f, 1.0f }, { "target",     nan, 0.0f, 3.0f },
    { "tubePath",    3.0f,  0.0f, 2.0f }, { "tubePath",   -1.0f, 0.0f, 1.0f }, { "tubePath",   nan, 0.0f, 2.0f },
    { "filterPath",  3.0f,  0.0f, 2.0f }, { "filterPath", nan,   0.0f, 1.0f },
    { "syncTime",    7.0f,  0.0f, 3.0f }, { "syncTime",   nan,   0.0f, 5.0f },
    { "sync",        8.0f,  0.0f, 5.0f }, { "sync",       -3.0f, 0.0f, 6.0f }, { "sync",       nan, 0.0f, 7.0f },
};
// clang-format on

TEST(SteppedItems, ValueNamingNoItemSoundsAsItsFallback)
{
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.id) + " = " + std::to_string(c.stored);
        const auto fallback = rendered(with(c.id, c.fallback));
        ASSERT_NE(rendered(with(c.id, c.other)), fallback) << what << ": the case tells nothing apart";
        EXPECT_EQ(rendered(with(c.id, c.stored)), fallback) << what;
        EXPECT_EQ(tailSeconds(with(c.id, c.stored)), tailSeconds(with(c.id, c.fallback))) << what;
    }
}
} // namespace
} // namespace soldra::test
