// The palette, the primitives and the control look-and-feel, checked where a mistake would
// show: lane colours, plate edges, knob geometry, fonts and the rotary layout.
#include "style/ArmLnF.h"
#include "style/Palette.h"

#include <gtest/gtest.h>

namespace
{
juce::Image blank(int w, int h, juce::Colour fill)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(fill);
    return image;
}

TEST(EditorStyle, LanesCycleThroughFourAccents)
{
    EXPECT_EQ(emra::ArmColours::lane(0), emra::ArmColours::sodium);
    EXPECT_EQ(emra::ArmColours::lane(1), emra::ArmColours::cold);
    EXPECT_EQ(emra::ArmColours::lane(2), emra::ArmColours::coldDk);
    EXPECT_EQ(emra::ArmColours::lane(3), emra::ArmColours::concrete);
}

TEST(EditorStyle, MetalPlateHasADarkEdgeAndATopHighlightOnlyWhenWideEnough)
{
    auto wide = blank(40, 20, juce::Colours::white);
    {
        juce::Graphics g(wide);
        emra::metal(g, { 0.0f, 0.0f, 40.0f, 20.0f }, emra::ArmColours::panel, 3.0f);
    }
    EXPECT_LT(wide.getPixelAt(0, 10).getBrightness(), 0.2f);                                   // edge
    EXPECT_GT(wide.getPixelAt(20, 1).getBrightness(), wide.getPixelAt(20, 3).getBrightness()); // highlight row

    auto narrow = blank(6, 20, juce::Colours::white);
    {
        juce::Graphics g(narrow);
        emra::metal(g, { 0.0f, 0.0f, 6.0f, 20.0f }, emra::ArmColours::panel, 3.0f); // width = 2 x corner
    }
    EXPECT_LE(std::abs(narrow.getPixelAt(3, 1).getBrightness() - narrow.getPixelAt(3, 3).getBrightness()), 0.05f);

    auto sliver = blank(4, 4, juce::Colours::white);
    juce::Graphics g(sliver);
    emra::metal(g, { 1.0f, 1.0f, 0.5f, 0.5f }, emra::ArmColours::panel, 3.0f); // no negative stroke, no crash
}

TEST(EditorStyle, ButtonAndBoxFonts)
{
    emra::ArmLnF lnf;
    juce::TextButton button;
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 20).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 26).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 60).getHeight(), 13.0f);
    EXPECT_TRUE(lnf.getTextButtonFont(button, 26).isBold());
    juce::ComboBox box;
    EXPECT_FLOAT_EQ(lnf.getComboBoxFont(box).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE(lnf.getPopupMenuFont().isBold());
    EXPECT_EQ(lnf.findColour(juce::TextButton::buttonOnColourId), emra::ArmColours::sodium);
    EXPECT_EQ(lnf.findColour(juce::PopupMenu::headerTextColourId), emra::ArmColours::muted);
    EXPECT_EQ(lnf.findColour(juce::ResizableWindow::backgroundColourId), emra::ArmColours::ground);
}

TEST(EditorStyle, RotaryKnobAreaIsTwelvePixelsShorterAndTheBoxStays)
{
    emra::ArmLnF lnf;
    juce::LookAndFeel_V4 base;
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 90, 14);
    knob.setBounds(0, 0, 122, 100);
    const auto ours = lnf.getSliderLayout(knob);
    const auto theirs = base.getSliderLayout(knob);
    EXPECT_EQ(ours.sliderBounds.getHeight(), theirs.sliderBounds.getHeight() - 12);
    EXPECT_EQ(ours.sliderBounds.getY(), theirs.sliderBounds.getY());
    EXPECT_EQ(ours.textBoxBounds, theirs.textBoxBounds);

    juce::Slider linear(juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    linear.setBounds(0, 0, 122, 100);
    EXPECT_EQ(lnf.getSliderLayout(linear).sliderBounds, base.getSliderLayout(linear).sliderBounds);
}

// The pointer points at the first major tick at the minimum and the last at the maximum:
// lower left and lower right of a square knob.
TEST(EditorStyle, KnobPointerSweepsFromLowerLeftToLowerRight)
{
    emra::ArmLnF lnf;
    juce::Slider slider;
    const float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;
    auto pointerAt = [&](float pos) {
        auto image = blank(104, 104, juce::Colours::black);
        juce::Graphics g(image);
        lnf.drawRotarySlider(g, 0, 0, 104, 104, pos, start, end, slider);
        return image;
    };
    // k = 0.79 * 0.49 * 100 = 38.7; the pointer runs from 0.23k to 0.95k, so 0.6k out lies on it.
    const float r = 0.6f * 38.7f;
    const float d = r * std::sqrt(0.5f);
    const auto low = pointerAt(0.0f), high = pointerAt(1.0f);
    const juce::Colour pointer(0xFFF6E8C6);
    auto near = [&](const juce::Image& image, float x, float y) {
        const auto c = image.getPixelAt((int) x, (int) y);
        return std::abs(c.getRed() - pointer.getRed()) < 40 && std::abs(c.getBlue() - pointer.getBlue()) < 40;
    };
    EXPECT_TRUE(near(low, 52.0f - d, 52.0f + d));
    EXPECT_FALSE(near(low, 52.0f + d, 52.0f + d));
    EXPECT_TRUE(near(high, 52.0f + d, 52.0f + d));
    EXPECT_FALSE(near(high, 52.0f - d, 52.0f + d));
}
// A knob skips its drawing when the clip misses the square around its scale's circle (a
// neighbour's repaint touching only the slider's corners), so nothing it draws may lie outside.
TEST(EditorStyle, KnobDrawsOnlyWithinTheSquareAroundItsScale)
{
    emra::ArmLnF lnf;
    const float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;
    for (const auto size :
         { juce::Point<int>(122, 88), juce::Point<int>(206, 75), juce::Point<int>(77, 80), juce::Point<int>(103, 70) })
        for (const bool enabled : { true, false })
            for (const float pos : { 0.0f, 0.37f, 1.0f })
            {
                SCOPED_TRACE(testing::Message()
                             << size.x << "x" << size.y << (enabled ? "" : " disabled") << " at " << pos);
                juce::Slider slider;
                slider.setEnabled(enabled);
                juce::Image image(juce::Image::ARGB, size.x + 20, size.y + 20, true);
                {
                    juce::Graphics g(image);
                    lnf.drawRotarySlider(g, 10, 10, size.x, size.y, pos, start, end, slider);
                }
                const float side = (float) std::min(size.x, size.y) - 4.0f, radius = 0.49f * side + 2.0f;
                const float cx = 10.0f + 0.5f * (float) size.x, cy = 10.0f + 0.5f * (float) size.y;
                int outside = 0, inside = 0;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        if (image.getPixelAt(x, y).getAlpha() > 0)
                            ++(std::abs((float) x + 0.5f - cx) > radius || std::abs((float) y + 0.5f - cy) > radius
                                   ? outside
                                   : inside);
                EXPECT_EQ(outside, 0);
                EXPECT_GT(inside, 0);
            }
}
} // namespace
