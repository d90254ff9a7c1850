#pragma once
// One channel's bucket-brigade clock: the delay glides toward its target and sets the
// clock (a longer delay means a slower clock: less bandwidth, coarser sampling), which
// the clocked sampling of the line's input follows (LineSampling).

#include "Memo.h"
#include "OnePole.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace soldra
{
// Its comparisons are exact on purpose: a delay of exactly 0 is not set yet, and a clock
// step of exactly 1 divides by nothing.
class LineClock
{
public:
    void prepare(float newSampleRate)
    {
        *this = LineClock();
        sampleRate = newSampleRate;
        glideRate = std::min(500.0f / newSampleRate, 1.0f);
        atLimitCoefficient = cornerCoefficient(0.43f);
    }

    // The glides of two lines' delays over n samples toward targets[c][i] samples, with a
    // 2 ms time constant, each sample's delay d handed to each(i, c, d); the first target
    // is taken at once. The two chains of dependent steps share the loop, so they overlap,
    // and what each() does with the delays fills the time they wait on each other.
    template <typename Each>
    static void glideDelays(LineClock* const lines[2], const float* const targets[2], int n, Each&& each)
    {
        float d[2] = { lines[0]->delaySamples, lines[1]->delaySamples };
        const float rate[2] = { lines[0]->glideRate, lines[1]->glideRate };
        // Only a line's first sample finds no delay: from then on it lies between positive
        // targets. Asked here, not in the loop, the question stays off the chains.
        for (int c = 0; c < 2; ++c)
            if (d[c] == 0.0f)
                d[c] = targets[c][0];
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                d[c] += (targets[c][i] - d[c]) * rate[c];
                each(i, c, d[c]);
            }
        lines[0]->delaySamples = d[0];
        lines[1]->delaySamples = d[1];
    }

    float delay() const { return delaySamples; } // 0: not set yet

    // At a chunk's start: the clock of a one-sample delay is `stagesRate`.
    void startClocks(float stagesRate)
    {
        if (stagesRate != limitedRate)
        {
            limitedRate = stagesRate;
            limitedBelow = 0.99f * 0.21f * stagesRate / (0.43f * sampleRate);
        }
    }

    // The filters' coefficient a[i] and the clock step[i] of each delay of delays[0..n) (in
    // samples, after startClocks), four at a time: n rounded up to whole fours, the row's
    // padding finite. Both follow from the delay alone. A longer delay means a slower
    // clock; delays below limitedBelow clock the line at the limits (the corner well past
    // its limit, a step of 1, by 1 % of margin: far more than the divisions' rounding).
    void clocks(const float* delays, int n, float* a, float* step)
    {
        using vec::Lanes;
        const auto splat = [](float x) { return Lanes { x, x, x, x }; };
        for (int i = 0; i < n; i += 4)
        {
            const Lanes d = vec::load<Lanes>(delays + i);
            const vec::LaneInts limited = d < limitedBelow;
            const Lanes fclk = vec::select(d >= 1.0f, limitedRate / d, splat(limitedRate));
            Lanes corner = 0.21f * fclk / sampleRate;
            corner = vec::select((0.43f < corner) | limited, splat(0.43f), corner); // std::min(corner, 0.43f)
            const Lanes steps = fclk / sampleRate;
            vec::store(step + i, vec::select((1.0f < steps) | limited, splat(1.0f), steps));
            // The corner stops at its upper limit for all but the longest delays.
            if (vec::allSet(corner == 0.43f))
                vec::store(a + i, splat(atLimitCoefficient));
            else
                for (int k = 0; k < 4; ++k)
                    a[i + k] = coefficient(corner[k], cornerCoefficient);
        }
    }

private:
    static float cornerCoefficient(float x) { return onePoleCoefficient(x); }

    float sampleRate = 48000.0f;
    float glideRate = 500.0f / 48000.0f;
    float delaySamples = 0.0f;
    Memo coefficient; // a, by the corner's share of the rate
    float atLimitCoefficient = 0.0f; // a at the corner's upper limit
    // Delays below limitedBelow clock the line at the limits, for a clock of limitedRate.
    float limitedRate = 0.0f, limitedBelow = 0.0f;
};

} // namespace soldra
