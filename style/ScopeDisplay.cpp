/*
 * Draws the scope strips and the read-out lines. Both strips share one set of coordinates:
 * StripSpace moves the context down by a strip's offset for drawing, and the two area functions
 * move the rectangles by the same offset, so what is clipped and what is drawn stay aligned.
 * readColumns copies a ring into a plain array, and drawScopeTraces works from that copy alone.
 */
#include "style/ScopeDisplay.h"

#include "style/Palette.h"

#include <cmath>

namespace emra
{
namespace
{
// In the strip's own coordinates; the traces' area holds the strokes' soft
// edges.
juce::Rectangle<int> labelInStrip() { return { 908, 7, 78, 38 }; }
juce::Rectangle<int> tracesInStrip() { return { 988, 10, 277, 33 }; }
} // namespace

juce::Rectangle<int> scopeLabelArea(float verticalOffset) { return labelInStrip().translated(0, (int) verticalOffset); }
juce::Rectangle<int> scopeTraceArea(float verticalOffset)
{
    return tracesInStrip().translated(0, (int) verticalOffset);
}

ScopeColumns readColumns(const soldra::ScopeRing& ring)
{
    ScopeColumns columns;
    ring.read([&](int k, soldra::ScopeRing::Column column) { columns[(size_t) k] = column; });
    return columns;
}

// Each strip is drawn in its own coordinates, one strip's height apart.
struct StripSpace
{
    // The initialiser saves the context before the body shifts it, so the shift, colour and font
    // all end with this object. It must be a named local that lives as long as the drawing.
    StripSpace(juce::Graphics& g, float verticalOffset) : saved(g)
    {
        g.addTransform(juce::AffineTransform::translation(0.0f, verticalOffset));
    }
    juce::Graphics::ScopedSaveState saved;
};

void drawScopePlate(juce::Graphics& g, float verticalOffset)
{
    StripSpace strip(g, verticalOffset);
    metal(g, { 898.0f, 6.0f, 375.0f, 40.0f }, juce::Colour(0xFF171713), 3.0f);
    g.setColour(ArmColours::line);
    g.drawRoundedRectangle(898.5f, 6.5f, 374.0f, 39.0f, 3.0f, 1.0f);

    g.setColour(ArmColours::line.withAlpha(0.65f));
    g.fillRect(989, 26, 274, 1);
    // Nine lines at an eighth of 274 pixels, cut to whole pixels to stay sharp: the second falls
    // at 1023, the last at 1263.
    for (int i = 0; i <= 8; ++i)
        g.fillRect((int) std::trunc(989.0f + 34.25f * (float) i), 11, 1, 30);
}

void drawScopeLabel(juce::Graphics& g, float verticalOffset, const juce::String& label, juce::Colour colour)
{
    StripSpace strip(g, verticalOffset);
    g.setColour(colour);
    g.setFont(font(11.0f, true));
    g.drawText(label, labelInStrip(), juce::Justification::centredLeft, true);
}

void drawScopeTraces(juce::Graphics& g, const ScopeColumns& columns, float verticalOffset, juce::Colour colour)
{
    StripSpace strip(g, verticalOffset);

    // Full scale spans the grid's height: 15 px either side of the centre line.
    // Each column's stroke is 1.05 px wide with butt ends, which is a rectangle:
    // filled as one, without the stroker's work.
    constexpr float halfWidth = 0.525f;
    juce::Path envelope, centre;
    envelope.preallocateSpace(256 * 16);
    centre.preallocateSpace(256 * 3);
    for (int k = 0; k < (int) columns.size(); ++k)
    {
        const auto column = columns[(size_t) k];
        // Column 0 lands on 989 and column 255 on 1263, the grid's first and last lines.
        const float x = 989.0f + (float) k * 274.0f / 255.0f;
        // y grows downwards, so the minimum gives the lower edge: -0.5 to 1.0 runs from 33.5 up to
        // 11, with its middle at 22.25. Values beyond full scale are not clamped here.
        const float yLo = 26.0f - 15.0f * column.minimum;
        const float yHi = 26.0f - 15.0f * column.maximum;
        const float yMid = (yLo + yHi) * 0.5f;
        envelope.startNewSubPath(x - halfWidth, yLo);
        envelope.lineTo(x + halfWidth, yLo);
        envelope.lineTo(x + halfWidth, yHi);
        envelope.lineTo(x - halfWidth, yHi);
        envelope.closeSubPath();
        if (k == 0)
            centre.startNewSubPath(x, yMid);
        else
            centre.lineTo(x, yMid);
    }

    // A column whose minimum equals its maximum has no height and fills nothing here; the centre
    // line still shows it.
    g.setColour(colour.withAlpha(0.8f));
    g.fillPath(envelope);
    g.setColour(colour);
    g.strokePath(centre, juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void drawReadout(juce::Graphics& g, const juce::String& line, juce::Rectangle<int> area)
{
    g.setColour(ArmColours::cold);
    g.setFont(font(13.0f, true));
    g.drawText(line, area, juce::Justification::centredLeft, true);
}
} // namespace emra
