#pragma once
// The ensemble's averaged six taps over a whole chunk, for the stage-by-stage schedule:
// tap by tap across the samples, eight or sixteen samples to a vector, so the ring is read
// by gathers of one tap's positions at several samples. Each lane runs BbdRing::readTap's
// arithmetic and adds the six taps in their order, as BbdRing::ensembleTap does for one
// sample: the same bits.

#include "BbdRing.h"
#include "Chunk.h"
#include "EnsembleTaps.h"
#include "VectorMath.h"

namespace soldra::ensemble
{
// The most samples of one call, a multiple of the widest vector.
constexpr int chunkTapsMax = chunkSize;

// out[i] = ring.ensembleTap(writes[i], tap delays of sample i), for i in [0, n):
// delays[k][i] is tap k's delay at sample i, writes[i] the write position after sample
// i's write. Both are read in whole passes of sixteen, so the arrays hold
// vec::wholePasses(n) values, the padding any valid delays and positions.
void chunkTaps(const BbdRing& ring, const float (*delays)[chunkTapsMax], const int* writes, int n, float* out,
               vec::LaneWidth width);

// What the six taps' delays of a chunk follow from, per sample: each channel's unwrapped
// LFO phase, the fast oscillator's phase, the depth and each channel's delay. Every row
// holds whole passes of the widest vector (the padding any finite values).
struct ChunkTapControl
{
    const float* lfoPhase[2];
    const float* fastPhase;
    const float* depth;
    const float* delay[2];
    const float* offsets; // the six taps' phase offsets
    float sampleRate;
};

// The six taps' delays of both channels over n samples with the sine shape and no CV:
// delays[c][k][i], the arithmetic of Modulation::tapSwings and ControlPass::tapLanes lane by
// lane, as wide as `width` runs, the sines through the vector sine of that width.
void chunkTapDelays(const ChunkTapControl& control, int n, float (*delays)[taps][chunkTapsMax], vec::LaneWidth width);
} // namespace soldra::ensemble
