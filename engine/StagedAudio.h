#pragma once
// A chunk's audio stage by stage, for a chunk where every tap reads what the ring held
// before the chunk: the taps and the valves each run over the whole chunk in a short loop
// of their own, then the line's input, the return and the output path share one loop.
// Every value is computed by the same expressions, in the same order per state, as the
// sample-by-sample schedule (Engine::audioStep), so the same bits.

#include "BbdRing.h"
#include "BlockSwitches.h"
#include "Chunk.h"
#include "ControlPass.h"
#include "LineSampling.h"
#include "OutputMix.h"
#include "ValveBank.h"
#include "VectorMath.h"
#include "WetPaths.h"

namespace soldra
{
// What a staged chunk reads and the stages it moves; the engine owns them all.
struct StagedStages
{
    const BlockSwitches& block;
    vec::LaneWidth laneWidth;
    ControlPass& controlPass;
    BbdRing* rings[2];
    ValveBank& valves;
    LineSampling& lineSampling;
    WetPaths& paths;
    OutputMix& outputMix;
    const float (*driven)[chunkSize]; // the input stage's output, both channels
    const float (*dry)[chunkSize];    // the guarded input
};

class StagedAudio
{
public:
    // The chunk's n outputs, its rings' pending values saturated first.
    void run(const StagedStages& st, int n, StereoOut* outs);

private:
    // Channel c's averaged ensemble taps of the chunk's n samples at the write positions
    // writes[0..n) (the array holds whole passes of the widest vector).
    static void ensembleTaps(const StagedStages& st, int c, int* writes, int n, float* taps);

    // The four valves' run over the chunk.
    static constexpr int steps = ValveBank::steps;
    vec::Lanes valveIn[chunkSize], valveG[chunkSize], valveH[chunkSize], valveB0[chunkSize];
    ValveMix valveMix[chunkSize];
    vec::Lanes shaper[chunkSize * steps * 2], shaped[chunkSize * steps], atans[chunkSize * steps];
    vec::Lanes valveOut[chunkSize];
};
} // namespace soldra
