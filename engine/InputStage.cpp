#include "InputStage.h"

namespace soldra
{
// The input stage hears the input alone, never the feedback, so it runs a chunk ahead of
// the per-sample loop. The envelope and the filter stay per sample, both channels side by
// side in lanes 0 and 1 (the same arithmetic lane by lane as one channel alone), while the
// exp of every sample's corner and the tanh of every saturated sample go through the
// vector maths together.
void InputStage::process(const float* const in[2], const float* level, int n, float* const out[2], vec::LaneWidth width)
{
    using vec::Lanes;
    using vec::magnitude;
    using vec::select;
    constexpr int lanes = 16; // whole passes of the widest vector form
    alignas(64) float shares[2][maxSamples];
    alignas(64) float coefficients[2][maxSamples + lanes] = {};
    alignas(64) float saturated[2][maxSamples + lanes] = {};
    const int padded = (n + lanes - 1) / lanes * lanes;

    const float rate = sampleRate;
    const float highest = 0.44f * rate;
    Lanes env = { envelopes[0], envelopes[1], 0.0f, 0.0f };
    for (int i = 0; i < n; ++i)
    {
        const Lanes x = Lanes { in[0][i], in[1][i], 0.0f, 0.0f } * level[i] * 1.6f;
        const Lanes r = select(magnitude(x) > env, Lanes { 520.0f, 520.0f, 520.0f, 520.0f },
                               Lanes { 9.0f, 9.0f, 9.0f, 9.0f }); // attack, release
        env += (magnitude(x) - env) * r / rate;

        // Above an envelope of 0.65 crossfade toward a darker, saturated copy.
        const Lanes s = (env - 0.65f) * 1.6f;
        const Lanes zero = {}, one = { 1.0f, 1.0f, 1.0f, 1.0f };
        const Lanes m = select(s < 0.0f, zero, select(s > 1.0f, one, s));
        Lanes fc = select(s < 0.0f, Lanes { 20000.0f, 20000.0f, 20000.0f, 20000.0f },
                          select(s > 1.0f, Lanes { 4000.0f, 4000.0f, 4000.0f, 4000.0f }, 20000.0f / (1.0f + 4.0f * s)));
        fc = select(highest < fc, Lanes { highest, highest, highest, highest }, fc); // std::min(fc, highest)
        const Lanes coefficient = -6.28318530718f * fc / rate;
        for (int c = 0; c < 2; ++c)
        {
            out[c][i] = x[c];
            shares[c][i] = m[c];
            coefficients[c][i] = coefficient[c];
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        envelopes[c] = env[c];
        vec::expWide(coefficients[c], coefficients[c], padded, width);
    }

    bool anyShare = false;
    Lanes low = { lowpasses[0], lowpasses[1], 0.0f, 0.0f };
    for (int i = 0; i < n; ++i)
    {
        const Lanes x = { out[0][i], out[1][i], 0.0f, 0.0f };
        const Lanes e = { coefficients[0][i], coefficients[1][i], 0.0f, 0.0f };
        low += (x - low) * (1.0f - e);
        const Lanes driven = 1.35f * low;
        saturated[0][i] = driven[0];
        saturated[1][i] = driven[1];
        anyShare = anyShare || shares[0][i] != 0.0f || shares[1][i] != 0.0f;
    }
    lowpasses[0] = low[0];
    lowpasses[1] = low[1];

    // Below the threshold the saturated copy has no share: x + (tanh - x) * 0 is x.
    if (! anyShare)
        return;
    for (int c = 0; c < 2; ++c)
    {
        vec::tanhWide(saturated[c], saturated[c], padded, width);
        for (int i = 0; i < n; ++i)
            if (shares[c][i] != 0.0f)
                out[c][i] = out[c][i] + (saturated[c][i] - out[c][i]) * shares[c][i];
    }
}

} // namespace soldra
