#pragma once
// One channel's bucket-brigade clock: the delay glides toward its target and sets the
// clock (a longer delay means a slower clock: less bandwidth, coarser sampling), which
// the clocked sampling of the line's input follows (LineSampling).

#include "Memo.h"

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
    }

    // One sample's glide toward `target` samples, with a 2 ms time constant; the first
    // target is taken at once. Returns the delay.
    float glideDelay(float target)
    {
        if (delaySamples == 0.0f)
            delaySamples = target;
        delaySamples += (target - delaySamples) * glideRate;
        return delaySamples;
    }

    float delay() const { return delaySamples; } // 0: not set yet

    // The filters' coefficient and the clock step of the current delay, at a clock of
    // `stagesRate` for a one-sample delay. Both follow from the delay alone, so a delay that
    // holds still keeps its clock. (The scalar exp here costs less than libmvec's
    // four-lane one.)
    struct Clock
    {
        float a = 0.0f, step = 0.0f;
    };
    Clock clock(float stagesRate)
    {
        uint32_t delayBits;
        std::memcpy(&delayBits, &delaySamples, sizeof delayBits);
        if (! clockValid || delayBits != clockDelayBits)
        {
            if (stagesRate != limitedRate)
            {
                limitedRate = stagesRate;
                limitedBelow = 0.99f * 0.21f * stagesRate / (0.43f * sampleRate);
            }
            if (delaySamples < limitedBelow)
            {
                // A clock this fast puts the corner well past its limit and steps by 1 (1 %
                // of margin, far more than the divisions' rounding): no need to divide.
                current.a = coefficient(0.43f, cornerCoefficient);
                current.step = 1.0f;
            }
            else
            {
                const float fclk = delaySamples >= 1.0f ? stagesRate / delaySamples : stagesRate;
                // The filters' corner stops at its upper limit for all but the longest delays, so
                // most gliding delays keep the same coefficient.
                current.a = coefficient(std::min(0.21f * fclk / sampleRate, 0.43f), cornerCoefficient);
                current.step = std::min(fclk / sampleRate, 1.0f);
            }
            clockDelayBits = delayBits;
            clockValid = true;
        }
        return current;
    }

private:
    static float cornerCoefficient(float x) { return 1.0f - std::exp(-6.28318530718f * x); }

    float sampleRate = 48000.0f;
    float glideRate = 500.0f / 48000.0f;
    float delaySamples = 0.0f;
    // The clock of the last delay, by its bits.
    uint32_t clockDelayBits = 0;
    bool clockValid = false;
    Clock current;
    Memo coefficient; // a, by the corner's share of the rate
    // Delays below limitedBelow clock the line at the limits, for a clock of limitedRate.
    float limitedRate = 0.0f, limitedBelow = 0.0f;
};

} // namespace soldra
