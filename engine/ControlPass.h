#pragma once
// The control pass: everything of a chunk's samples that follows from the parameters, the
// modulation and the random sequence alone, never from the audio, worked out before the
// chunk's audio runs. It owns the modulation sources it clocks, the base delay, the memos
// of its costly functions, the drive, feedback and colour cache and the chunk's control;
// per chunk it reads the block's switches and values and moves the parameters' glide and
// the lines' delay glide and clock (ControlInputs).

#include "BlockSwitches.h"
#include "EnsembleTaps.h"
#include "Glide.h"
#include "LineClock.h"
#include "Memo.h"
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
    float noise[2]; // clock noise before it fades on quiet signals
    float clockA[2], clockStep[2];
    float delay[2];                        // the line's delay in samples
    vec::Lanes tapDelays[2][2];            // ensemble: the six taps' delays (lanes 6 and 7 spare)
    float lfoPhase[2], fastPhase, cvLevel; // what the ensemble's sine taps start from
    ValveMix valve;
    float width, dryWet, output;
    float modValue;
};

// What the control pass reads of the other stages, and the stages it moves, per chunk.
struct ControlInputs
{
    const BlockSwitches& block;
    const BlockValues& values; // the block's targets; its imperfection, resonance, synced time
    Glide& glide;              // glides params toward the targets, a step per sample
    ParamSnapshot& params;
    LineClock* lines[2];      // each channel's delay glide and the clock it sets
    bool stagedAudioAllowed;  // the ensemble's taps may be worked out a chunk at a time
    vec::LaneWidth laneWidth; // how wide the vector maths may run (the sines)
};

class ControlPass
{
public:
    static constexpr int chunkSize = 64;
    static_assert(chunkSize <= Modulation::chunkSize, "the modulation looks a whole chunk ahead");

    void prepare(float newSampleRate)
    {
        *this = ControlPass();
        sampleRate = newSampleRate;
        modulation.prepare(newSampleRate);
    }

    // At a block's start, once its switches are set.
    void startBlock(const BlockValues& values, const BlockSwitches& block);

    // The control of a chunk's n samples, sample by sample in the order of their random
    // draws, with "CV In" at cv; returns a delay no tap of the chunk reads below.
    float run(int n, const float* cv, const ControlInputs& in);

    // The control of the current chunk's samples.
    const SampleControl* samples() const { return chunk.control; }

    // Ensemble: the chunk's tap delays in the layout each audio schedule reads. Tap by tap
    // across the samples for the staged taps, [c][k][i] channel c's tap k at sample i
    // (whole passes of the widest vector, the padding free to fill); or in each sample's
    // control (SampleControl::tapDelays) for the taps sample by sample.
    float (*tapDelaysByTap(int n))[ensemble::taps][chunkSize];
    void tapDelaysBySample(int n);

    // The modulation sources, clocked once per sample.
    Modulation modulation;
    RandomSequence random;

    float delayMs() const { return baseMs; } // the last sample's delay before modulation

    ChannelModulation channelModulation(const ParamSnapshot& params, int c, float cv)
    {
        return modulation.channel(c, cv, params.amount, params.cvLevel);
    }

    // The feedback gain at the modulation's offset, with the valve's drive.
    static float feedbackAmount(const ParamSnapshot& params, const BlockValues& values, const BlockSwitches& block,
                                float feedbackOffset, const ValveDrive& drive);
    // Channel c's colour filters' coefficient at the modulation's offset.
    float colourCoefficient(const ParamSnapshot& params, float colourOffset, int c);

    // One tap's swing, as the line computes it for all six.
    float tapModulation(int k, const ChannelModulation& mod) const;

private:
    // The control of one sample; returns a delay no tap of the sample reads below. With
    // deferTaps the ensemble's tap delays are left to deferredTapDelays.
    float controlStep(float cv, const ControlInputs& in, bool deferTaps, SampleControl& s);
    float baseDelayMs(const ControlInputs& in);
    // The line's control for one sample: clock noise draws, delay glide and clock.
    void lineControl(const ChannelModulation mods[2], const ControlInputs& in, SampleControl& s);
    // The ensemble's six tap delays above the channel delay (Modulation::tapSwings).
    vec::Lanes tapDelays(float delay, const float* tapSwing, int half, const ParamSnapshot& params) const;
    // The ensemble with the sine and no CV, in a chunk that may run stage by stage: the
    // taps' phases, sines and swings depend on nothing but each sample's LFO phases, so
    // the whole chunk's are worked out together.
    bool tapsDeferred(bool stagedAudioAllowed) const;
    // Fills the tap delays of n samples of the chunk, tap by tap.
    void deferredTapDelays(int n);

    float sampleRate = 48000.0f;
    vec::LaneWidth width = vec::LaneWidth::four; // the vector maths' width of the last chunk
    float baseMs = 0.0f;                         // the base delay before modulation

    // Results of costly functions of settled values (see Memo).
    Memo delayCurve, colourMemo[2];

    // A channel's drive, feedback gain and colour while no modulation offsets them: they
    // follow from the parameters alone, so they hold until a parameter or a block's
    // switches move.
    struct UnmodulatedControl
    {
        bool valid = false;
        float g = 0.0f, h = 0.0f, b0 = 0.0f, feedbackGain = 0.0f, colour = 0.0f;
    } unmodulated[2];

    struct Chunk
    {
        SampleControl control[chunkSize];
        alignas(64) float tapDelays[2][ensemble::taps][chunkSize]; // tap by tap
    } chunk;
    bool byTap = false; // the tap delays are in chunk.tapDelays, else in the samples' control
};

} // namespace soldra
