#pragma once
// What the stepped parameters, the rate and the host's tempo set for a whole block: worked
// out once at the block's start, read by the control pass and the audio pass alike.

#include "Parameters.h"

namespace soldra
{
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
    float maxMs = 20.0f;   // the voicing's longest delay
    float spanMs = 19.85f; // maxMs - 0.15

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
        if (block.mode == 1)
        {
            block.maxMs = 10.0f;
            block.spanMs = 9.85f;
        }
        else if (values.range != 0.0f)
        {
            block.maxMs = 200.0f;
            block.spanMs = 199.85f;
        }
        else
        {
            block.maxMs = 20.0f;
            block.spanMs = 19.85f;
        }
        return block;
    }
};

} // namespace soldra
