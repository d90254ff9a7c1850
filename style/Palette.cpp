/*
 * Draws the panel's plates and their furniture straight into the graphics context, keeping nothing
 * between calls but a constant lane table. drawPanel works through the others: metal lays the
 * plate, a screw goes into each top corner, and font supplies the faces for the title row. The
 * drawing functions leave their last colour, fill or font set, so a caller chooses its own before
 * it draws on.
 */
#include "style/Palette.h"

#include <array>
#include <cmath>

namespace emra
{
juce::Colour ArmColours::lane(int index)
{
    static const std::array<juce::Colour, 4> lanes { sodium, cold, coldDk, concrete };
    // A C++ remainder takes the sign of the dividend, so the second modulo brings negative indices
    // into range: -1 gives 3 (concrete), 5 gives 1 (cold).
    return lanes[(size_t) (((index % 4) + 4) % 4)];
}

juce::Font font(float height, bool bold)
{
    return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
}

void metal(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerSize)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::ColourGradient fill(colour.brighter(0.11f), x, y, colour.darker(0.24f), x + w, y + h, false);
    fill.addColour(0.46, colour);
    g.setGradientFill(fill);
    g.fillRoundedRectangle(area, cornerSize);

    g.setColour(juce::Colours::black.withAlpha(0.82f));
    // The half-pixel inset keeps the one-pixel stroke inside the area; the clamps stop a plate
    // under a pixel wide from getting a negative size.
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), cornerSize, 1.0f);

    const float left = x + cornerSize, right = x + w - cornerSize;
    // The highlight spans the straight top edge between the corners: width 9 with corner 3 leaves
    // 3 pixels.
    if (right > left)
    {
        g.setColour(juce::Colour(0x66EDE0BB));
        g.fillRect(juce::Rectangle<float>(left, std::trunc(y + 1.0f), right - left, 1.0f));
    }
}

void screw(juce::Graphics& g, float cx, float cy, float angle)
{
    g.setColour(juce::Colour(0x90000000));
    g.fillEllipse(cx - 4.0f, cy - 3.0f, 8.0f, 8.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFCE7B4), cx - 2.0f, cy - 3.0f, juce::Colour(0xFF55412B),
                                           cx + 2.0f, cy + 3.0f, false));
    g.fillEllipse(cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);

    const float dx = 3.0f * std::cos(angle), dy = 3.0f * std::sin(angle);
    g.setColour(juce::Colour(0xFF362719));
    g.drawLine(cx - dx, cy - dy, cx + dx, cy + dy, 1.2f);
}
void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    metal(g, area.toFloat(), ArmColours::panel, 5.0f);
    screw(g, (float) x + 9.0f, (float) y + 9.0f, 0.8f);
    screw(g, (float) (x + w) - 9.0f, (float) y + 9.0f, -0.6f);

    if (title.isEmpty())
        return;

    const juce::Rectangle<int> row(x + 17, y + 8, std::max(w - 34, 0), std::min(16, std::max(h - 16, 0)));
    g.setColour(ArmColours::sodium);
    g.setFont(font(13.0f, true));
    g.drawText(title, row, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setColour(ArmColours::muted);
        g.setFont(font(10.0f, false));
        g.drawText(subtitle, row, juce::Justification::centredRight, true);
    }
}
} // namespace emra
