#pragma once
// A picture of an opaque layer that never changes, drawn once at the scale it is shown at and
// then copied. A new scale (the window was resized) draws it again. Parts of the layer with
// something drawn over them that changes seldom (a word, a read-out) are kept as pictures of
// their own on the same pixels, until what is drawn over them changes.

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
        prepare(g, width, height, paintLayer);
        // Only the part under the clip: the renderer's work grows with the area of the picture
        // it is given.
        if (const auto part = pixelsUnder(g.getClipBounds()); ! part.isEmpty())
            copy(g, image.getClippedImage(part), part);
    }

    // A part of the layer with something over it, kept until its key changes.
    class Part
    {
    public:
        // Draws `area` of the layer (of the given size) with `paintOver` drawn over it, clipped
        // to the area, through a picture kept while `key` stays the same: the pixels drawing
        // the layer and then `paintOver` would give.
        template <typename PaintLayer, typename PaintOver>
        void draw(juce::Graphics& g, LayerCache& layer, int width, int height, juce::Rectangle<int> area,
                  const juce::String& key, PaintLayer&& paintLayer, PaintOver&& paintOver)
        {
            layer.prepare(g, width, height, paintLayer);
            const auto pixels = layer.pixelsUnder(area);
            if (pixels.isEmpty())
                return;
            if (picture.isNull() || key != shownKey || pixels != shownPixels || layer.image.getBounds() != layerBounds)
            {
                picture = layer.image.getClippedImage(pixels).createCopy();
                juce::Graphics over(picture);
                over.addTransform(juce::AffineTransform::scale(layer.toImageX, layer.toImageY)
                                      .translated((float) -pixels.getX(), (float) -pixels.getY()));
                over.reduceClipRegion(area);
                paintOver(over);
                shownKey = key;
                shownPixels = pixels;
                layerBounds = layer.image.getBounds();
            }
            layer.copy(g, picture, pixels);
        }

        void clear() { picture = {}; }

    private:
        juce::Image picture;
        juce::String shownKey;
        juce::Rectangle<int> shownPixels, layerBounds;
    };

    void clear() { image = {}; }

private:
    template <typename PaintLayer>
    void prepare(juce::Graphics& g, int width, int height, PaintLayer& paintLayer)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = std::max(1, juce::roundToInt((float) width * scale));
        const int h = std::max(1, juce::roundToInt((float) height * scale));
        toImageX = (float) w / (float) width;
        toImageY = (float) h / (float) height;
        if (image.getWidth() != w || image.getHeight() != h)
        {
            // The layer covers everything under it: a picture without alpha is copied, not blended.
            image = juce::Image(juce::Image::RGB, w, h, true);
            juce::Graphics layer(image);
            layer.addTransform(juce::AffineTransform::scale(toImageX, toImageY));
            paintLayer(layer);
        }
    }

    // The picture's pixels under an area of the layer, with a margin for the framework's
    // resampling at other scales.
    juce::Rectangle<int> pixelsUnder(juce::Rectangle<int> area) const
    {
        const auto a = area.toFloat();
        return juce::Rectangle<float>(a.getX() * toImageX, a.getY() * toImageY, a.getWidth() * toImageX,
                                      a.getHeight() * toImageY)
            .getSmallestIntegerContainer()
            .expanded(2)
            .getIntersection(image.getBounds());
    }

    // Draws a picture of the given pixels of the layer where they belong.
    void copy(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> pixels) const
    {
        g.setOpacity(1.0f);
        g.drawImageTransformed(picture, juce::AffineTransform::translation((float) pixels.getX(), (float) pixels.getY())
                                            .scaled(1.0f / toImageX, 1.0f / toImageY));
    }

    juce::Image image;
    float toImageX = 1.0f, toImageY = 1.0f;
};
} // namespace emra
