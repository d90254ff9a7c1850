#pragma once
// The ensemble's tap delays of one chunk, in the layout each audio schedule reads: tap by
// tap across the samples for the staged taps ([c][k][i]: channel c's tap k at sample i),
// or in each sample's control (SampleControl::tapDelays) for the taps sample by sample.
// The control pass fills one of them; a schedule that reads the other asks for it, and
// gets the same values moved across.

#include "Chunk.h"
#include "EnsembleTaps.h"

namespace soldra
{
struct SampleControl;

class TapLayouts
{
public:
    using ByTap = float (*)[ensemble::taps][chunkSize];

    // Where the control pass writes the chunk's delays tap by tap.
    ByTap fillByTap()
    {
        byTap = true;
        return delays;
    }
    // The control pass writes the chunk's delays into each sample's control.
    void filledBySample() { byTap = false; }

    // The delays of the chunk's n samples tap by tap, or in `control`.
    ByTap tapByTap(const SampleControl* control, int n);
    void sampleBySample(SampleControl* control, int n);

private:
    alignas(64) float delays[2][ensemble::taps][chunkSize];
    bool byTap = false; // the delays are in `delays`, else in the samples' control
};
} // namespace soldra
