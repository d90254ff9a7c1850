// The scope strips' envelope is filled as one rectangle per column: the pixels of stroking
// each column as a 1.05 px line with butt ends, at the sizes the window shows the panel at.
#include "style/Palette.h"
#include "style/ScopeDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Columns = emra::ScopeColumns;

// The envelope as strokes of the columns, over the same plate and under the same centre line.
void strokedTraces(juce::Graphics& g, const Columns& columns, float verticalOffset, juce::Colour colour)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(0.0f, verticalOffset));
    juce::Path envelope, centre;
    for (int k = 0; k < (int) columns.size(); ++k)
    {
        const float x = 989.0f + (float) k * 274.0f / 255.0f;
        const float yLo = 26.0f - 15.0f * columns[(size_t) k].minimum;
        const float yHi = 26.0f - 15.0f * columns[(size_t) k].maximum;
        envelope.startNewSubPath(x, yLo);
        envelope.lineTo(x, yHi);
        if (k == 0)
            centre.startNewSubPath(x, (yLo + yHi) * 0.5f);
        else
            centre.lineTo(x, (yLo + yHi) * 0.5f);
    }
    g.setColour(colour.withAlpha(0.8f));
    g.strokePath(envelope, juce::PathStrokeType(1.05f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour(colour);
    g.strokePath(centre, juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

// The output strip drawn at a scale, with the panel's origin moved by a whole pixel offset.
juce::Image strip(float scale, const std::function<void(juce::Graphics&)>& traces)
{
    juce::Image image(juce::Image::ARGB, (int) std::ceil(400.0f * scale) + 4, (int) std::ceil(50.0f * scale) + 4, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::translation(-890.0f, -614.0f).scaled(scale).translated(2.0f, 2.0f));
    emra::drawScopePlate(g, emra::outputStripOffset);
    traces(g);
    return image;
}

struct RingCase
{
    const char* name;
    std::function<juce::Point<float>(int)> column; // (minimum, maximum) of column k
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class ScopeEnvelope : public ::testing::TestWithParam<RingCase>
{};

TEST_P(ScopeEnvelope, FillsThePixelsOfTheStrokedColumns)
{
    Columns columns;
    for (int k = 0; k < (int) columns.size(); ++k)
    {
        const auto c = GetParam().column(k);
        columns[(size_t) k] = { c.x, c.y };
    }
    const auto colour = emra::ArmColours::sodium;

    for (const float scale : { 1.0f, 1.5f, 0.5f, 0.8271f })
    {
        SCOPED_TRACE(scale);
        // clang-format off
        const auto filled = strip(scale, [&](juce::Graphics& g) { emra::drawScopeTraces(g, columns, emra::outputStripOffset, colour); });
        const auto stroked = strip(scale, [&](juce::Graphics& g) { strokedTraces(g, columns, emra::outputStripOffset, colour); });
        // clang-format on
        int differing = 0;
        for (int y = 0; y < filled.getHeight(); ++y)
            for (int x = 0; x < filled.getWidth(); ++x)
                differing += filled.getPixelAt(x, y) != stroked.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, ScopeEnvelope,
    ::testing::Values(RingCase { "silence", [](int) { return juce::Point<float>(0.0f, 0.0f); } },
                      RingCase { "fullScale", [](int) { return juce::Point<float>(-1.0f, 1.0f); } },
                      RingCase { "sine",
                                 [](int k) {
                                     const float a = 0.8f * std::sin(0.2f * (float) k),
                                                 b = 0.8f * std::sin(0.2f * (float) k + 0.2f);
                                     return juce::Point<float>(std::min(a, b), std::max(a, b));
                                 } },
                      RingCase { "noise",
                                 [](int k) {
                                     const float a = std::fmod(0.618034f * (float) (k * k), 2.0f) - 1.0f;
                                     return juce::Point<float>(std::min(a, 0.1f), std::max(a, 0.1f));
                                 } }),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
