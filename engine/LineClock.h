#pragma once
// One channel's bucket-brigade clock: the delay glides toward its target and sets the
// clock (a longer delay means a slower clock: less bandwidth, coarser sampling), which
// the clocked sampling of the line's input follows (LineSampling).

#include "Memo.h"
#include "OnePole.h"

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

    // The filters' coefficient and the clock step of a delay of `delay` samples, at a clock
    // of `stagesRate` for a one-sample delay. Both follow from the delay alone, so a delay
    // that holds still keeps its clock. (The scalar exp here costs less than libmvec's
    // four-lane one.)
    struct Clock
    {
        float a = 0.0f, step = 0.0f;
    };
    // At a chunk's start: the clock of a one-sample delay.
    void startClocks(float stagesRate)
    {
        if (stagesRate != limitedRate)
        {
            limitedRate = stagesRate;
            limitedBelow = 0.99f * 0.21f * stagesRate / (0.43f * sampleRate);
            clockValid = false; // a new range clocks even a delay that holds still anew
        }
    }

    // The clock of a delay of `delay` samples (after startClocks). Delays below
    // limitedBelow all share the clock at the limits.
    Clock clock(float delay) { return delay < limitedBelow ? limited() : clockAbove(delay); }

private:
    // A clock this fast puts the corner well past its limit and steps by 1 (1 % of
    // margin, far more than the divisions' rounding): no need to divide.
    Clock limited() { return { atLimitCoefficient, 1.0f }; }

    // The clock of a delay of at least limitedBelow, of limitedRate for a one-sample delay.
    Clock clockAbove(float delay)
    {
        uint32_t delayBits;
        std::memcpy(&delayBits, &delay, sizeof delayBits);
        if (! clockValid || delayBits != clockDelayBits)
        {
            const float fclk = delay >= 1.0f ? limitedRate / delay : limitedRate;
            // The filters' corner stops at its upper limit for all but the longest delays, so
            // most gliding delays keep the same coefficient.
            const float corner = std::min(0.21f * fclk / sampleRate, 0.43f);
            current.a = corner == 0.43f ? atLimitCoefficient : coefficient(corner, cornerCoefficient);
            current.step = std::min(fclk / sampleRate, 1.0f);
            clockDelayBits = delayBits;
            clockValid = true;
        }
        return current;
    }

    static float cornerCoefficient(float x) { return onePoleCoefficient(x); }

    float sampleRate = 48000.0f;
    float glideRate = 500.0f / 48000.0f;
    float delaySamples = 0.0f;
    // The clock of the last delay, by its bits.
    uint32_t clockDelayBits = 0;
    bool clockValid = false;
    Clock current;
    Memo coefficient; // a, by the corner's share of the rate
    float atLimitCoefficient = 0.0f; // a with the corner at its upper limit
    // Delays below limitedBelow clock the line at the limits, for a clock of limitedRate.
    float limitedRate = 0.0f, limitedBelow = 0.0f;
};

} // namespace soldra
