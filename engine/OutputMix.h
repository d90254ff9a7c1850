#pragma once
// After the valves: each channel's return path, whose value the next sample feeds back,
// and its output path; then the stereo width, dry/wet mix, output gain and soft limiter,
// and the output statistics behind the correlation, side-share and peak read-outs.

#include <algorithm>
#include <cmath>

namespace soldra
{
struct StereoOut
{
    float left, right;
};

// One channel's two colour filters and the return it keeps for the next sample. The
// filter placement: 0 both paths, 1 output only, 2 return only.
class WetPaths
{
public:
    // The colour filter (unless output-only), then the limit.
    void returnPath(float r1, float b, int filterPath)
    {
        returnFilter += (r1 - returnFilter) * b;
        returnSample = limitReturn(filterPath != 1 ? returnFilter : r1);
    }

    // The colour filter (unless return-only), inverted if asked.
    float outputPath(float o1, float b, int filterPath, bool invert)
    {
        outFilter += (o1 - outFilter) * b;
        const float wet = filterPath != 2 ? outFilter : o1;
        return invert ? -wet : wet;
    }

    float returned() const { return returnSample; } // the previous sample's return

    static float limitReturn(float r) { return std::clamp(r, -1.0f, 1.0f); }

private:
    float outFilter = 0.0f;
    float returnFilter = 0.0f;
    float returnSample = 0.0f; // in [-1, 1]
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
    // may offset it per channel), the output gain and the soft limiter.
    StereoOut mix(const float wet[2], const float dry[2], float width, float dryWet, const float mixOffset[2],
                  float output) const
    {
        const float mid = (wet[0] + wet[1]) * 0.5f;
        const float side = (wet[0] - wet[1]) * 0.5f * width;
        const float wetL = mid + side;
        const float wetR = mid - side;

        const float left = mixSide(wetL, dry[0], dryWet + mixOffset[0]) * output;
        const float right = mixSide(wetR, dry[1], dryWet + mixOffset[1]) * output;
        return { softClip(left), softClip(right) };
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

    // Every output sample: the averages behind the correlation and the falling peak.
    void measure(StereoOut out)
    {
        const double k = statisticsRate;
        const double l = out.left, r = out.right;
        meanLL += (l * l - meanLL) * k;
        meanRR += (r * r - meanRR) * k;
        meanLR += (l * r - meanLR) * k;
        outputPeak = std::max({ std::fabs(out.left), std::fabs(out.right), peakKeep * outputPeak });
    }

    // At a block's end: the read-outs from the averages.
    void endBlock()
    {
        const double s = std::sqrt(meanLL * meanRR);
        correlationNow = s > 1e-12 ? std::clamp((float) (meanLR / s), -1.0f, 1.0f) : 0.0f;
        const double t = meanLL + meanRR;
        sideNow = t > 1e-12 ? std::clamp((float) (0.5 - meanLR / t), 0.0f, 1.0f) : 0.0f;
    }

    float peak() const { return outputPeak; }
    float correlation() const { return correlationNow; }
    float sideAmount() const { return sideNow; }

private:
    static float mixSide(float wet, float dry, float m)
    {
        if (m < 0.0f)
            return dry;
        if (m > 1.0f)
            return wet;
        return dry * (1.0f - m) + wet * m;
    }

    float peakKeep = 1.0f - 10.0f / 48000.0f;
    double statisticsRate = 6.667 / 48000.0;
    double meanLL = 0.0, meanRR = 0.0, meanLR = 0.0;
    float outputPeak = 0.0f;
    float correlationNow = 0.0f;
    float sideNow = 0.0f;
};

} // namespace soldra
