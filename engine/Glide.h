#pragma once
// The glide of the continuous parameters: each moves a share of the way toward the
// block's value every sample, so a knob or automation step never clicks.

#include "Parameters.h"

#include <algorithm>

namespace soldra
{
// The continuous parameters that glide per sample, in this order.
// clang-format off
#define SOLDRA_SMOOTHED_PARAMETERS(X)                                                     \
    X(delayTime) X(feedback) X(overdrive) X(colour) X(modFreq) X(cvLevel) X(width)        \
    X(bias) X(warmth) X(tubeMix) X(trim) X(amount) X(inLevel) X(dryWet) X(output)
// clang-format on

struct ParamSnapshot
{
#define SOLDRA_MEMBER(name) float name = 0.0f;
    SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_MEMBER)
#undef SOLDRA_MEMBER

    static ParamSnapshot from(const BlockValues& v)
    {
        ParamSnapshot s;
#define SOLDRA_COPY(name) s.name = v.name;
        SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_COPY)
#undef SOLDRA_COPY
        return s;
    }
};

// Moves a snapshot of the parameters toward the block's values. Its comparisons are exact
// on purpose: a glide has settled when a step no longer changes a single bit.
class Glide
{
public:
    void prepare(float sampleRate)
    {
        *this = Glide();
        rate = std::min(100.0f / sampleRate, 1.0f);
    }

    // At a block's start. The first block starts at its values; a glide that has reached
    // its target stays there (x + (x - x) * a is x), and so does one that has settled while
    // the targets keep their bits (sameTargets): a step no longer moves it.
    void startBlock(ParamSnapshot& params, const BlockValues& targets, bool sameTargets = false)
    {
        if (! isReady)
        {
            params = ParamSnapshot::from(targets);
            isReady = true;
        }
        else if (sameTargets && isSettled)
            return;
#define SOLDRA_SETTLED(name) &&params.name == targets.name
        isSettled = isReady SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_SETTLED);
#undef SOLDRA_SETTLED
    }

    // One sample's step; true when a parameter moved. A glide parks a hair short of its
    // target, where a step no longer moves it: from then on it holds still for the rest
    // of the block, just as a glide that arrived.
    bool step(ParamSnapshot& params, const BlockValues& targets)
    {
        if (isSettled)
            return false;
        const float a = rate;
        const ParamSnapshot before = params;
#define SOLDRA_GLIDE(name) params.name = params.name + (targets.name - params.name) * a;
        SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_GLIDE)
#undef SOLDRA_GLIDE
#define SOLDRA_MOVED(name) || params.name != before.name
        if (false SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_MOVED))
            return true;
#undef SOLDRA_MOVED
        isSettled = true;
        return false;
    }

    // The next n values of one parameter from `value`, exactly as step() will glide it.
    void ahead(float value, float target, int n, float* values) const
    {
        for (int i = 0; i < n; ++i)
        {
            if (! isSettled)
                value = value + (target - value) * rate;
            values[i] = value;
        }
    }

    bool ready() const { return isReady; }     // has started from a block's values
    bool settled() const { return isSettled; } // no step moves a parameter any more

private:
    float rate = 100.0f / 48000.0f;
    bool isReady = false;
    bool isSettled = false;
};

} // namespace soldra
