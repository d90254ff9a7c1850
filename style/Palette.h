#pragma once
// The colours and the three drawing primitives every plate of the panel is built from:
// warm lacquered grey, brass highlights, sodium-amber and pale "cold" indicators.

#include <juce_graphics/juce_graphics.h>

namespace ArmColours
{
// clang-format off
inline const juce::Colour ground   { 0xFF201F1B };
inline const juce::Colour panel    { 0xFF45463E };
inline const juce::Colour raised   { 0xFF373730 };
inline const juce::Colour line     { 0xFF716952 };
inline const juce::Colour line2    { 0xFFA99471 };
inline const juce::Colour text     { 0xFFF8EED2 };
inline const juce::Colour muted    { 0xFFE3D6BA };
inline const juce::Colour sodium   { 0xFFEFBA68 };
inline const juce::Colour sodiumDk { 0xFFB98343 };
inline const juce::Colour cold     { 0xFFD9C79D };
inline const juce::Colour coldDk   { 0xFFBFA67B };
inline const juce::Colour concrete { 0xFFE1D2B1 };
// clang-format on

// Rack lane colours 0..3: sodium, cold, coldDk, concrete. Other indices wrap into 0..3.
juce::Colour lane(int index);
} // namespace ArmColours

namespace tele
{
// The default sans-serif face, bold or plain, at a pixel height.
juce::Font font(float height, bool bold);

// A metal plate over the area: diagonal gradient, dark edge, one-pixel top highlight.
void metal(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerSize);

// A brass screw head of diameter 8 centred on (cx, cy); angle turns the slot clockwise.
void screw(juce::Graphics& g, float cx, float cy, float angle);
} // namespace tele

// A titled section plate with two screws; an empty title draws the plate and screws only.
void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);
