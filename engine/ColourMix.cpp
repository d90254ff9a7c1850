// Colour filters, stereo width, dry/wet mix, output gain, the soft limiter and the
// output statistics behind the correlation, side-share and peak read-outs.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
float Engine::colourCoefficient(float colourOffset) const { return colourCoefficient(colourOffset, colourCoefficientMemo); }

// A function of the colour alone, so a colour that holds still reuses it.
float Engine::colourCoefficient(float colourOffset, Memo& memo) const
{
    const float col = std::clamp(params.colour + colourOffset, 0.0f, 1.0f);
    return memo(col, [this](float c) {
        if (c > 0.995f)
            return 1.0f; // fully open: the filter passes its input unchanged
        const float fc = 18.0f * std::pow(1200.0f, c);
        return 1.0f - std::exp(-6.28318530718f * std::min(fc / sampleRate, 0.45f));
    });
}

// Untouched below 0.9, then a tanh knee toward 1. In single precision the knee itself
// rounds to exactly 1.0 once tanh saturates, so the result is held just below 1.
float Engine::softClip(float out)
{
    const float magnitude = std::fabs(out);
    if (magnitude < 0.9f)
        return out;
    const float knee = std::min(0.9f + 0.1f * std::tanh(10.0f * (magnitude - 0.9f)), 0.99999994f);
    return out < 0.0f ? -knee : knee;
}

namespace
{
float mixSide(float wet, float dry, float m)
{
    if (m < 0.0f)
        return dry;
    if (m > 1.0f)
        return wet;
    return dry * (1.0f - m) + wet * m;
}
} // namespace

Engine::StereoOut Engine::mix(const float wet[2], const float dry[2], const SampleControl& s) const
{
    const float mid = (wet[0] + wet[1]) * 0.5f;
    const float side = (wet[0] - wet[1]) * 0.5f * s.width;
    const float wetL = mid + side;
    const float wetR = mid - side;

    const float left = mixSide(wetL, dry[0], s.dryWet + s.mixOffset[0]) * s.output;
    const float right = mixSide(wetR, dry[1], s.dryWet + s.mixOffset[1]) * s.output;
    return { softClip(left), softClip(right) };
}

void Engine::updateStatistics(StereoOut out)
{
    const double k = rates.statisticsRate;
    const double l = out.left, r = out.right;
    meanLL += (l * l - meanLL) * k;
    meanRR += (r * r - meanRR) * k;
    meanLR += (l * r - meanLR) * k;
    outputPeak = std::max({ std::fabs(out.left), std::fabs(out.right), rates.peakKeep * outputPeak });
}

} // namespace soldra
