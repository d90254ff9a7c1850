// The valve stage: a biased, level-dependent tanh/atan saturation run at four times
// the sample rate on an interpolated input, smoothed, DC-blocked and mixed back with
// the clean signal.
//
// The four valves of a sample (each channel's return and output valve) are independent,
// so they run side by side. Only the envelope couples the four oversampled steps, and it
// follows the interpolated input alone, so every step's shaper arguments are known up
// front: all 32 tanh of a sample (or of a whole chunk of samples) go through the vector
// maths in one pass, then the 16 atan.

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

using vec::Lanes;
using vec::magnitude;

vec::Lanes Engine::valveStages(ValveBank& bank, Lanes in, vec::LaneInts active, Lanes g, Lanes h, Lanes b0,
                               const ValveMix& mix) const
{
    Lanes shaper[valveSteps * 2], v[valveSteps], a[valveSteps], out;
    const ValveRun run { &in, &g, &h, &b0, &mix, shaper, v, a, &out };
    valveStages(bank, active, run, 1);
    return out;
}

// The state lives in lanes already, so no gathering: every lane runs, and the ones not in
// use are put back as they were after every sample.
void Engine::valveStages(ValveBank& bank, vec::LaneInts active, const ValveRun& run, int n) const
{
    using vec::select;
    constexpr int steps = valveSteps;

    // Per step: the drive tanh's arguments, then the biases (their tanh is subtracted).
    const float ke = rates.envelopeRate;
    Lanes envelope = bank.envelope, last = bank.lastInput;
    for (int i = 0; i < n; ++i)
    {
        const float warmth2 = 2.0f * run.mix[i].warmth;
        const Lanes in = run.in[i];
        const Lanes dx = in - last;
        Lanes e = envelope;
        Lanes* shaper = run.shaper + i * steps * 2;
        for (int j = 1; j <= steps; ++j)
        {
            const Lanes u = last + dx * (float) j / 4.0f;
            e += (magnitude(u) - e) * ke;
            // The louder the signal, the lower the bias and (with warmth) the drive.
            const Lanes bj = run.b0[i] - 0.08f * e;
            shaper[2 * (j - 1)] = u * run.g[i] / (1.0f + warmth2 * e) + bj;
            shaper[2 * (j - 1) + 1] = bj;
        }
        envelope = select(active, e, envelope);
        last = select(active, in, last);
    }
    vec::tanhWide((const float*) run.shaper, (float*) run.shaper, n * steps * 2 * valveLanes, laneWidth);

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < steps; ++j)
        {
            const Lanes* shaper = run.shaper + i * steps * 2;
            run.v[i * steps + j] = shaper[2 * j] - shaper[2 * j + 1];
            run.a[i * steps + j] = run.h[i] * run.v[i * steps + j];
        }
    vec::atanWide((const float*) run.a, (float*) run.a, n * steps * valveLanes, laneWidth);

    Lanes stage1 = bank.stage1, stage2 = bank.stage2, dc = bank.dcState;
    for (int i = 0; i < n; ++i)
    {
        Lanes s1 = stage1, s2 = stage2, acc {};
        for (int j = 0; j < steps; ++j)
        {
            const Lanes v = run.v[i * steps + j], a = run.a[i * steps + j];
            s1 += ((1.0f - 0.12f * v) * a - s1) * 0.42f;
            s2 += (s1 - s2) * 0.45f;
            acc += 0.25f * s2;
        }
        const Lanes d = dc + (acc - dc) * 45.0f / sampleRate;
        const Lanes tube = acc - d;
        const Lanes in = run.in[i];
        const Lanes result = in + (tube * run.mix[i].trim - in) * run.mix[i].tubeMix;

        stage1 = select(active, s1, stage1);
        stage2 = select(active, s2, stage2);
        dc = select(active, d, dc);
        run.out[i] = select(active, result, in);
    }

    bank.envelope = envelope;
    bank.lastInput = last;
    bank.stage1 = stage1;
    bank.stage2 = stage2;
    bank.dcState = dc;
}

float Engine::valveStage(TubeState& state, float x, const ValveDrive& drive) const
{
    ValveBank bank;
    bank.envelope[0] = state.envelope;
    bank.lastInput[0] = state.lastInput;
    bank.stage1[0] = state.stage1;
    bank.stage2[0] = state.stage2;
    bank.dcState[0] = state.dcState;
    const Lanes in = { x, 0.0f, 0.0f, 0.0f };
    const Lanes out = valveStages(bank, in, vec::LaneInts { -1, 0, 0, 0 }, Lanes { drive.g, 1.0f, 1.0f, 1.0f },
                                  Lanes { drive.h, 1.0f, 1.0f, 1.0f }, Lanes { drive.b0, 0.0f, 0.0f, 0.0f },
                                  ValveMix { params.warmth, params.trim, params.tubeMix });
    state.envelope = bank.envelope[0];
    state.lastInput = bank.lastInput[0];
    state.stage1 = bank.stage1[0];
    state.stage2 = bank.stage2[0];
    state.dcState = bank.dcState[0];
    return out[0];
}

} // namespace soldra
