#pragma once
// A picture of an opaque layer that never changes, drawn once at the scale it is shown at and then
// copied. A new scale (the window was resized) draws it again.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace emra
{
class LayerCache
{
public:
    // Draws the layer of the given size (in the context's coordinates) through the cache.
    template <typename PaintLayer>
    void draw(juce::Graphics& g, int width, int height, PaintLayer&& paintLayer)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = std::max(1, juce::roundToInt((float) width * scale));
        const int h = std::max(1, juce::roundToInt((float) height * scale));
        if (image.getWidth() != w || image.getHeight() != h)
        {
            // The layer covers everything under it: a picture without alpha is copied, not blended.
            image = juce::Image(juce::Image::RGB, w, h, true);
            juce::Graphics layer(image);
            layer.addTransform(juce::AffineTransform::scale((float) w / (float) width, (float) h / (float) height));
            paintLayer(layer);
        }
        // Only the part under the clip (with a margin for the framework's resampling at other
        // scales): the renderer's work grows with the area of the picture it is given.
        const float toImageX = (float) w / (float) width, toImageY = (float) h / (float) height;
        const auto clip = g.getClipBounds().toFloat();
        const auto part = juce::Rectangle<float>(clip.getX() * toImageX, clip.getY() * toImageY, clip.getWidth() * toImageX,
                                                 clip.getHeight() * toImageY)
                              .getSmallestIntegerContainer()
                              .expanded(2)
                              .getIntersection(image.getBounds());
        if (part.isEmpty())
            return;
        g.setOpacity(1.0f);
        g.drawImageTransformed(image.getClippedImage(part),
                               juce::AffineTransform::translation((float) part.getX(), (float) part.getY())
                                   .scaled(1.0f / toImageX, 1.0f / toImageY));
    }

    void clear() { image = {}; }

private:
    juce::Image image;
};
} // namespace emra
