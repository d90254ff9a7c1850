#pragma once
// The colours and the three drawing primitives every plate of the panel is built from:
// warm lacquered grey, brass highlights, sodium-amber and pale "cold" indicators.

#include <juce_graphics/juce_graphics.h>

namespace emra
{
// The palette: twelve named colours, fixed for the whole program.
struct ArmColours
{
    // clang-format off
    static inline const juce::Colour ground   { 0xFF201F1B };
    static inline const juce::Colour panel    { 0xFF45463E };
    static inline const juce::Colour raised   { 0xFF373730 };
    static inline const juce::Colour line     { 0xFF716952 };
    static inline const juce::Colour line2    { 0xFFA99471 };
    static inline const juce::Colour text     { 0xFFF8EED2 };
    static inline const juce::Colour muted    { 0xFFE3D6BA };
    static inline const juce::Colour sodium   { 0xFFEFBA68 };
    static inline const juce::Colour sodiumDk { 0xFFB98343 };
    static inline const juce::Colour cold     { 0xFFD9C79D };
    static inline const juce::Colour coldDk   { 0xFFBFA67B };
    static inline const juce::Colour concrete { 0xFFE1D2B1 };
    // clang-format on

    // Rack lane colours 0..3: sodium, cold, coldDk, concrete. Other indices wrap into 0..3.
    static juce::Colour lane(int index);
};

// The default sans-serif face, bold or plain, at a pixel height.
juce::Font font(float height, bool bold);

// A metal plate over the area: diagonal gradient, dark edge, one-pixel top highlight.
void metal(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerSize);

// A brass screw head of diameter 8 centred on (cx, cy); angle turns the slot clockwise.
void screw(juce::Graphics& g, float cx, float cy, float angle);

// A titled section plate with two screws; an empty title draws the plate and screws only.
void drawPanel(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);
} // namespace emra
