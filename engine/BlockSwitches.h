#pragma once
// What the stepped parameters, the rate and the host's tempo set for a whole block: worked
// out once at the block's start, read by the control pass and the audio pass alike.

#include "Parameters.h"

namespace soldra
{
// The line's delay limits: every voicing reaches down to the same shortest delay; the
// longest is the flanger's, or the delay and ensemble's with the short or the long line.
inline constexpr float shortestDelayMs = 0.15f;
inline constexpr float flangerMaxMs = 10.0f, shortLineMaxMs = 20.0f, longLineMaxMs = 200.0f;

// The item a stored value names: its whole part, as the host stores an item's index. A
// value that names none (out of range, not a number) runs as `otherwise`.
template <typename Item>
constexpr Item itemOf(float stored, Item otherwise)
{
    return stored > -1.0f && stored < (float) itemCountOf(otherwise) ? (Item) (int) stored : otherwise;
}

struct BlockSwitches
{
    EffectMode mode = EffectMode::delay;
    BbdStage line = BbdStage::stages1024;
    float polarity = 1.0f;
    float stages = 1024.0f;
    bool invertRight = false;
    PathPlacement tubePath = PathPlacement::both;
    PathPlacement filterPath = PathPlacement::both;
    bool cross = false; // feedback from the other channel
    CvSource cvSource = CvSource::dual;
    Waveform shape = Waveform::sine;
    ModTarget target = ModTarget::off;
    DelaySync delaySync = DelaySync::free;
    LfoSync lfoSync = LfoSync::free;
    bool cvActive = false;   // "CV In" drives the modulation this block
    float stagesRate = 0.0f; // stages x sample rate: the clock of a one-sample delay
    float bpm = 120.0f;
    float maxMs = shortLineMaxMs;                    // the voicing's longest delay
    float spanMs = shortLineMaxMs - shortestDelayMs; // from the shortest to the longest

    // The switches of a block of `values` at `bpm` (already clamped to [1, 999]), with
    // "CV In" driving the modulation or not.
    static BlockSwitches from(const BlockValues& values, float sampleRate, float bpm, bool cvActive)
    {
        BlockSwitches block;
        block.cvActive = cvActive;
        block.bpm = bpm;
        block.mode = itemOf(values.effectMode, EffectMode::delay);
        block.line = values.range != 0.0f ? BbdStage::stages4096 : BbdStage::stages1024; // as a switch
        block.polarity = values.negative != 0.0f ? -1.0f : 1.0f;
        block.stages = block.line == BbdStage::stages4096 ? 4096.0f : 1024.0f;
        block.invertRight = values.phaseInvert != 0.0f && block.mode == EffectMode::ensemble;
        block.tubePath = itemOf(values.tubePath, PathPlacement::both);
        block.filterPath = itemOf(values.filterPath, PathPlacement::both);
        block.cross = values.cross != 0.0f;
        block.cvSource = itemOf(values.cvSource, CvSource::internal);
        block.shape = itemOf(values.shape, Waveform::sine);
        block.target = itemOf(values.target, ModTarget::off);
        block.delaySync = itemOf(values.syncTime, DelaySync::free);
        block.lfoSync = itemOf(values.sync, LfoSync::free);
        block.stagesRate = block.stages * sampleRate;
        block.maxMs = block.mode == EffectMode::flanger    ? flangerMaxMs
                      : block.line == BbdStage::stages4096 ? longLineMaxMs
                                                           : shortLineMaxMs;
        block.spanMs = block.maxMs - shortestDelayMs;
        return block;
    }
};

} // namespace soldra
