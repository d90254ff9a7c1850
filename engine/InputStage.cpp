#include "InputStage.h"
#include "OnePole.h"

#include <algorithm>
#include <cstring>

namespace soldra
{
using vec::Lanes;

namespace
{
void storePair(float* row, int i, Lanes v) { std::memcpy(row + 2 * i, &v, 2 * sizeof(float)); }

// Samples i and i + 1 of a row.
Lanes loadTwo(const float* row, int i)
{
    Lanes v;
    std::memcpy(&v, row + 2 * i, sizeof v);
    return v;
}

void storeTwo(float* row, int i, Lanes v) { std::memcpy(row + 2 * i, &v, sizeof v); }

Lanes splat(float x) { return Lanes { x, x, x, x }; }
} // namespace

// The chunk's values between the steps. A row keeps both channels of a sample side by
// side (sample i's channel c at 2 * i + c): lanes 0 and 1 of a vector in the chains, two
// samples to a vector in the work between them.
struct InputStage::Rows
{
    static constexpr int size = 2 * maxSamples;
    alignas(64) float levelled[size];
    alignas(64) float envelopes[size];
    alignas(64) float shares[size];       // the saturated copy's share
    alignas(64) float coefficients[size]; // the low-pass's exp argument, then its exp
    alignas(64) float saturated[size];    // the driven low-pass, then its tanh
};

// The input stage hears the input alone, never the feedback, so it runs a chunk ahead of
// the per-sample loop, stage by stage over the chunk. Its envelope and its low-pass are
// each a chain of dependent steps from sample to sample, both channels side by side in
// lanes 0 and 1 (the same arithmetic lane by lane as one channel alone). Most stretches
// stay below the threshold all through: there the output is the levelled input itself,
// and the low-pass only keeps its state at the clean corner, so only the stretches above
// it pay for the corners, the exp, the tanh and the crossfade. Every value is worked out
// by the same operations as sample by sample.
void InputStage::process(const float* const in[2], const float* level, int n, float* const out[2], vec::LaneWidth width)
{
    static_assert(maxSamples % stretch == 0, "whole stretches fill the rows");
    Rows rows;
    const int stretches = (n + stretch - 1) / stretch, padded = stretches * stretch;

    // The input level, four samples of a channel at a time: the output wherever the
    // saturated copy has no share, and the rows of both channels side by side.
    for (int i = 0; i < n; i += 4)
    {
        const int count = std::min(4, n - i);
        const Lanes gain = vec::loadUpToFour(level + i, count);
        const Lanes left = vec::loadUpToFour(in[0] + i, count) * gain * 1.6f;
        const Lanes right = vec::loadUpToFour(in[1] + i, count) * gain * 1.6f;
        vec::storeUpToFour(out[0] + i, left, count);
        vec::storeUpToFour(out[1] + i, right, count);
        storeTwo(rows.levelled, i, __builtin_shufflevector(left, right, 0, 4, 1, 5));
        storeTwo(rows.levelled, i + 2, __builtin_shufflevector(left, right, 2, 6, 3, 7));
    }

    // The two chains share one loop, a stretch apart, so they overlap: the envelope of
    // stretch k beside the low-pass of stretch k - 1, whose corners follow from envelopes
    // already known. Where a stretch stays quiet the low-pass runs at the clean corner.
    prepareQuietCorner(width);
    const Lanes quietShare = splat(1.0f - quietExp);
    const float rate = sampleRate;
    Lanes env = { envelopes[0], envelopes[1], 0.0f, 0.0f };
    Lanes low = { lowpasses[0], lowpasses[1], 0.0f, 0.0f };
    // Each step at one sample's pair of a row (levelled input x, envelope e, coefficient a,
    // saturated s).
    const auto envelopeStep = [&env, rate](const float* x, float* e) SOLDRA_INLINE {
        const Lanes magnitude = vec::magnitude(vec::pair(x));
        const Lanes r = vec::select(magnitude > env, splat(520.0f), splat(9.0f)); // attack, release
        env += (magnitude - env) * r / rate;
        storePair(e, 0, env);
    };
    const auto quietStep = [&low, quietShare](const float* x)
                               SOLDRA_INLINE { low += (vec::pair(x) - low) * quietShare; };
    const auto loudStep = [&low](const float* x, const float* a, float* s) SOLDRA_INLINE {
        low += (vec::pair(x) - low) * (1.0f - vec::pair(a));
        storePair(s, 0, 1.35f * low);
    };

    bool loud = false; // the low-pass's stretch reaches above the threshold
    for (int k = 0; k <= stretches; ++k)
    {
        const int envelopeAt = k * stretch, lowpassAt = envelopeAt - stretch;
        if (k > 0)
            loud = loudCorners(lowpassAt, rows, width);
        const int envelopeSteps = k < stretches ? std::min(stretch, n - envelopeAt) : 0;
        const int lowpassSteps = k > 0 ? std::min(stretch, n - lowpassAt) : 0;
        const float* const levelled = rows.levelled + 2 * envelopeAt;
        float* const enveloped = rows.envelopes + 2 * envelopeAt;
        const float* const lowpassIn = rows.levelled + 2 * lowpassAt;
        const float* const coefficients = rows.coefficients + 2 * lowpassAt;
        float* const saturated = rows.saturated + 2 * lowpassAt;
        if (envelopeSteps == stretch && lowpassSteps == stretch)
        {
            if (loud)
                for (int j = 0; j < 2 * stretch; j += 2)
                {
                    envelopeStep(levelled + j, enveloped + j);
                    loudStep(lowpassIn + j, coefficients + j, saturated + j);
                }
            else
                for (int j = 0; j < 2 * stretch; j += 2)
                {
                    envelopeStep(levelled + j, enveloped + j);
                    quietStep(lowpassIn + j);
                }
        }
        else
        {
            for (int j = 0; j < 2 * envelopeSteps; j += 2)
                envelopeStep(levelled + j, enveloped + j);
            // The last stretch's samples past n: no envelope, so no share.
            if (envelopeSteps > 0 && envelopeSteps < stretch)
                std::fill(rows.envelopes + 2 * n, rows.envelopes + 2 * padded, 0.0f);
            for (int j = 0; j < 2 * lowpassSteps; j += 2)
                loud ? loudStep(lowpassIn + j, coefficients + j, saturated + j) : quietStep(lowpassIn + j);
        }
        if (loud)
        {
            const int end = lowpassAt + lowpassSteps;
            std::fill(rows.saturated + 2 * end, rows.saturated + 2 * (lowpassAt + stretch), 0.0f);
            saturate(lowpassAt, n, rows, out, width);
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        envelopes[c] = env[c];
        lowpasses[c] = low[c];
    }
}

// Whether the stretch from sample `at` reaches above the threshold; if it does, its
// shares and its low-pass coefficients.
bool InputStage::loudCorners(int at, Rows& rows, vec::LaneWidth width) const
{
    if (quietStretch(at, rows))
        return false;
    for (int j = 0; j < stretch; j += 2)
        corners(at + j, rows);
    float* const coefficients = rows.coefficients + 2 * at;
    vec::expWide(coefficients, coefficients, 2 * stretch, width);
    return true;
}

// A loud stretch's output: the saturated copy's tanh crossfaded in by its share, where it
// has one. Where the share is 0 the output keeps x itself (x + (tanh - x) * 0 is x but for
// the sign of a zero).
void InputStage::saturate(int at, int n, Rows& rows, float* const out[2], vec::LaneWidth width)
{
    vec::LaneInts shared = {};
    for (int j = 0; j < stretch; j += 2)
        shared |= loadTwo(rows.shares, at + j) != Lanes {};
    if (vec::allSet(shared == 0))
        return;
    float* const saturated = rows.saturated + 2 * at;
    vec::tanhRationalWide(saturated, saturated, 2 * stretch, width);
    const auto blended = [&rows](int i) {
        const Lanes x = loadTwo(rows.levelled, i), m = loadTwo(rows.shares, i);
        return vec::select(m != Lanes {}, x + (loadTwo(rows.saturated, i) - x) * m, x);
    };
    for (int i = at; i < std::min(at + stretch, n); i += 4) // four samples, each channel's in a vector
    {
        const Lanes first = blended(i), second = blended(i + 2);
        const int count = std::min(4, n - i);
        vec::storeUpToFour(out[0] + i, __builtin_shufflevector(first, second, 0, 2, 4, 6), count);
        vec::storeUpToFour(out[1] + i, __builtin_shufflevector(first, second, 1, 3, 5, 7), count);
    }
}

// Samples i and i + 1: how far the envelope lies above 0.65 (at or below it: no share).
inline Lanes InputStage::depth(int i, const Rows& rows) { return (loadTwo(rows.envelopes, i) - 0.65f) * 1.6f; }

// Samples i and i + 1: above an envelope of 0.65, the saturated copy's share and the
// darker filter's corner, as the exp's argument.
inline void InputStage::corners(int i, Rows& rows) const
{
    using vec::select;
    const float highest = 0.44f * sampleRate;
    const Lanes s = depth(i, rows);
    const Lanes m = select(s < 0.0f, Lanes {}, select(s > 1.0f, splat(1.0f), s));
    Lanes fc = select(s < 0.0f, splat(20000.0f), select(s > 1.0f, splat(4000.0f), 20000.0f / (1.0f + 4.0f * s)));
    fc = select(highest < fc, splat(highest), fc); // std::min(fc, highest)
    storeTwo(rows.shares, i, m);
    storeTwo(rows.coefficients, i, -twoPi * fc / sampleRate);
}

// The stretch from sample `at` at or below the threshold all through.
inline bool InputStage::quietStretch(int at, const Rows& rows)
{
    vec::LaneInts above = {};
    for (int j = 0; j < stretch; j += 2)
        above |= ~(depth(at + j, rows) <= 0.0f); // a NaN counts as above
    return vec::allSet(above == 0);
}

// The exp of the corner a depth of 0 gives, through the exp of this lane width (worked out
// once, by corners and the same exp pass): a quiet stretch's low-pass coefficient.
void InputStage::prepareQuietCorner(vec::LaneWidth width)
{
    if (quietReady && quietWidth == width)
        return;
    Rows quiet;
    std::fill(quiet.envelopes, quiet.envelopes + 2 * stretch, 0.65f);
    for (int j = 0; j < stretch; j += 2)
        corners(j, quiet);
    vec::expWide(quiet.coefficients, quiet.coefficients, 2 * stretch, width);
    quietExp = quiet.coefficients[0];
    quietWidth = width;
    quietReady = true;
}

} // namespace soldra
