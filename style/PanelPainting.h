#pragma once
// The painting of the panel's face: frame, name plate, section plates, the valve window that
// glows with the drive, the lamp, the jack lights, the level bar, the signal-path words and
// the scope section, showing one live look. It knows nothing of the panel that calls it: it
// takes the face's size, the look and the pictures it keeps between calls.

#include "style/LayerCache.h"
#include "style/LiveFace.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <bitset>

namespace emra
{
// What the painting keeps between calls: the static face drawn once per scale, and the parts
// that show only words, kept until their words change. Off, every paint draws afresh; both
// give the same pixels.
struct FacePictures
{
    bool on = true;
    LayerCache staticFace;
    std::array<LayerCache::Part, numLiveParts> parts;

    void clear()
    {
        staticFace.clear();
        for (auto& part : parts)
            part.clear();
    }
};

using LiveParts = std::bitset<numLiveParts>;

// Paints the face, `width` x `height` in the context's coordinates (the design size), with the
// live parts as `look` shows them. A paint whose clip covers live parts only draws those, each
// over the static face under it. Returns the live parts the clip reaches.
LiveParts paintPanel(juce::Graphics& g, int width, int height, const LiveLook& look, FacePictures& pictures);
} // namespace emra
