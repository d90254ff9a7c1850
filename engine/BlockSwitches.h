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

struct BlockSwitches
{
    int mode = 0; // 0 delay, 1 flanger, 2 ensemble
    float polarity = 1.0f;
    float stages = 1024.0f;
    bool invertRight = false;
    int tubePath = 0;        // 0 both, 1 output only, 2 return only
    int filterPath = 0;      // the same three placements
    bool cross = false;      // feedback from the other channel
    bool cvActive = false;   // "CV In" drives the modulation this block
    float stagesRate = 0.0f; // stages x sample rate: the clock of a one-sample delay
    float bpm = 120.0f;
    float maxMs = shortLineMaxMs;                   // the voicing's longest delay
    float spanMs = shortLineMaxMs - shortestDelayMs; // from the shortest to the longest

    // The switches of a block of `values` at `bpm` (already clamped to [1, 999]), with
    // "CV In" driving the modulation or not.
    static BlockSwitches from(const BlockValues& values, float sampleRate, float bpm, bool cvActive)
    {
        BlockSwitches block;
        block.cvActive = cvActive;
        block.bpm = bpm;
        block.mode = (int) values.effectMode;
        block.polarity = values.negative != 0.0f ? -1.0f : 1.0f;
        block.stages = values.range != 0.0f ? 4096.0f : 1024.0f;
        block.invertRight = values.phaseInvert != 0.0f && block.mode == 2;
        block.tubePath = (int) values.tubePath;
        block.filterPath = (int) values.filterPath;
        block.cross = values.cross != 0.0f;
        block.stagesRate = block.stages * sampleRate;
        block.maxMs = block.mode == 1 ? flangerMaxMs : values.range != 0.0f ? longLineMaxMs : shortLineMaxMs;
        block.spanMs = block.maxMs - shortestDelayMs;
        return block;
    }
};

} // namespace soldra
