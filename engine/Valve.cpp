// The valve stage: a biased, level-dependent tanh/atan saturation run at four times
// the sample rate on an interpolated input, smoothed, DC-blocked and mixed back with
// the clean signal.
//
// The four valves of a sample (each channel's return and output valve) are independent,
// so they run side by side. Only the envelope couples the four oversampled steps, and it
// follows the interpolated input alone, so every step's shaper arguments are known up
// front: all 32 tanh of a sample go through the vector maths in one pass, then the 16 atan.

#include "Engine.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
ValveDrive Engine::valveDrive(float driveOffset) const
{
    const float d = std::clamp(params.overdrive + driveOffset, 0.0f, 1.0f);
    ValveDrive drive;
    drive.g = 1.0f + 8.0f * d;
    drive.h = 1.0f + 2.0f * d;
    drive.gh = drive.g * drive.h;
    drive.b0 = params.bias + 0.1f * d;
    return drive;
}

void Engine::valveStages(TubeState* const states[valveLanes], const float x[valveLanes],
                         const ValveDrive* const drives[valveLanes], float out[valveLanes]) const
{
    constexpr int steps = 4;
    const float ke = 30.0f / sampleRate;
    const TubeState idle;
    const ValveDrive clean;

    // Per step: the four lanes' drive-tanh arguments, then their four biases.
    alignas(16) float shaper[steps * 2 * valveLanes];
    float envelope[valveLanes];
    for (int l = 0; l < valveLanes; ++l)
    {
        const TubeState& s = states[l] != nullptr ? *states[l] : idle;
        const ValveDrive& drive = states[l] != nullptr ? *drives[l] : clean;
        const float in = states[l] != nullptr ? x[l] : 0.0f;
        const float dx = in - s.lastInput;
        float env = s.envelope;
        for (int j = 1; j <= steps; ++j)
        {
            const float u = s.lastInput + dx * (float) j / 4.0f;
            env += (std::fabs(u) - env) * ke;
            // The louder the signal, the lower the bias and (with warmth) the drive.
            const float bj = drive.b0 - 0.08f * env;
            shaper[(j - 1) * 2 * valveLanes + l] = u * drive.g / (1.0f + 2.0f * params.warmth * env) + bj;
            shaper[(j - 1) * 2 * valveLanes + valveLanes + l] = bj;
        }
        envelope[l] = env;
    }
    vec::tanh(shaper, shaper, steps * 2 * valveLanes);

    alignas(16) float v[steps * valveLanes], a[steps * valveLanes];
    for (int j = 0; j < steps; ++j)
        for (int l = 0; l < valveLanes; ++l)
        {
            const ValveDrive& drive = states[l] != nullptr ? *drives[l] : clean;
            v[j * valveLanes + l] = shaper[j * 2 * valveLanes + l] - shaper[j * 2 * valveLanes + valveLanes + l];
            a[j * valveLanes + l] = drive.h * v[j * valveLanes + l];
        }
    vec::atan(a, a, steps * valveLanes);

    for (int l = 0; l < valveLanes; ++l)
    {
        if (states[l] == nullptr)
        {
            out[l] = x[l];
            continue;
        }
        TubeState& s = *states[l];
        float acc = 0.0f;
        for (int j = 0; j < steps; ++j)
        {
            const float vj = v[j * valveLanes + l];
            s.stage1 += ((1.0f - 0.12f * vj) * a[j * valveLanes + l] - s.stage1) * 0.42f;
            s.stage2 += (s.stage1 - s.stage2) * 0.45f;
            acc += 0.25f * s.stage2;
        }
        s.envelope = envelope[l];
        s.lastInput = x[l];

        s.dcState += (acc - s.dcState) * 45.0f / sampleRate;
        const float tube = acc - s.dcState;
        out[l] = x[l] + (tube * params.trim - x[l]) * params.tubeMix;
    }
}

float Engine::valveStage(TubeState& state, float x, const ValveDrive& drive) const
{
    TubeState* const states[valveLanes] = { &state, nullptr, nullptr, nullptr };
    const float in[valveLanes] = { x, 0.0f, 0.0f, 0.0f };
    const ValveDrive* const drives[valveLanes] = { &drive, &drive, &drive, &drive };
    float out[valveLanes];
    valveStages(states, in, drives, out);
    return out[0];
}

} // namespace soldra
