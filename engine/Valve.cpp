// The valve stage's arithmetic; ValveBank.h says how the four valves share it.

#include "ValveBank.h"

namespace soldra
{
using vec::Lanes;
using vec::magnitude;

vec::Lanes ValveBank::process(Lanes in, Lanes g, Lanes h, Lanes b0, const ValveMix& mix, vec::LaneWidth width)
{
    Lanes shaper[steps * 2], v[steps], a[steps], out;
    const Run run { &in, &g, &h, &b0, &mix, shaper, v, a, &out };
    process(run, 1, width);
    return out;
}

// The state lives in lanes already, so no gathering: every lane runs, and the ones not in
// use are put back as they were after every sample.
void ValveBank::process(const Run& run, int n, vec::LaneWidth width)
{
    using vec::select;

    // Per step: the drive tanh's arguments, then the biases (their tanh is subtracted).
    const float ke = envelopeRate;
    Lanes env = envelope, last = lastInput;
    for (int i = 0; i < n; ++i)
    {
        const float warmth2 = 2.0f * run.mix[i].warmth;
        const Lanes in = run.in[i];
        const Lanes dx = in - last;
        Lanes e = env;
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
        env = select(active, e, env);
        last = select(active, in, last);
    }
    vec::tanhWide((const float*) run.shaper, (float*) run.shaper, n * steps * 2 * lanes, width);

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < steps; ++j)
        {
            const Lanes* shaper = run.shaper + i * steps * 2;
            run.v[i * steps + j] = shaper[2 * j] - shaper[2 * j + 1];
            run.a[i * steps + j] = run.h[i] * run.v[i * steps + j];
        }
    vec::atanWide((const float*) run.a, (float*) run.a, n * steps * lanes, width);

    Lanes s1Held = stage1, s2Held = stage2, dc = dcState;
    for (int i = 0; i < n; ++i)
    {
        Lanes s1 = s1Held, s2 = s2Held, acc {};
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

        s1Held = select(active, s1, s1Held);
        s2Held = select(active, s2, s2Held);
        dc = select(active, d, dc);
        run.out[i] = select(active, result, in);
    }

    envelope = env;
    lastInput = last;
    stage1 = s1Held;
    stage2 = s2Held;
    dcState = dc;
}

} // namespace soldra
