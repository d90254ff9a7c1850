#pragma once
// The ensemble's six taps: each sits a fixed spacing above its channel's delay and swings
// around it by the depth times its swing, a share of its own LFO phase plus a share of
// the fast oscillator ("CV In" swings all six by the LFO's share alone).

#include "LaneDispatch.h"

#include <cmath>

namespace soldra::ensemble
{
constexpr int taps = 6;
constexpr float spacingMs[taps] = { 0.0f, 0.65f, 0.65f * 2.0f, 0.65f * 3.0f, 0.65f * 4.0f, 0.65f * 5.0f };

constexpr float lfoSwing = 1.7f;   // the LFO shape's share of a tap's swing
constexpr float fastSwing = 0.35f; // the fast oscillator's share
constexpr float widestSwing = lfoSwing + fastSwing;

// The fast oscillator's share from its sine; the same for both channels, so taken once.
// (Both forms are always inlined: the chunk taps use them on AVX vectors, which pass in
// registers only in code built for AVX.)
template <typename T>
SOLDRA_INLINE inline T fastShare(T fastSine)
{
    return fastSwing * fastSine;
}

// A tap's swing from its LFO shape and the fast oscillator's share.
template <typename T>
SOLDRA_INLINE inline T swing(T shape, T fast)
{
    return lfoSwing * shape + fast;
}

// How many samples below its channel's delay a tap can read at this depth: the widest
// swing, and a sample more for the rounding of the tap positions.
inline float reachBelowDelay(float depth, float sampleRate)
{
    return widestSwing * std::fabs(depth) * 0.001f * sampleRate + 1.0f;
}
} // namespace soldra::ensemble
