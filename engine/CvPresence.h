#pragma once
// Whether "CV In" carries a control signal.
//
// LV2 hosts connect every audio port and feed silence to the ones nothing is routed
// to, and the plug-in wrapper enables every bus, so "the bus exists" says nothing about
// whether anyone is driving it. The CV input therefore counts as connected only while
// its bus exists AND it carried a non-zero sample within the last half second. The hold
// keeps a CV that crosses or sits at zero for a moment (a sine through zero, a unipolar
// gate or square down to 1 Hz in its low half) from flickering back to the internal LFO,
// and it is short enough that unplugging a CV returns the LFO promptly. Decided once per
// block, at block start, so the modulation and the editor's lamp switch together at a
// block boundary.

#include <cmath>
#include <limits>

namespace soldra
{
struct CvPresence
{
    static constexpr float holdSeconds = 0.5f;

    int holdSamples = 24000;
    int samplesSinceSignal = 24000; // saturates at holdSamples

    // Starts disconnected: a CV input must show a signal before it takes over.
    void reset(float sampleRate)
    {
        holdSamples = (int) (sampleRate * holdSeconds);
        if (holdSamples < 1)
            holdSamples = 1;
        samplesSinceSignal = holdSamples;
    }

    // A finite, non-zero sample (NaN fails both comparisons).
    static bool carriesSignal(float v)
    {
        const float magnitude = std::fabs(v);
        return magnitude > 0.0f && magnitude <= std::numeric_limits<float>::max();
    }

    // Scans the block's CV (nullptr when the bus has no channel) and returns whether the
    // CV drives the modulation for this block. Non-finite samples count as silence.
    bool beginBlock(const float* cv, int numSamples)
    {
        if (cv == nullptr)
        {
            samplesSinceSignal = holdSamples;
            return false;
        }
        int last = numSamples - 1;
        while (last >= 0 && ! carriesSignal(cv[last]))
            --last;
        const bool connected = last >= 0 || samplesSinceSignal < holdSamples;
        if (last >= 0)
            samplesSinceSignal = numSamples - 1 - last;
        else
            samplesSinceSignal = numSamples >= holdSamples - samplesSinceSignal ? holdSamples
                                                                               : samplesSinceSignal + numSamples;
        if (samplesSinceSignal > holdSamples)
            samplesSinceSignal = holdSamples;
        return connected;
    }
};

} // namespace soldra
