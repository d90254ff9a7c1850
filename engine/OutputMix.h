#pragma once
// After the valves: each channel's return path, whose value the next sample feeds back,
// and its output path; then the stereo width, dry/wet mix, output gain and soft limiter,
// and the output statistics behind the correlation, side-share and peak read-outs.

#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
struct StereoOut
{
    float left, right;
};

// Both channels' two colour filters and the returns they keep for the next sample, side
// by side in the valves' lanes: the return paths in lanes 0 and 1, the output paths in
// lanes 2 and 3 (ValveBank::returnLane, outputLane). Each lane computes what that path's
// scalar expressions compute; a choice is a select of the same two values.
class WetPaths
{
public:
    // The block's filter placement (0 both paths, 1 output only, 2 return only) and whether
    // the right channel's output is inverted.
    void place(int filterPath, bool invertRight)
    {
        const int returns = filterPath != 1 ? -1 : 0, outputs = filterPath != 2 ? -1 : 0;
        filtered = vec::LaneInts { returns, returns, outputs, outputs };
        inverted = vec::LaneInts { 0, 0, 0, invertRight ? signBit : 0 };
    }

    // One sample of the four valves' outputs through the colour filters (where placed) with
    // each lane's coefficient, the returns limited. Returns the two channels' wet signals in
    // lanes 2 and 3.
    vec::Lanes process(vec::Lanes valveOut, vec::Lanes colour)
    {
        filters += (valveOut - filters) * colour;
        const vec::Lanes placed = vec::select(filtered, filters, valveOut);
        returns = limitReturn(placed);                          // lanes 0 and 1 are kept
        return (vec::Lanes)((vec::LaneInts) placed ^ inverted); // negated: its sign flipped
    }

    // The previous sample's returns, channel c in lane c.
    vec::Lanes returned() const { return returns; }
    float returned(int c) const { return returns[c]; }

    // std::clamp(r, -1, 1) lane by lane.
    static vec::Lanes limitReturn(vec::Lanes r) { return vec::clamp(r, -1.0f, 1.0f); }

private:
    static constexpr int signBit = -0x7fffffff - 1;
    vec::Lanes filters {};
    vec::Lanes returns {}; // lanes 0 and 1 in [-1, 1]
    vec::LaneInts filtered { -1, -1, -1, -1 }, inverted {};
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

    // At a block's end: the read-outs from the averages.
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
