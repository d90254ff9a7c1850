// Input drive and the feedback network: the level-dependent saturation and darkening
// in front of the line, the feedback amount and the limit on the stored return.

#include "Engine.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
float Engine::feedbackAmount(float feedbackOffset, const ValveDrive& drive) const
{
    const float f = params.feedback + feedbackOffset;
    float gain = f < 0.0f ? 0.0f : f > 1.0f ? 1.18f : 1.18f * f;

    // With the valve in the return path, take back the gain it adds so the repeats
    // keep their length when the drive goes up.
    if (block.tubePath != 1)
    {
        const float t = (params.trim * drive.gh - 1.0f) * params.tubeMix + 1.0f;
        if (t > 1.0f)
            gain = gain / t;
    }

    if (block.mode == 1)
        gain = gain * (1.0f + 0.28f * blockValues.resonance) * block.polarity;
    return gain;
}

float Engine::inputStage(ChannelState& ch, float in) const
{
    ChannelState unused;
    ChannelState* const chans[2] = { &ch, &unused };
    const float level = params.inLevel;
    const float* const ins[2] = { &in, &in };
    float left, right;
    float* const outs[2] = { &left, &right };
    inputStages(chans, ins, &level, 1, outs);
    return left;
}

// The input stage hears the input alone, never the feedback, so it runs a chunk ahead of
// the per-sample loop. The envelope and the filter stay per sample, both channels side by
// side in lanes 0 and 1 (the same arithmetic lane by lane as one channel alone), while the
// exp of every sample's corner and the tanh of every saturated sample go through the
// vector maths together.
void Engine::inputStages(ChannelState* const chans[2], const float* const in[2], const float* level, int n,
                         float* const out[2]) const
{
    using vec::Lanes;
    using vec::magnitude;
    using vec::select;
    constexpr int lanes = 16; // whole passes of the widest vector form
    alignas(64) float shares[2][chunkSize];
    alignas(64) float coefficients[2][chunkSize + lanes] = {};
    alignas(64) float saturated[2][chunkSize + lanes] = {};
    const int padded = (n + lanes - 1) / lanes * lanes;

    const float rate = sampleRate;
    const float highest = 0.44f * rate;
    Lanes envelope = { chans[0]->inputEnvelope, chans[1]->inputEnvelope, 0.0f, 0.0f };
    for (int i = 0; i < n; ++i)
    {
        const Lanes x = Lanes { in[0][i], in[1][i], 0.0f, 0.0f } * level[i] * 1.6f;
        const Lanes r = select(magnitude(x) > envelope, Lanes { 520.0f, 520.0f, 520.0f, 520.0f },
                               Lanes { 9.0f, 9.0f, 9.0f, 9.0f }); // attack, release
        envelope += (magnitude(x) - envelope) * r / rate;

        // Above an envelope of 0.65 crossfade toward a darker, saturated copy.
        const Lanes s = (envelope - 0.65f) * 1.6f;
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
        chans[c]->inputEnvelope = envelope[c];
        vec::expWide(coefficients[c], coefficients[c], padded, laneWidth);
    }

    bool anyShare = false;
    Lanes lowpass = { chans[0]->inputLowpass, chans[1]->inputLowpass, 0.0f, 0.0f };
    for (int i = 0; i < n; ++i)
    {
        const Lanes x = { out[0][i], out[1][i], 0.0f, 0.0f };
        const Lanes e = { coefficients[0][i], coefficients[1][i], 0.0f, 0.0f };
        lowpass += (x - lowpass) * (1.0f - e);
        const Lanes driven = 1.35f * lowpass;
        saturated[0][i] = driven[0];
        saturated[1][i] = driven[1];
        anyShare = anyShare || shares[0][i] != 0.0f || shares[1][i] != 0.0f;
    }
    chans[0]->inputLowpass = lowpass[0];
    chans[1]->inputLowpass = lowpass[1];

    // Below the threshold the saturated copy has no share: x + (tanh - x) * 0 is x.
    if (! anyShare)
        return;
    for (int c = 0; c < 2; ++c)
    {
        vec::tanhWide(saturated[c], saturated[c], padded, laneWidth);
        for (int i = 0; i < n; ++i)
            if (shares[c][i] != 0.0f)
                out[c][i] = out[c][i] + (saturated[c][i] - out[c][i]) * shares[c][i];
    }
}

float Engine::limitReturn(float r) { return std::clamp(r, -1.0f, 1.0f); }

} // namespace soldra
