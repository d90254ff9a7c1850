#include "BlockSwitches.h"
#include "TailLength.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace soldra
{
namespace
{
// The modulation's value lies in [-1, 1]: the most it can add to its target.
float modulationReach(const BlockValues& v, const BlockSwitches& block, ModTarget target)
{
    return block.target == target ? std::fabs(v.amount) : 0.0f;
}

// Small-signal gain of one valve stage at its highest drive: the dry share plus the valve's
// share at its full slope (the bias only ever lowers it).
float valveGain(const BlockValues& v, const BlockSwitches& block)
{
    const float d = std::clamp(v.overdrive + modulationReach(v, block, ModTarget::drive), 0.0f, 1.0f);
    const float gh = (1.0f + 8.0f * d) * (1.0f + 2.0f * d);
    return std::fabs((1.0f - v.tubeMix) + v.tubeMix * v.trim * gh);
}
} // namespace

double tailSeconds(const BlockValues& v)
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    // Only the items are read: they do not depend on the rate or the tempo.
    const BlockSwitches block = BlockSwitches::from(v, 48000.0f, 120.0f, false);
    const EffectMode mode = block.mode;

    // The longest way round the loop: the knob's delay with the modulation's swing at its
    // widest, or the voicing's longest delay when the tempo sets it (the host's tempo is not
    // known here); plus the ensemble's spread of taps above it and their swing.
    const float maxMs = block.maxMs;
    const float depthScale = mode == EffectMode::flanger ? 3.0f : mode == EffectMode::ensemble ? 4.0f : 1.2f;
    const float knobMs = 0.15f + (maxMs - 0.15f) * std::pow(std::clamp(v.delayTime, 0.0f, 1.0f), 1.35f)
                         + depthScale * std::fabs(v.cvLevel) + modulationReach(v, block, ModTarget::time) * maxMs;
    const float delayMs = block.delaySync == DelaySync::free ? std::min(knobMs, maxMs) : maxMs;
    const double loopSeconds = (delayMs + (mode == EffectMode::ensemble ? 6.0 : 0.0)) * 0.001;

    // Gain once round the loop at the feedback's highest. The valve's compensation only
    // takes back what the valve adds, and the line, the filters and the limits never add
    // gain, so this bounds every repeat.
    const float feedback = std::clamp(v.feedback + modulationReach(v, block, ModTarget::feedback), 0.0f, 1.0f);
    double loopGain = 1.18 * feedback;
    if (mode == EffectMode::flanger)
        loopGain *= 1.0 + 0.28 * std::max(0.0f, v.resonance);
    if (! (loopGain < 1.0))
        return infinite;

    // The line holds at most 1; the output valve, the width and the output level may
    // raise what reaches the output.
    const double outputGain = (block.tubePath != PathPlacement::returnOnly ? std::max(1.0f, valveGain(v, block)) : 1.0)
                              * std::max(1.0f, std::fabs(v.width)) * std::max(1.0f, std::fabs(v.output));
    const double repeats = loopGain > 0.0 ? std::max(0.0, std::log(tailFloor / outputGain) / std::log(loopGain)) : 0.0;

    // One pass through the line, the repeats, and the filters' and the valves' own
    // settling (the slowest, the valve's DC blocker, has a time constant of 22 ms).
    const double seconds = (1.0 + std::ceil(repeats)) * loopSeconds + 0.3;
    // A loop that takes minutes to fall silent is as good as one that sustains itself.
    return seconds < 600.0 ? seconds : infinite;
}
} // namespace soldra
