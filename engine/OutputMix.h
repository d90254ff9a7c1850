#pragma once
// The last stage: the stereo width, dry/wet mix, output gain and soft limiter, and the
// output statistics behind the correlation, side-share and peak read-outs.

#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
struct StereoOut
{
    float left, right;
};

class OutputMix
{
public:
    void prepare(float sampleRate)
    {
        *this = OutputMix();
        peakKeep = 1.0f - 10.0f / sampleRate;
        statisticsRate = 6.667 / (double) sampleRate;
    }

    // Width on the wet signal's side, then each side's dry/wet crossfade (the modulation
    // may offset it per channel), the output gain and the soft limiter: left and right in
    // lanes 0 and 1 of dry, mixOffset and the result (lanes 2 and 3 zero).
    vec::Lanes mix(float wetLeft, float wetRight, vec::Lanes dry, float width, float dryWet, vec::Lanes mixOffset,
                   float output) const
    {
        const float mid = (wetLeft + wetRight) * 0.5f;
        const float side = (wetLeft - wetRight) * 0.5f * width;
        const vec::Lanes wet = { mid + side, mid - side, 0.0f, 0.0f };
        return softClip(mixSides(wet, dry, dryWet + mixOffset) * output);
    }

    // Untouched below 0.9, then a tanh knee toward 1. In single precision the knee itself
    // rounds to exactly 1.0 once tanh saturates, so the result is held just below 1.
    static float softClip(float out)
    {
        const float magnitude = std::fabs(out);
        if (magnitude < 0.9f)
            return out;
        const float knee = std::min(0.9f + 0.1f * std::tanh(10.0f * (magnitude - 0.9f)), 0.99999994f);
        return out < 0.0f ? -knee : knee;
    }

    // Both channels at once: one test finds them both below the knee, as nearly every
    // sample is; otherwise each lane goes through the knee above (out of line, so the
    // common case carries none of its work).
    static vec::Lanes softClip(vec::Lanes out)
    {
        if (vec::pairSet(vec::magnitude(out) < 0.9f))
            return out;
        return softClipEach(out);
    }

    // Every output sample (left and right in lanes 0 and 1): the averages behind the
    // correlation and the falling peak. The two squares' averages run side by side in two
    // double lanes, each the scalar expression's steps.
    void measure(vec::Lanes out)
    {
        const Doubles k = { statisticsRate, statisticsRate };
        const Doubles lr = __builtin_convertvector(__builtin_shufflevector(out, out, 0, 1), Doubles);
        meanSquares += (lr * lr - meanSquares) * k;
        meanLR += (lr[0] * lr[1] - meanLR) * statisticsRate;
        outputPeak = std::max({ std::fabs(out[0]), std::fabs(out[1]), peakKeep * outputPeak });
    }

    // The read-outs from the averages (the engine asks at most once a millisecond).
    void endBlock()
    {
        const double meanLL = meanSquares[0], meanRR = meanSquares[1];
        const double s = std::sqrt(meanLL * meanRR);
        correlationNow = s > 1e-12 ? std::clamp((float) (meanLR / s), -1.0f, 1.0f) : 0.0f;
        const double t = meanLL + meanRR;
        sideNow = t > 1e-12 ? std::clamp((float) (0.5 - meanLR / t), 0.0f, 1.0f) : 0.0f;
    }

    float peak() const { return outputPeak; }
    float correlation() const { return correlationNow; }
    float sideAmount() const { return sideNow; }

private:
    using Doubles = double __attribute__((vector_size(16)));

    [[gnu::noinline]] static vec::Lanes softClipEach(vec::Lanes out)
    {
        return vec::Lanes { softClip(out[0]), softClip(out[1]), out[2], out[3] };
    }

    // Each side's crossfade at m: the dry signal below 0, the wet one above 1.
    static vec::Lanes mixSides(vec::Lanes wet, vec::Lanes dry, vec::Lanes m)
    {
        const vec::Lanes blend = dry * (1.0f - m) + wet * m;
        return vec::select(m < 0.0f, dry, vec::select(m > 1.0f, wet, blend));
    }

    float peakKeep = 1.0f - 10.0f / 48000.0f;
    double statisticsRate = 6.667 / 48000.0;
    Doubles meanSquares {}; // of l * l and r * r
    double meanLR = 0.0;
    float outputPeak = 0.0f;
    float correlationNow = 0.0f;
    float sideNow = 0.0f;
};

} // namespace soldra
