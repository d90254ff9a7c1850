#include "InputStage.h"
#include "OnePole.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace soldra
{
using vec::Lanes;

namespace
{
Lanes loadPair(const float* row, int i) { return Lanes { row[2 * i], row[2 * i + 1], 0.0f, 0.0f }; }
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

    // The samples from n to the end of its stretch: a stretch's vector work runs whole.
    void clearPast(int n)
    {
        const int end = (n + stretch - 1) / stretch * stretch;
        for (float* row : { levelled, envelopes, saturated })
            std::memset(row + 2 * n, 0, (size_t) (end - n) * 2 * sizeof(float));
    }
};

// The two chains of dependent steps, both channels in lanes 0 and 1.
struct InputStage::Chains
{
    Lanes envelope, lowpass;
};

// The input stage hears the input alone, never the feedback, so it runs a chunk ahead of
// the per-sample loop. Its envelope and its low-pass are each a chain of dependent steps
// from sample to sample, both channels side by side in lanes 0 and 1 (the same arithmetic
// lane by lane as one channel alone). Everything else runs on values worked out at least
// a stretch before, two samples to a vector, the exp and the tanh a stretch at a time. So
// one loop runs the envelope of stretch k, the corners of stretch k - 1, the low-pass of
// stretch k - 2 and the crossfade of stretch k - 3, and the processor overlaps them all
// with the envelope's chain; every value is still worked out by the same operations.
void InputStage::process(const float* const in[2], const float* level, int n, float* const out[2], vec::LaneWidth width)
{
    static_assert(maxSamples % stretch == 0, "whole stretches fill the rows");
    Rows rows;
    rows.clearPast(n);
    Chains chains { { envelopes[0], envelopes[1], 0.0f, 0.0f }, { lowpasses[0], lowpasses[1], 0.0f, 0.0f } };

    const int stretches = (n + stretch - 1) / stretch;
    const auto inStretch = [stretches](int k) { return k >= 0 && k < stretches; };
    for (int k = 0; k < stretches + 3; ++k)
    {
        const int envelopeAt = k * stretch, cornerAt = envelopeAt - stretch, lowpassAt = cornerAt - stretch,
                  blendAt = lowpassAt - stretch;
        // Most stretches stay below the threshold all through: no share and the clean
        // corner, whose exp is known.
        const bool quiet = inStretch(k - 1) && quietStretch(cornerAt, rows);
        if (quiet)
            quietCorners(cornerAt, rows, width);
        if (blendAt >= 0 && envelopeAt + stretch <= n)
            // All four stretches whole: the steps side by side, nothing to check.
            for (int j = 0; j < stretch; j += 2)
            {
                envelopeStep(in, level, envelopeAt + j, rows, chains);
                envelopeStep(in, level, envelopeAt + j + 1, rows, chains);
                if (! quiet)
                    corners(cornerAt + j, rows);
                lowpassStep(lowpassAt + j, rows, chains);
                lowpassStep(lowpassAt + j + 1, rows, chains);
                blend(blendAt + j, n, rows, out);
            }
        else
        {
            // Filling or draining the pipeline (or a short chunk): each stage over the
            // samples of its stretch that there are.
            for (int i = envelopeAt; i < std::min(envelopeAt + stretch, n); ++i)
                envelopeStep(in, level, i, rows, chains);
            if (inStretch(k - 1) && ! quiet)
                for (int j = 0; j < stretch; j += 2)
                    corners(cornerAt + j, rows);
            for (int i = std::max(lowpassAt, 0); i < std::min(lowpassAt + stretch, n); ++i)
                lowpassStep(i, rows, chains);
            if (inStretch(k - 3))
                for (int j = 0; j < std::min(stretch, n - blendAt); j += 2)
                    blend(blendAt + j, n, rows, out);
        }

        if (inStretch(k - 1) && ! quiet)
        {
            float* const coefficients = rows.coefficients + 2 * cornerAt;
            vec::expWide(coefficients, coefficients, 2 * stretch, width);
        }
        // Below the threshold the saturated copy has no share: a stretch without one needs
        // no tanh (the crossfade keeps x wherever the share is 0).
        if (inStretch(k - 2))
        {
            vec::LaneInts shared = {};
            for (int j = 0; j < stretch; j += 2)
                shared |= loadTwo(rows.shares, lowpassAt + j) != Lanes {};
            float* const saturated = rows.saturated + 2 * lowpassAt;
            if (! vec::allSet(shared == 0))
                vec::tanhWide(saturated, saturated, 2 * stretch, width);
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        envelopes[c] = chains.envelope[c];
        lowpasses[c] = chains.lowpass[c];
    }
}

// Sample i's levelled input and envelope.
inline void InputStage::envelopeStep(const float* const in[2], const float* level, int i, Rows& rows,
                                     Chains& chains) const
{
    const Lanes x = Lanes { in[0][i], in[1][i], 0.0f, 0.0f } * level[i] * 1.6f;
    Lanes& env = chains.envelope;
    const Lanes r = vec::select(vec::magnitude(x) > env, splat(520.0f), splat(9.0f)); // attack, release
    env += (vec::magnitude(x) - env) * r / sampleRate;
    storePair(rows.levelled, i, x);
    storePair(rows.envelopes, i, env);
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

// A quiet stretch's corners: no share, and the corner a depth of 0 gives, through the exp
// of this lane width (worked out once, by corners and the same exp pass).
void InputStage::quietCorners(int at, Rows& rows, vec::LaneWidth width)
{
    if (! quietReady || quietWidth != width)
    {
        Rows quiet;
        std::fill(quiet.envelopes, quiet.envelopes + 2 * stretch, 0.65f);
        for (int j = 0; j < stretch; j += 2)
            corners(j, quiet);
        vec::expWide(quiet.coefficients, quiet.coefficients, 2 * stretch, width);
        quietExp = quiet.coefficients[0];
        quietWidth = width;
        quietReady = true;
    }
    std::fill(rows.shares + 2 * at, rows.shares + 2 * (at + stretch), 0.0f);
    std::fill(rows.coefficients + 2 * at, rows.coefficients + 2 * (at + stretch), quietExp);
}

// Sample i's darker copy: the low-pass at its corner's exp, driven into the saturation.
inline void InputStage::lowpassStep(int i, Rows& rows, Chains& chains)
{
    Lanes& low = chains.lowpass;
    low += (loadPair(rows.levelled, i) - low) * (1.0f - loadPair(rows.coefficients, i));
    storePair(rows.saturated, i, 1.35f * low);
}

// Samples i and i + 1 (those below n) to the output: the saturated copy's tanh crossfaded
// in by its share. Where the share is 0 the output keeps x itself (x + (tanh - x) * 0 is x
// but for the sign of a zero).
inline void InputStage::blend(int i, int n, const Rows& rows, float* const out[2])
{
    const Lanes x = loadTwo(rows.levelled, i), m = loadTwo(rows.shares, i);
    const Lanes y = vec::select(m != Lanes {}, x + (loadTwo(rows.saturated, i) - x) * m, x);
    for (int k = 0; k < 2 && i + k < n; ++k)
    {
        out[0][i + k] = y[2 * k];
        out[1][i + k] = y[2 * k + 1];
    }
}

} // namespace soldra
