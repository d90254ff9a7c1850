#pragma once
// The control pass: everything of a chunk's samples that follows from the parameters, the
// modulation and the random sequence alone, never from the audio, worked out before the
// chunk's audio runs. It owns the modulation sources it clocks and the chunk's control.

#include "EnsembleTaps.h"
#include "Modulation.h"
#include "ValveBank.h"
#include "VectorMath.h"

namespace soldra
{
// One sample's control, as the audio pass reads it.
struct SampleControl
{
    float feedbackGain[2];
    float g[2], h[2], b0[2]; // valve drive per channel
    float colour[2];         // the colour filters' coefficient
    float mixOffset[2];
    float noise[2];          // clock noise before it fades on quiet signals
    float clockA[2], clockStep[2];
    float delay[2];          // the line's delay in samples
    vec::Lanes tapDelays[2][2]; // ensemble: the six taps' delays (lanes 6 and 7 spare)
    float lfoPhase[2], fastPhase, cvLevel; // what the ensemble's sine taps start from
    ValveMix valve;
    float width, dryWet, output;
    float modValue;
};

class ControlPass
{
public:
    static constexpr int chunkSize = 64;

    void prepare(float newSampleRate)
    {
        *this = ControlPass();
        sampleRate = newSampleRate;
        modulation.prepare(newSampleRate);
    }

    // The control of the current chunk's samples.
    SampleControl* samples() { return chunk.control; }
    const SampleControl* samples() const { return chunk.control; }

    // The modulation sources, clocked once per sample.
    Modulation modulation;
    RandomSequence random;

    // One tap's swing, as the line computes it for all six.
    float tapModulation(int k, const ChannelModulation& mod) const;
    // The ensemble with the sine and no CV, in a chunk that may run stage by stage: the
    // taps' phases, sines and swings depend on nothing but each sample's LFO phases, so
    // the whole chunk's are worked out together.
    bool tapsDeferred(bool stagedAudioAllowed) const;
    // Fills the tap delays of n samples of the chunk.
    void deferredTapDelays(int n);

private:
    float sampleRate = 48000.0f;

    struct Chunk
    {
        SampleControl control[chunkSize];
    } chunk;
};

} // namespace soldra
