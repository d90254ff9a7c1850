/*
 * Fits the panel by one uniform scale, the smaller of the height and width ratios, so the tighter
 * dimension decides.
 */
#include "editor/EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace emra
{
juce::Point<int> initialEditorSize(std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea)
        return { designWidth, designHeight };

    // Leave room for the host's own window furniture above and below, and a little at the sides.
    const double s = std::min(((double) userArea->getHeight() - 94.0) / 780.0, (double) userArea->getWidth() / 1340.0);
    if (s < 0.5)
        return { minimumWidth, minimumHeight };
    if (s > 1.0)
        return { designWidth, designHeight };
    // A 1366 x 728 area gives s = min(634 / 780, 1366 / 1340) = 0.813, hence 1049 x 634.
    return { juce::roundToInt(1290.0 * s), juce::roundToInt(780.0 * s) };
}

std::optional<juce::AffineTransform> panelTransform(int windowWidth, int windowHeight)
{
    const float w = (float) windowWidth, h = (float) windowHeight;
    const float s = std::min(h / 780.0f, w / 1290.0f);
    if (! (s > 0.0f))
        return std::nullopt;
    // Translating after scaling keeps the margins in window pixels: 1400 x 780 gives s = 1 and a
    // left margin of 55.
    return juce::AffineTransform::scale(s).translated(std::round((w - 1290.0f * s) * 0.5f),
                                                      std::round((h - 780.0f * s) * 0.5f));
}

void setGripRule(juce::ComponentBoundsConstrainer& rule)
{
    // Both limits have the design aspect, so the fixed ratio holds at either end.
    rule.setSizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    rule.setFixedAspectRatio(designAspect);
}
} // namespace emra
