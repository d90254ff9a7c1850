#include "style/ArmLnF.h"

#include "style/Palette.h"

#include <algorithm>
#include <cmath>

namespace emra
{
namespace
{
// The point at a clockwise-from-twelve angle and a radius around a centre.
juce::Point<float> polar(float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin(angle), cy - radius * std::cos(angle) };
}

void fillDisc(juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// Light from the upper left onto a round part of radius r.
juce::ColourGradient domeLight(juce::Colour lit, juce::Colour shade, float cx, float cy, float r)
{
    return { lit, cx - 0.47f * r, cy - 0.72f * r, shade, cx + 0.5f * r, cy + 0.72f * r, false };
}

bool isRotary(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}
} // namespace

ArmLnF::ArmLnF()
{
    setColour(juce::ResizableWindow::backgroundColourId, ArmColours::ground);
    setColour(juce::TextEditor::backgroundColourId, ArmColours::raised);
    setColour(juce::TextEditor::textColourId, ArmColours::text);
    setColour(juce::TextEditor::outlineColourId, ArmColours::line2);
    setColour(juce::TextEditor::focusedOutlineColourId, ArmColours::sodium);
    setColour(juce::TextEditor::highlightColourId, ArmColours::coldDk);
    setColour(juce::TextEditor::highlightedTextColourId, ArmColours::ground);
    setColour(juce::TextButton::buttonColourId, ArmColours::raised);
    setColour(juce::TextButton::buttonOnColourId, ArmColours::sodium);
    setColour(juce::TextButton::textColourOffId, ArmColours::text);
    setColour(juce::TextButton::textColourOnId, ArmColours::ground);
    setColour(juce::ComboBox::backgroundColourId, ArmColours::raised);
    setColour(juce::ComboBox::textColourId, ArmColours::text);
    setColour(juce::ComboBox::outlineColourId, ArmColours::line2);
    setColour(juce::ComboBox::arrowColourId, ArmColours::sodium);
    setColour(juce::PopupMenu::backgroundColourId, ArmColours::panel);
    setColour(juce::PopupMenu::textColourId, ArmColours::text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, ArmColours::sodium);
    setColour(juce::PopupMenu::highlightedTextColourId, ArmColours::ground);
    setColour(juce::PopupMenu::headerTextColourId, ArmColours::muted);
    setColour(juce::Slider::rotarySliderFillColourId, ArmColours::sodium);
    setColour(juce::Slider::textBoxTextColourId, ArmColours::text);
    setColour(juce::Slider::textBoxBackgroundColourId, ArmColours::raised);
    setColour(juce::Slider::textBoxOutlineColourId, ArmColours::line2);
    setColour(juce::Label::textColourId, ArmColours::text);
    setColour(juce::ListBox::backgroundColourId, ArmColours::panel);
    setColour(juce::ScrollBar::thumbColourId, ArmColours::line2);
    setColour(juce::ToggleButton::textColourId, ArmColours::text);
    setColour(juce::ToggleButton::tickColourId, ArmColours::sodium);
}

ArmLnF::~ArmLnF() = default;

void ArmLnF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                  bool highlighted, bool down)
{
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max((float) button.getWidth() - 1.0f, 0.0f),
                                      std::max((float) button.getHeight() - 1.0f, 0.0f));
    const bool on = button.getToggleState();
    auto base = on ? button.findColour(juce::TextButton::buttonOnColourId) : backgroundColour;
    if (down)
        base = base.brighter(0.15f);
    else if (highlighted)
        base = base.brighter(0.06f);

    metal(g, area, base, 3.0f);

    g.setColour(on ? base : highlighted ? ArmColours::sodium.withAlpha(0.6f) : ArmColours::line2);
    g.drawRoundedRectangle(area, 2.0f, 1.0f);

    // Return and Space press the button that holds the keyboard focus: show which one.
    if (button.hasKeyboardFocus(false))
    {
        g.setColour(on ? ArmColours::ground : ArmColours::sodium);
        g.drawRoundedRectangle(area.reduced(2.0f), 2.0f, 1.5f);
    }
}

juce::Font ArmLnF::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return font(std::min(13.0f, 0.5f * (float) buttonHeight), true);
}

juce::Font ArmLnF::getPopupMenuFont() { return font(14.0f, false); }

void ArmLnF::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max((float) width - 1.0f, 0.0f),
                                      std::max((float) height - 1.0f, 0.0f));
    metal(g, area, ArmColours::ground, 3.0f);

    g.setColour(box.hasKeyboardFocus(true) ? ArmColours::sodium : ArmColours::line2);
    g.drawRoundedRectangle(area, 4.0f, 1.0f);

    const float w = (float) width, mid = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle(w - 18.0f, mid - 2.0f, w - 10.0f, mid - 2.0f, w - 14.0f, mid + 3.0f);
    g.setColour(ArmColours::sodium);
    g.fillPath(arrow);
}

// 13 px at the design size; when the panel is shown smaller the text grows inside the box so
// that it stays at least 9.5 screen pixels high (19 at half size, which the box still holds).
juce::Font ArmLnF::getComboBoxFont(juce::ComboBox& box)
{
    const float scale = juce::Component::getApproximateScaleFactorForComponent(&box);
    return font(scale > 0.0f ? std::clamp(9.5f / scale, 13.0f, 19.0f) : 13.0f, true);
}

