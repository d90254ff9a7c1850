#pragma once
// Whether "CV In" carries a control signal.
//
// LV2 hosts connect every audio port and feed silence to the ones nothing is routed
// to, and the plug-in wrapper enables every bus, so "the bus exists" says nothing about
// whether anyone is driving it. The CV input therefore counts as connected only while
// its bus exists AND it carried a control level within the last half second. The hold
// keeps a CV that crosses or sits at zero for a moment (a sine through zero, a unipolar
// gate or square down to 1 Hz in its low half) from flickering back to the internal LFO,
// and it is short enough that unplugging a CV returns the LFO promptly. Decided once per
// block, at block start, so the modulation and the editor's lamp switch together at a
// block boundary.
//
// A control level is a magnitude above 1e-6 (-120 dB). Hosts fight denormals by feeding
// idle inputs a tiny constant or alternating offset (1e-18, 1e-20, 1e-30 and the like),
// and those must not take the modulation over; 1e-6 is many orders above every such
// constant yet a millionth of full sweep, far below any CV that moves the delay audibly.

#include <cmath>

namespace soldra
{
struct CvPresence
{
    static constexpr float holdSeconds = 0.5f;
    static constexpr float controlLevel = 1e-6f;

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

    // Non-finite samples count as silence.
    static bool isControlLevel(float x) { return std::fabs(x) > controlLevel && std::isfinite(x); }

    // Scans the block's CV (nullptr when the bus has no channel) and returns whether the
    // CV drives the modulation for this block.
    bool beginBlock(const float* cv, int numSamples)
    {
        if (cv == nullptr)
        {
            samplesSinceSignal = holdSamples;
            return false;
        }
        int last = numSamples - 1;
        while (last >= 0 && ! isControlLevel(cv[last]))
            --last;
        const bool connected = last >= 0 || samplesSinceSignal < holdSamples;
        if (last >= 0)
            samplesSinceSignal = numSamples - 1 - last;
        else
            samplesSinceSignal =
                numSamples >= holdSamples - samplesSinceSignal ? holdSamples : samplesSinceSignal + numSamples;
        if (samplesSinceSignal > holdSamples)
            samplesSinceSignal = holdSamples;
        return connected;
    }
};

} // namespace soldra
