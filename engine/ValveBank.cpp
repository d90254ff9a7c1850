// The valve stage's arithmetic; ValveBank.h says how the four valves share it.

#include "ValveBank.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace soldra
{
using vec::Lanes;
using vec::magnitude;

namespace
{
// Lanes 0 and 1 of x, or lanes 2 and 3, in both halves.
Lanes lowHalf(Lanes x) { return __builtin_shufflevector(x, x, 0, 1, 0, 1); }
Lanes highHalf(Lanes x) { return __builtin_shufflevector(x, x, 2, 3, 2, 3); }

// The valve's voicing, shared by both ways of running it.
constexpr float biasDrop = 0.08f;                     // the bias falls with the envelope
constexpr float curveBend = 0.12f;                    // the transfer curve's asymmetry
constexpr float firstPole = 0.42f, secondPole = 0.45f; // the two smoothing poles, per step
constexpr float stepShare = 0.25f;                    // each of the four steps' share of a sample
constexpr float dcCornerHz = 45.0f;                   // the output's DC blocker

// The louder the signal, the lower the bias and (with warmth) the drive.
Lanes biasAt(Lanes b0, Lanes envelope) { return b0 - biasDrop * envelope; }
Lanes driveArgument(Lanes u, Lanes g, float warmth2, Lanes envelope, Lanes bias)
{
    return u * g / (1.0f + warmth2 * envelope) + bias;
}
Lanes bent(Lanes v, Lanes a) { return (1.0f - curveBend * v) * a; }

// The envelope follower's four steps in a sample, e += (|u_j| - e) k, each worked out from
// the envelope before the sample: e_j = e + the sum over i <= j of d_i k (1 - k)^(j - i),
// with d_i = |u_i| - e. Equal but for rounding, and the envelope waits on the one before
// once a sample instead of four times. Step j's weights, for d_1 .. d_4:
struct EnvelopeWeights
{
    float step[ValveBank::steps + 1][ValveBank::steps];

    static EnvelopeWeights of(float k)
    {
        const float powers[ValveBank::steps] = { k, k * (1.0f - k), k * (1.0f - k) * (1.0f - k),
                                                 k * (1.0f - k) * (1.0f - k) * (1.0f - k) };
        EnvelopeWeights w {};
        for (int j = 1; j <= ValveBank::steps; ++j)
            for (int i = 1; i <= j; ++i)
                w.step[j][i - 1] = powers[j - i];
        return w;
    }
};
// d_a w_a + d_b w_b, the sums every step's envelope is made of (in both ways of running the
// valves, so they agree bit for bit).
Lanes weighted(Lanes da, Lanes db, Lanes wa, Lanes wb) { return da * wa + db * wb; }
// Each smoothing pole weighs its old value and the new input apart, y (1 - k) + x k: the
// same filter as y + (x - y) k but for rounding (its poles are large, so 1 - k rounds
// finely), and the chain from step to step is a multiply and an add, the input's share
// worked out beside it: the valves wait on this chain more than on any other.
void smoothStep(Lanes step, Lanes& s1, Lanes& s2, Lanes& acc)
{
    s1 = s1 * (1.0f - firstPole) + step * firstPole;
    s2 = s2 * (1.0f - secondPole) + s1 * secondPole;
    acc += stepShare * s2;
}
// The DC blocker's pole is small, so it keeps the form y + (x - y) k (1 - k would round
// away much of k); k is worked out once, out of the chain from sample to sample.
Lanes dcStep(Lanes dc, Lanes acc, float rate) { return dc + (acc - dc) * rate; }

// The shapers' tanh, inlined into one pass of the lane width (VectorMath.h).
void tanhPass(const float* in, float* out, int n, vec::LaneWidth width)
{
    vec::dispatch<vec::Pass<vec::maths::TanhRational>::Kernel>(width, in, out, n);
}

// The shapers of a paired run, for the sets of two steps from begin to end (an even
// count): v = tanh(drive) - tanh(bias) and the atan's argument h v, each tanh worked out in
// registers at the lane width, where a set's drive and bias arguments side by side fill
// eight lanes. The same bits as a tanh pass of its own, without storing and reloading it.
template <typename V>
struct PairedShapers
{
    static SOLDRA_INLINE void run(const Lanes* shaper, const Lanes* h, Lanes* v, Lanes* a, int begin, int end)
    {
        const auto shaped = [&](int k, Lanes drive, Lanes bias) {
            v[k] = drive - bias;
            a[k] = h[k / 2] * v[k];
        };
        constexpr int setsPerVector = std::max(1, vec::lanesIn<V> / 8);
        for (int k = begin; k < end; k += setsPerVector)
            if constexpr (vec::lanesIn<V> == 4)
                shaped(k, vec::tanhRational(shaper[2 * k]), vec::tanhRational(shaper[2 * k + 1]));
            else
            {
                const V t = vec::tanhRational(vec::load<V>((const float*) (shaper + 2 * k)));
                for (int j = 0; j < setsPerVector; ++j)
                {
                    Lanes drive, bias;
                    __builtin_memcpy(&drive, (const float*) &t + 8 * j, sizeof drive);
                    __builtin_memcpy(&bias, (const float*) &t + 8 * j + 4, sizeof bias);
                    shaped(k + j, drive, bias);
                }
            }
    }
};

bool halvesEqual(Lanes x)
{
    uint64_t low, high;
    std::memcpy(&low, &x, sizeof low);
    std::memcpy(&high, (const char*) &x + sizeof low, sizeof high);
    return low == high;
}

// A valve runs two chains of dependent steps: the envelope from step to step before the
// shapers, and the smoothing poles and the DC blocker after them. Each on its own would
// leave the processor waiting on one step after another, so one loop runs the envelope of
// group k and the smoothing of group k - 1 side by side, then the shapers (tanh, atan) of
// group k. Every value is still worked out by the same operations in the same order, and
// each group's shapers run whole passes of the widest vector form. Eight samples to a
// group keep the shapers' calls, which leave nothing in registers, few enough; a short
// chunk (a host's small blocks) takes groups of four, so the chains still overlap for
// most of it.
constexpr int longGroup = 8, shortGroup = 4;
static_assert(shortGroup % 2 == 0, "a paired group's atan fills whole passes");

template <int groupSize, typename Envelope, typename Shapers, typename Smoothing>
SOLDRA_INLINE inline void overlapGroups(int n, Envelope&& envelope, Shapers&& shapers, Smoothing&& smoothing)
{
    if (n <= groupSize) // one group: nothing to overlap
    {
        for (int i = 0; i < n; ++i)
            envelope(i);
        shapers(0, n);
        for (int i = 0; i < n; ++i)
            smoothing(i);
        return;
    }
    const int groups = (n + groupSize - 1) / groupSize;
    for (int k = 0; k <= groups; ++k)
    {
        const int at = k * groupSize, behind = at - groupSize;
        if (behind >= 0 && at + groupSize <= n)
            for (int j = 0; j < groupSize; ++j) // the steady state: both groups whole
            {
                envelope(at + j);
                smoothing(behind + j);
            }
        else
            for (int j = 0; j < groupSize; ++j)
            {
                if (at + j < n)
                    envelope(at + j);
                if (behind >= 0 && behind + j < n)
                    smoothing(behind + j);
            }
        if (k < groups)
            shapers(at, std::min(groupSize, n - at));
    }
}

template <typename Envelope, typename Shapers, typename Smoothing>
SOLDRA_INLINE inline void overlapChains(int n, Envelope&& envelope, Shapers&& shapers, Smoothing&& smoothing)
{
    if (n <= 2 * longGroup)
        overlapGroups<shortGroup>(n, envelope, shapers, smoothing);
    else
        overlapGroups<longGroup>(n, envelope, shapers, smoothing);
}
} // namespace

vec::Lanes ValveBank::process(Lanes in, Lanes g, Lanes h, Lanes b0, const ValveMix& mix, vec::LaneWidth width,
                              bool paired)
{
    Lanes shaper[steps * 2], v[steps], a[steps], out;
    Run run { &in, &g, &h, &b0, &mix, shaper, v, a, &out };
    run.paired = paired;
    process(run, 1, width);
    return out;
}

bool ValveBank::statesPaired() const
{
    return placement == PathPlacement::both && halvesEqual(envelope) && halvesEqual(lastInput) && halvesEqual(stage1)
           && halvesEqual(stage2) && halvesEqual(dcState);
}

void ValveBank::process(const Run& run, int n, vec::LaneWidth width)
{
    if (run.paired && statesPaired())
        processPaired(run, n, width);
    else if (placement == PathPlacement::both)
        processLanes<true>(run, n, width);
    else
        processLanes<false>(run, n, width);
}

// The state lives in lanes already, so no gathering: every lane runs, and the ones not in
// use are put back as they were after every sample (with all four in use, nothing is).
template <bool allInPath>
void ValveBank::processLanes(const Run& run, int n, vec::LaneWidth width)
{
    const auto select = [this](Lanes now, Lanes before) { return allInPath ? now : vec::select(active, now, before); };

    // Per step: the drive tanh's arguments, then the biases (their tanh is subtracted).
    const EnvelopeWeights w = EnvelopeWeights::of(envelopeRate);
    const auto weight = [](float x) { return Lanes { x, x, x, x }; };
    Lanes env = envelope, last = lastInput;
    const auto envelopeOf = [&](int i) {
        const float warmth2 = 2.0f * run.mix[i].warmth;
        const Lanes in = run.in[i];
        const Lanes dx = in - last;
        Lanes u[steps], d[steps], e[steps];
        for (int j = 0; j < steps; ++j)
        {
            u[j] = last + dx * (float) (j + 1) / 4.0f;
            d[j] = magnitude(u[j]) - env;
        }
        for (int j = 0; j < steps; j += 2) // steps j + 1 and j + 2, as processPaired pairs them
            for (int s = j + 1; s <= j + 2; ++s)
            {
                const auto* ws = w.step[s];
                Lanes sum = weighted(d[0], d[1], weight(ws[0]), weight(ws[1]));
                if (j == 2)
                    sum = sum + weighted(d[2], d[3], weight(ws[2]), weight(ws[3]));
                e[s - 1] = env + sum;
            }
        Lanes* shaper = run.shaper + i * steps * 2;
        for (int j = 0; j < steps; ++j)
        {
            const Lanes bj = biasAt(run.b0[i], e[j]);
            shaper[2 * j] = driveArgument(u[j], run.g[i], warmth2, e[j], bj);
            shaper[2 * j + 1] = bj;
        }
        env = select(e[steps - 1], env);
        last = select(in, last);
    };

    const auto shapersOf = [&](int first, int count) {
        Lanes* const shaper = run.shaper + first * steps * 2;
        tanhPass((const float*) shaper, (float*) shaper, count * steps * 2 * lanes, width);
        for (int i = first; i < first + count; ++i)
            for (int j = 0; j < steps; ++j)
            {
                const Lanes* shaped = run.shaper + i * steps * 2;
                run.v[i * steps + j] = shaped[2 * j] - shaped[2 * j + 1];
                run.a[i * steps + j] = run.h[i] * run.v[i * steps + j];
            }
        Lanes* const a = run.a + first * steps;
        vec::atanWide((const float*) a, (float*) a, count * steps * lanes, width);
    };

    const float dcRate = dcCornerHz / sampleRate;
    Lanes s1Held = stage1, s2Held = stage2, dc = dcState;
    const auto smoothingOf = [&](int i) {
        Lanes s1 = s1Held, s2 = s2Held, acc {};
        for (int j = 0; j < steps; ++j)
            smoothStep(bent(run.v[i * steps + j], run.a[i * steps + j]), s1, s2, acc);
        const Lanes d = dcStep(dc, acc, dcRate);
        const Lanes tube = acc - d;
        const Lanes in = run.in[i];
        const Lanes result = in + (tube * run.mix[i].trim - in) * run.mix[i].tubeMix;

        s1Held = select(s1, s1Held);
        s2Held = select(s2, s2Held);
        dc = select(d, dc);
        run.out[i] = select(result, in);
    };

    overlapChains(n, envelopeOf, shapersOf, smoothingOf);

    envelope = env;
    lastInput = last;
    stage1 = s1Held;
    stage2 = s2Held;
    dcState = dc;
}

// processLanes' arithmetic lane by lane, in lanes 0 and 1, while steps j and j + 1 share
// a set of lanes: per sample the four steps' arguments go to the tanh as drive and bias of
// steps 1 and 2, then of steps 3 and 4, and two steps' atan arguments share a set.
void ValveBank::processPaired(const Run& run, int n, vec::LaneWidth width)
{
    // The weights of d_1 .. d_4 (wi) for the steps in each set of lanes ([pair]).
    const EnvelopeWeights w = EnvelopeWeights::of(envelopeRate);
    const auto weights = [&w](int i, int pair) {
        const float first = w.step[2 * pair + 1][i - 1], second = w.step[2 * pair + 2][i - 1];
        return Lanes { first, first, second, second };
    };
    const Lanes w1[2] = { weights(1, 0), weights(1, 1) }, w2[2] = { weights(2, 0), weights(2, 1) };
    const Lanes w3[2] = { weights(3, 0), weights(3, 1) }, w4[2] = { weights(4, 0), weights(4, 1) };
    const Lanes firstSteps = { 1.0f, 1.0f, 2.0f, 2.0f }, lastSteps = { 3.0f, 3.0f, 4.0f, 4.0f };
    Lanes e = envelope, last = lastInput;
    const auto envelopeOf = [&](int i) {
        const float warmth2 = 2.0f * run.mix[i].warmth;
        const Lanes in = run.in[i];
        const Lanes dx = in - last;
        const Lanes u[2] = { last + dx * firstSteps / 4.0f, last + dx * lastSteps / 4.0f };
        // Steps 1 and 2 in the first set of lanes, 3 and 4 in the second (as u).
        const Lanes d12 = magnitude(u[0]) - e, d34 = magnitude(u[1]) - e;
        const Lanes d1 = lowHalf(d12), d2 = highHalf(d12), d3 = lowHalf(d34), d4 = highHalf(d34);
        const Lanes envelopes[2] = { e + weighted(d1, d2, w1[0], w2[0]),
                                     e + (weighted(d1, d2, w1[1], w2[1]) + weighted(d3, d4, w3[1], w4[1])) };
        e = highHalf(envelopes[1]);
        Lanes* shaper = run.shaper + i * steps;
        for (int pair = 0; pair < 2; ++pair)
        {
            const Lanes bias = biasAt(run.b0[i], envelopes[pair]);
            shaper[2 * pair] = driveArgument(u[pair], run.g[i], warmth2, envelopes[pair], bias);
            shaper[2 * pair + 1] = bias;
        }
        last = in;
    };

    // v and the atan's arguments, two steps to a set, in one pass with their tanh; an odd
    // count leaves half a pass of the widest vector form to pad.
    const auto shapersOf = [&](int first, int count) {
        const int begin = first * steps / 2, end = (first + count) * steps / 2;
        vec::dispatch<PairedShapers>(width, run.shaper, run.h, run.v, run.a, begin, end);
        // Whole passes of the vector form this width takes (sixteen lanes only at sixteen).
        const int pass = width == vec::LaneWidth::sixteen ? 16 : 8;
        int atans = (end - begin) * lanes;
        for (; atans % pass != 0; atans += lanes)
            run.a[begin + atans / lanes] = Lanes {};
        vec::atanWide((const float*) (run.a + begin), (float*) (run.a + begin), atans, width);
    };

    const float dcRate = dcCornerHz / sampleRate;
    Lanes s1 = stage1, s2 = stage2, dc = dcState;
    const auto smoothingOf = [&](int i) {
        Lanes acc {};
        for (int pair = 0; pair < 2; ++pair)
        {
            const int k = i * 2 + pair;
            const Lanes t = bent(run.v[k], run.a[k]);
            for (const Lanes step : { lowHalf(t), highHalf(t) })
                smoothStep(step, s1, s2, acc);
        }
        const Lanes d = dcStep(dc, acc, dcRate);
        const Lanes tube = acc - d;
        const Lanes in = run.in[i];
        run.out[i] = in + (tube * run.mix[i].trim - in) * run.mix[i].tubeMix;
        dc = d;
    };

    overlapChains(n, envelopeOf, shapersOf, smoothingOf);

    envelope = e;
    lastInput = last;
    stage1 = s1;
    stage2 = s2;
    dcState = dc;
}

} // namespace soldra
