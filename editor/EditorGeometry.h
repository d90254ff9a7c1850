#pragma once
// Window geometry of the editor: the panel is drawn in a fixed 1290 x 780 space and the
// window shows it scaled uniformly and centred.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace emra
{
inline constexpr int designWidth = 1290;
inline constexpr int designHeight = 780;
inline constexpr int minimumWidth = 645, minimumHeight = 390;
inline constexpr int maximumWidth = 1935, maximumHeight = 1170;
inline constexpr double designAspect = 1290.0 / 780.0;

// The size the window opens at, from the primary display's user area (none: design size).
// Never larger than the design size, never smaller than the minimum.
juce::Point<int> initialEditorSize(std::optional<juce::Rectangle<int>> userArea);

// Scale-then-centre transform that fits the panel into a window; none for an empty window.
// The margins are whole pixels, so the panel's pixels sit on the window's.
std::optional<juce::AffineTransform> panelTransform(int windowWidth, int windowHeight);

// The corner grip's rule: the panel's aspect ratio, from the minimum to the maximum size.
void setGripRule(juce::ComponentBoundsConstrainer& rule);
} // namespace emra
