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
    ChannelState* const chans[2] = { &ch, nullptr };
    const float ins[2] = { in, 0.0f };
    float out[2];
    inputStages(chans, ins, out);
    return out[0];
}

namespace
{
// The level-dependent part of the input stage: the driven input x, the share m of the
// saturated copy and that copy's darkened source, left in ch.inputLowpass.
struct Drive
{
    float x, m;
};
} // namespace

void Engine::inputStages(ChannelState* const chans[2], const float in[2], float out[2]) const
{
    alignas(16) float saturated[4] = {};
    Drive drive[2] = { { 0.0f, 0.0f }, { 0.0f, 0.0f } };
    for (int c = 0; c < 2; ++c)
    {
        if (chans[c] == nullptr)
            continue;
        ChannelState& ch = *chans[c];
        const float x = in[c] * params.inLevel * 1.6f;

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

        const float e = ch.inputCoefficient(fc, [this](float f) { return std::exp(-6.28318530718f * f / sampleRate); });
        ch.inputLowpass += (x - ch.inputLowpass) * (1.0f - e);
        drive[c] = { x, m };
        saturated[c] = 1.35f * ch.inputLowpass;
        out[c] = x;
    }

    // Below the threshold the saturated copy has no share: x + (tanh - x) * 0 is x.
    if (drive[0].m == 0.0f && drive[1].m == 0.0f)
        return;
    vec::tanh(saturated, saturated, 4);
    for (int c = 0; c < 2; ++c)
        if (drive[c].m != 0.0f)
            out[c] = drive[c].x + (saturated[c] - drive[c].x) * drive[c].m;
}

float Engine::limitReturn(float r) { return std::clamp(r, -1.0f, 1.0f); }

} // namespace soldra