void ArmLnF::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void ArmLnF::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                              float endAngle, juce::Slider& slider)
{
    const auto box = juce::Rectangle<float>((float) x, (float) y, (float) width, (float) height).reduced(2.0f);
    const auto boxW = std::max(box.getWidth(), 0.0f), boxH = std::max(box.getHeight(), 0.0f);
    const float side = std::min(boxW, boxH);
    const float cx = box.getX() + boxW * 0.5f, cy = box.getY() + boxH * 0.5f;
    const float R = 0.49f * side;
    const float pointerAngle = startAngle + sliderPos * (endAngle - startAngle);

    // Everything below lies within the scale's circle; a repaint of a neighbour that only
    // touches the slider's empty corners draws nothing here.
    if (! g.clipRegionIntersects(
            juce::Rectangle<float>(cx - R, cy - R, 2.0f * R, 2.0f * R).expanded(2.0f).getSmallestIntegerContainer()))
        return;

    // Scale: 21 ticks, every fifth one longer and heavier. A disabled knob (one that only
    // presets move) is dimmed and does not light up under the mouse.
    const bool enabled = slider.isEnabled();
    const bool active = enabled && slider.isMouseOverOrDragging();
    g.setColour(active ? ArmColours::sodium : enabled ? ArmColours::cold : ArmColours::cold.withAlpha(0.4f));
    for (int i = 0; i <= 20; ++i)
    {
        const float angle = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
        const bool major = i % 5 == 0;
        g.drawLine(juce::Line<float>(polar(cx, cy, 0.84f * R, angle), polar(cx, cy, major ? R : 0.91f * R, angle)),
                   major ? 1.55f : 0.85f);
    }

    const float k = 0.79f * R;
    g.setColour(juce::Colour(0x80000000));
    fillDisc(g, cx + 1.0f, cy + 3.0f, k);

    g.setGradientFill(domeLight(juce::Colour(0xFFC7AF84), juce::Colour(0xFF16130F), cx, cy, k));
    fillDisc(g, cx, cy, k);

    const float b = 0.93f * k;
    g.setGradientFill(domeLight(juce::Colour(0xFF615B51), juce::Colour(0xFF100F0E), cx, cy, b));
    fillDisc(g, cx, cy, b);

    // Ten flutes around the grip.
    juce::Path grip;
    for (int j = 0; j < 80; ++j)
    {
        const float theta = (float) j * juce::MathConstants<float>::twoPi / 80.0f;
        const auto p = polar(cx, cy, k * (0.82f + 0.045f * std::cos(10.0f * theta)), theta);
        if (j == 0)
            grip.startNewSubPath(p);
        else
            grip.lineTo(p);
    }
    grip.closeSubPath();
    g.setColour(juce::Colour(0xFF201D18));
    g.fillPath(grip);
    g.setColour(juce::Colour(0xFF796D5D));
    g.strokePath(grip, juce::PathStrokeType(0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const float c = 0.69f * k;
    g.setGradientFill(domeLight(juce::Colour(0xFF554F46), juce::Colour(0xFF161411), cx, cy, c));
    fillDisc(g, cx, cy, c);

    g.setColour(juce::Colour(0xFFF6E8C6).withAlpha(enabled ? 1.0f : 0.45f));
    g.drawLine(juce::Line<float>(polar(cx, cy, 0.23f * k, pointerAngle), polar(cx, cy, 0.95f * k, pointerAngle)),
               juce::jlimit(1.3f, 3.5f, 0.11f * k));
}

juce::Label* ArmLnF::createSliderTextBox(juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    const auto bold = font(11.0f, true);
    if (label->getFont() != bold)
        label->setFont(bold);

    // Typing into the box: palette text on a raised field, selection in the palette too
    // (the base would give an opaque black field from the box's transparent background).
    label->setColour(juce::Label::textWhenEditingColourId, ArmColours::text);
    label->setColour(juce::Label::backgroundWhenEditingColourId, ArmColours::raised);
    label->setColour(juce::Label::outlineWhenEditingColourId, ArmColours::sodium);
    label->setColour(juce::TextEditor::textColourId, ArmColours::text);
    label->setColour(juce::TextEditor::backgroundColourId, ArmColours::raised);
    label->setColour(juce::TextEditor::outlineColourId, ArmColours::line2);
    label->setColour(juce::TextEditor::focusedOutlineColourId, ArmColours::sodium);
    label->setColour(juce::TextEditor::highlightColourId, ArmColours::coldDk);
    label->setColour(juce::TextEditor::highlightedTextColourId, ArmColours::ground);
    label->setColour(juce::CaretComponent::caretColourId, ArmColours::sodium);
    return label;
}

juce::Slider::SliderLayout ArmLnF::getSliderLayout(juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout(slider);
    if (isRotary(slider.getSliderStyle()))
        layout.sliderBounds.setHeight(std::max(layout.sliderBounds.getHeight() - 12, 0));
    return layout;
}
} // namespace emra
