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

using vec::Lanes;
using vec::magnitude;

vec::Lanes Engine::valveStages(ValveBank& bank, Lanes in, vec::LaneInts active, Lanes g, Lanes h, Lanes b0,
                               const ValveMix& mix) const
{
    static_assert(valveLanes == 4);
    constexpr int steps = 4;

    // The state lives in lanes already, so no gathering: every lane runs, and the ones
    // not in use are put back as they were.
    Lanes envelope = bank.envelope, stage1 = bank.stage1, stage2 = bank.stage2, dc = bank.dcState;
    const Lanes last = bank.lastInput;

    // Per step: the drive tanh's arguments, then the biases (their tanh is subtracted).
    const float ke = rates.envelopeRate;
    const float warmth2 = 2.0f * mix.warmth;
    const Lanes dx = in - last;
    Lanes shaper[steps * 2];
    for (int j = 1; j <= steps; ++j)
    {
        const Lanes u = last + dx * (float) j / 4.0f;
        envelope += (magnitude(u) - envelope) * ke;
        // The louder the signal, the lower the bias and (with warmth) the drive.
        const Lanes bj = b0 - 0.08f * envelope;
        shaper[2 * (j - 1)] = u * g / (1.0f + warmth2 * envelope) + bj;
        shaper[2 * (j - 1) + 1] = bj;
    }
    vec::tanhWide((const float*) shaper, (float*) shaper, steps * 2 * valveLanes, wideLanes);

    Lanes v[steps], a[steps];
    for (int j = 0; j < steps; ++j)
    {
        v[j] = shaper[2 * j] - shaper[2 * j + 1];
        a[j] = h * v[j];
    }
    vec::atanWide((const float*) a, (float*) a, steps * valveLanes, wideLanes);

    Lanes acc {};
    for (int j = 0; j < steps; ++j)
    {
        stage1 += ((1.0f - 0.12f * v[j]) * a[j] - stage1) * 0.42f;
        stage2 += (stage1 - stage2) * 0.45f;
        acc += 0.25f * stage2;
    }
    dc += (acc - dc) * 45.0f / sampleRate;
    const Lanes tube = acc - dc;
    const Lanes result = in + (tube * mix.trim - in) * mix.tubeMix;

    using vec::select;
    bank.envelope = select(active, envelope, bank.envelope);
    bank.lastInput = select(active, in, bank.lastInput);
    bank.stage1 = select(active, stage1, bank.stage1);
    bank.stage2 = select(active, stage2, bank.stage2);
    bank.dcState = select(active, dc, bank.dcState);
    return select(active, result, in);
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
