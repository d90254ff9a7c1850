#pragma once
// The control pass: everything of a chunk's samples that follows from the parameters, the
// modulation and the random sequence alone, never from the audio, worked out before the
// chunk's audio runs. It owns the modulation sources it clocks, the base delay, the memos
// of its costly functions, the drive, feedback and colour cache and the chunk's control;
// per chunk it reads the block's switches and values and moves the parameters' glide and
// the lines' delay glide and clock (ControlInputs).

#include "BlockSwitches.h"
#include "Chunk.h"
#include "EnsembleTaps.h"
#include "Glide.h"
#include "LineClock.h"
#include "Memo.h"
#include "Modulation.h"
#include "TapLayouts.h"
#include "ValveBank.h"
#include "VectorMath.h"

#include <algorithm>
#include <cstring>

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
    float delay[2];             // the line's delay in samples
    vec::Lanes tapDelays[2][2]; // ensemble: the six taps' delays (lanes 6 and 7 spare)
    ValveMix valve;
    float width, dryWet, output;
    float modValue;
};

// What the control pass reads of the other stages, and the stages it moves, per chunk.
struct ControlInputs
{
    const BlockSwitches& block;
    const BlockValues& values; // the block's targets; its imperfection and resonance
    Glide& glide;              // glides params toward the targets, a step per sample
    ParamSnapshot& params;
    LineClock* lines[2];      // each channel's delay glide and the clock it sets
    bool stagedAudioAllowed;  // the ensemble's taps may be worked out a chunk at a time
    vec::LaneWidth laneWidth; // how wide the vector maths may run (the sines)
};

class ControlPass
{
public:

    void prepare(float newSampleRate)
    {
        *this = ControlPass();
        sampleRate = newSampleRate;
        modulation.prepare(newSampleRate);
    }

    // At a block's start, once its switches are set.
    void startBlock(const BlockValues& values, const BlockSwitches& block);

    // The control of a chunk's n samples (n >= 1), with "CV In" at cv; returns a delay no
    // tap of the chunk reads below.
    float run(int n, const float* cv, const ControlInputs& in);

    // The control of the current chunk's samples.
    const SampleControl* samples() const { return chunk.control; }
    // The left channel's modulation value of each of the chunk's samples, as in samples().
    const float* modValues() const { return chunk.modulation[0].v; }

    // Ensemble: the chunk's tap delays tap by tap across its samples, for the staged taps
    // (whole passes of the widest vector, the padding free to fill), or in each sample's
    // control, for the taps sample by sample.
    TapLayouts::ByTap tapDelaysByTap(int n) { return tapLayouts.tapByTap(chunk.control, n); }
    void tapDelaysBySample(int n) { tapLayouts.sampleBySample(chunk.control, n); }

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
    struct UnmodulatedControl;
    // The parameters of each sample of the chunk: while the glide has settled, the one
    // snapshot for them all.
    struct ChunkParams
    {
        const ParamSnapshot* first;
        int stride; // 0 while settled
        const ParamSnapshot& operator[](int i) const { return first[i * stride]; }
        bool gliding() const { return stride != 0; }
        // One parameter's values over n samples.
        void row(int n, float ParamSnapshot::*parameter, float* values) const
        {
            if (! gliding())
                std::fill(values, values + n, first->*parameter);
            else
                for (int i = 0; i < n; ++i)
                    values[i] = first[i].*parameter;
        }
    };
    // The parameters' glide over the chunk's n samples.
    ChunkParams glideChunk(int n, const ControlInputs& in);
    // The random draws of the chunk, in their order: at each sample the LFO's (at its
    // wraps), then one clock-noise draw per channel, left first.
    void drawChunk(int n, float imperfection);
    // Each sample's delay before modulation.
    void baseDelays(int n, const ChunkParams& params, const ControlInputs& in, float* ms);
    // The line's control: the delay glides toward the modulated delay and sets the clock.
    void lineChunk(int n, const float* baseMs, const ControlInputs& in);
    // The valve's drive, the feedback gain and the colour of each sample.
    void driveChunk(int n, const ChunkParams& params, const ControlInputs& in);
    // Channel c's drive, feedback gain and colour at these parameters and offsets.
    void hold(UnmodulatedControl& held, const ParamSnapshot& params, float driveOffset, float feedbackOffset,
              float colourOffset, int c, const ControlInputs& in);
    // What the audio pass takes of the parameters as they are: valve mix, width, levels.
    void mixChunk(int n, const ChunkParams& params);
    // Ensemble taps worked out sample by sample (CV, the other shapes, or no staged audio).
    void tapsSampleBySample(int n, const ChunkParams& params);
    // The shortest delay any tap of the chunk reads.
    float shortestDelay(int n, const ChunkParams& params, EffectMode mode) const;
    // The ensemble's six tap delays above the channel delay (Modulation::tapSwings).
    vec::Lanes tapLanes(float delay, const float* tapSwing, int half, const ParamSnapshot& params) const;
    // The ensemble with the sine and no CV, in a chunk that may run stage by stage: the
    // taps' phases, sines and swings depend on nothing but each sample's LFO phases, so
    // the whole chunk's are worked out together.
    bool tapsWholeChunk(bool stagedAudioAllowed) const;
    // Works out the tap delays of n samples of the chunk, tap by tap.
    void tapsTapByTap(int n);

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

    // How many of the chunk's first rows of control hold a group of values that holds
    // still from chunk to chunk (bit for bit): a chunk that finds them there again need
    // not store them.
    template <int count>
    struct HeldRows
    {
        float values[count] = {};
        int rows = 0;
        // Whether rows [0, n) hold `now` already; if not, the caller stores them there.
        bool hold(const float (&now)[count], int n)
        {
            const bool same = std::memcmp(now, values, sizeof values) == 0;
            if (same && rows >= n)
                return true;
            rows = same ? std::max(rows, n) : n;
            std::memcpy(values, now, sizeof values);
            return false;
        }
        void forget() { rows = 0; } // the rows were stored with other values
    };
    HeldRows<10> unmodulatedInputs; // what `unmodulated` was worked out from (as one row)
    HeldRows<10> heldDrive;         // the drive, feedback gain and colour while unmodulated
    HeldRows<6> heldMix;            // valve mix, width and levels while the parameters hold
    HeldRows<1> heldMixOffsets;     // no offset of the dry/wet mix

    // The chunk's control: each sample's, and the rows the stages work it out by (each
    // whole passes of the widest vector, the padding finite).
    struct Chunk
    {
        SampleControl control[chunkSize];
        ParamSnapshot params[chunkSize];                           // while gliding
        Modulation::Rows modulation[2];
        alignas(64) float depth[chunkSize] = {}, delay[2][chunkSize] = {};
    } chunk;
    TapLayouts tapLayouts;
};

} // namespace soldra
