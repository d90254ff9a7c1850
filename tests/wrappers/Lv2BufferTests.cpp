// The built LV2 bundle on the buffers a host hands it: LV2 hosts may give an output port the
// same buffer as an input port (in place, or crossed between the channels), and the plug-in
// renders into the host's buffers directly, so every such layout must sound exactly as
// separate buffers do.
#include "support/Lv2Instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr uint32_t inLeft = 0, inRight = 1, cvIn = 2, outLeft = 3, outRight = 4;
constexpr uint32_t block = 700, blocks = 6, length = block * blocks;

// Two different channels: a chord on the left, a decaying pluck on the right.
float programme(int channel, uint32_t i)
{
    const float t = (float) i / 48000.0f;
    return channel == 0 ? 0.3f * std::sin(6.2832f * 220.0f * t) + 0.2f * std::sin(6.2832f * 331.0f * t)
                        : 0.6f * std::exp(-8.0f * t) * std::sin(6.2832f * 97.0f * t);
}

enum class Layout
{
    separate,
    inPlace, // out L on in L, out R on in R
    crossed  // out L on in R, out R on in L
};

// Both output channels of the whole programme, rendered block by block through the layout.
std::vector<float> render(Layout layout)
{
    const char* bundle = std::getenv("EMRA_BUNDLE");
    auto plugin = bundle != nullptr ? lv2host::Instance::open(bundle) : nullptr;
    EXPECT_NE(plugin, nullptr) << "EMRA_BUNDLE must name the built EMRA.lv2 bundle";
    if (plugin == nullptr)
        return {};
    std::vector<float> left(block), right(block), cv(block, 0.0f), outL(block), outR(block), result;
    plugin->connect(inLeft, left.data());
    plugin->connect(inRight, right.data());
    plugin->connect(cvIn, cv.data());
    float* const outputs[3][2] = { { outL.data(), outR.data() },
                                   { left.data(), right.data() },
                                   { right.data(), left.data() } };
    plugin->connect(outLeft, outputs[(int) layout][0]);
    plugin->connect(outRight, outputs[(int) layout][1]);
    plugin->activate();
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < block; ++i)
        {
            left[i] = programme(0, b * block + i);
            right[i] = programme(1, b * block + i);
        }
        plugin->run(block);
        for (int c = 0; c < 2; ++c)
            result.insert(result.end(), outputs[(int) layout][c], outputs[(int) layout][c] + block);
    }
    return result;
}
} // namespace

TEST(Lv2Buffers, SharedInputAndOutputBuffersSoundAsSeparateOnes)
{
    const auto separate = render(Layout::separate);
    ASSERT_EQ(separate.size(), (size_t) length * 2);
    double energy = 0.0;
    for (const float x : separate)
        energy += (double) x * x;
    ASSERT_GT(energy, 1.0) << "the plug-in must sound for the comparison to mean anything";
    for (const auto layout : { Layout::inPlace, Layout::crossed })
        EXPECT_EQ(render(layout), separate) << (layout == Layout::inPlace ? "in place" : "crossed");
}
