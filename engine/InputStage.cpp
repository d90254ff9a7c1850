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
    const float level = params.inLevel;
    float out;
    inputStage(ch, &in, &level, 1, &out);
    return out;
}

// The input stage hears the input alone, never the feedback, so it runs a chunk ahead of
// the per-sample loop: the envelope and the filter stay per sample, while the exp of
// every sample's corner and the tanh of every saturated sample go through the vector
// maths together.
void Engine::inputStage(ChannelState& ch, const float* in, const float* level, int n, float* out) const
{
    constexpr int lanes = 16; // whole passes of the widest vector form
    alignas(64) float shares[chunkSize + lanes];
    alignas(64) float coefficients[chunkSize + lanes] = {};
    alignas(64) float saturated[chunkSize + lanes] = {};
    const int padded = (n + lanes - 1) / lanes * lanes;

    for (int i = 0; i < n; ++i)
    {
        const float x = in[i] * level[i] * 1.6f;
        const float r = std::fabs(x) > ch.inputEnvelope ? 520.0f : 9.0f; // attack, release
        ch.inputEnvelope += (std::fabs(x) - ch.inputEnvelope) * r / sampleRate;

        // Above an envelope of 0.65 crossfade toward a darker, saturated copy.
        const float s = (ch.inputEnvelope - 0.65f) * 1.6f;
        float m, fc;
        if (s < 0.0f)
        {
            m = 0.0f;
            fc = 20000.0f;
        }
        else if (s > 1.0f)
        {
            m = 1.0f;
            fc = 4000.0f;
        }
        else
        {
            m = s;
            fc = 20000.0f / (1.0f + 4.0f * s);
        }
        fc = std::min(fc, 0.44f * sampleRate);
        out[i] = x;
        shares[i] = m;
        coefficients[i] = -6.28318530718f * fc / sampleRate;
    }
    vec::expWide(coefficients, coefficients, padded, laneWidth);

    bool anyShare = false;
    for (int i = 0; i < n; ++i)
    {
        ch.inputLowpass += (out[i] - ch.inputLowpass) * (1.0f - coefficients[i]);
        saturated[i] = 1.35f * ch.inputLowpass;
        anyShare = anyShare || shares[i] != 0.0f;
    }

    // Below the threshold the saturated copy has no share: x + (tanh - x) * 0 is x.
    if (! anyShare)
        return;
    vec::tanhWide(saturated, saturated, padded, laneWidth);
    for (int i = 0; i < n; ++i)
        if (shares[i] != 0.0f)
            out[i] = out[i] + (saturated[i] - out[i]) * shares[i];
}

float Engine::limitReturn(float r) { return std::clamp(r, -1.0f, 1.0f); }

} // namespace soldra
