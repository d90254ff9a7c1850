#pragma once
// The modulation sources: the main LFO with its six waveforms, the fast oscillator, the
// drift and sample-and-hold sources, the "CV In" override and the routing to a target,
// and the ensemble taps' swings. The control pass clocks them a chunk ahead, so the
// chunk's sines run through the vector sine together, then steps through the chunk's
// samples one by one.

#include "BlockSwitches.h"
#include "Chunk.h"
#include "EnsembleTaps.h"
#include "Memo.h"
#include "Parameters.h"
#include "VectorMath.h"

#include <cstdint>
#include <cstring>

namespace soldra
{
// One linear congruential generator feeds the LFO's random steps and both channels'
// clock noise. Its sequence (and so the order of draws) is part of the sound.
class RandomSequence
{
public:
    float next()
    {
        state = state * multiplier + increment;
        return (float) state * 4.65661287e-10f - 1.0f; // 2^-31
    }

    // The next count draws into out[0..count), four at a time (out padded to whole fours):
    // each lane steps the sequence four draws on, so the values are next()'s, bit for bit.
    void draws(float* out, int count)
    {
        if (count < 8) // too few to pay for the vector steps
        {
            for (int i = 0; i < count; ++i)
                out[i] = next();
            return;
        }
        using Ints = uint32_t __attribute__((vector_size(16)));
        const uint32_t first = state * multiplier + increment, second = first * multiplier + increment;
        const uint32_t third = second * multiplier + increment;
        Ints lanes = { first, second, third, third * multiplier + increment };
        // Four steps at once: x -> m^4 x + c (m^3 + m^2 + m + 1), modulo 2^32.
        constexpr uint32_t m2 = multiplier * multiplier, m4 = m2 * m2;
        constexpr uint32_t c4 = increment * (m2 * multiplier + m2 + multiplier + 1u);
        for (int i = 0; i < count; i += 4)
        {
            const vec::Lanes values = __builtin_convertvector(lanes, vec::Lanes) * 4.65661287e-10f - 1.0f;
            std::memcpy(out + i, &values, sizeof values);
            if (i + 4 >= count)
            {
                state = lanes[count - i - 1];
                return;
            }
            lanes = lanes * m4 + c4;
        }
    }

    uint32_t position() const { return state; }

private:
    static constexpr uint32_t multiplier = 1664525u, increment = 1013904223u;
    uint32_t state = 101;
};

// One channel's modulation for one sample.
struct ChannelModulation
{
    float v = 0.0f; // modulation value in [-1, 1]
    float p = 0.0f; // unwrapped LFO phase of the channel
    float feedbackOffset = 0.0f;
    float colourOffset = 0.0f;
    float driveOffset = 0.0f;
    float timeOffsetMs = 0.0f;
    float mix = 0.0f;     // dry/wet offset
    float depthMs = 0.0f; // delay-time swing
};

class Modulation
{
public:
    void prepare(float newSampleRate)
    {
        *this = Modulation();
        sampleRate = newSampleRate;
    }

    // The block's switches and rates: the voicing, the waveform, source and target, the
    // host tempo, whether "CV In" drives the modulation, the voicing's longest delay.
    void startBlock(const BlockValues& values, const BlockSwitches& switches);

    // The clocks of the next n samples at the gliding LFO rate knob's values modFreq[0..n)
    // (all the same while rateHolds): the LFO's and the fast oscillator's phases, and the
    // sines the LFO and the dual or drift source take of them, all n through the vector
    // sine of lane width `width`.
    void clockChunk(const float* modFreq, int n, bool rateHolds, vec::LaneWidth width);
    // Moves on to sample i of that chunk: its clocks, and a random step at each of the
    // LFO's wraps.
    void clockStep(int i, RandomSequence& random);
    // Moves on through all n samples of the chunk at once, where the LFO makes no random
    // step in them; false, with nothing moved, where it does.
    bool clockSteadily(int n);

    // Channel c's modulation at the current sample, at the gliding amount and depth; "CV
    // In" at cv when active.
    ChannelModulation channel(int c, float cv, float amount, float depth);

    // One channel's modulation over the chunk, sample by sample, field by field as
    // ChannelModulation holds them; the one offset a block routes to in offset.
    struct Rows
    {
        float v[chunkSize] = {}, p[chunkSize] = {}, depthMs[chunkSize] = {};
        float offset[chunkSize] = {};
    };
    // Channel c's modulation of the chunk's n samples, "CV In" at cv[i], at the gliding
    // amount[i] and depth[i] (the last sample's v is the scope's value).
    void channelChunk(int c, int n, const float* cv, const float* amount, const float* depth, Rows& rows);
    ModTarget target() const { return block.target; }
    // The chunk's offsets of `target`: rows.offset where the block routes to it, else zeros.
    const float* offsets(ModTarget target, const Rows& rows) const
    {
        return block.target == target ? rows.offset : noOffsets;
    }

    // Waveform `shape` at phase x in [0, 1), between the random steps prev and now. (The
    // engine takes the sine a chunk at a time in clockChunk.)
    static float lfoShape(Waveform shape, float x, float randomPrev, float randomNow);

    // The ensemble's six tap swings of both channels (EnsembleTaps.h) at sample i of the
    // chunk, their sines through the vector sine of lane width `width`.
    void tapSwings(int i, const ChannelModulation mods[2], float swing[2][ensemble::taps], vec::LaneWidth width) const;
    // With the sine and no CV the taps' phases, sines and swings depend on nothing but
    // each sample's LFO phases, so a whole chunk's can be worked out together.
    bool sineTapsOnly() const { return sineShape() && ! block.cvActive; }
    float tapOffset(int k) const { return block.offsets[k]; }

    float value() const { return modValue; } // the left channel's, for the scope
    float phase() const { return lfoPhase; }
    float randomNow() const { return randomValue; }
    int sample() const { return at; } // the chunk's sample clockStep is at
    // The fast oscillator's phase at each sample of the chunk (whole passes of the widest
    // vector, the padding finite).
    const float* fastPhases() const { return ahead.fastPhase; }

private:
    bool sineShape() const { return block.shape == Waveform::sine; }
    // Channel c's unwrapped LFO phase at sample i of the chunk.
    float phaseAt(int c, int i) const { return block.phase + ahead.lfoPhase[i] + (float) c * block.stereo; }
    // Channel c's modulation values of samples [from, from + count) of the chunk, "CV In"
    // at cv[0..count), into v.
    void values(int c, int from, int count, const float* cv, float* v) const;
    // The delay's swing in ms per unit of modulation and depth, by voicing.
    float depthScale() const
    {
        return block.mode == EffectMode::flanger ? 3.0f : block.mode == EffectMode::ensemble ? 4.0f : 1.2f;
    }
    // The routed offset of a modulation a (value times amount): the time's in ms.
    float routedOffset(float a) const { return block.target == ModTarget::time ? a * block.maxMs : a; }

    static constexpr float noOffsets[chunkSize] = {};

    struct Block
    {
        EffectMode mode = EffectMode::delay;
        Waveform shape = Waveform::sine;
        ModTarget target = ModTarget::off;
        CvSource cvSource = CvSource::dual;
        LfoSync sync = LfoSync::free;
        bool cvActive = false;
        float phase = 0.0f, stereo = 0.0f, bpm = 120.0f, maxMs = 20.0f, fastStep = 0.0f;
        float offsets[ensemble::taps] = {};
    } block;

    float sampleRate = 48000.0f;
    float modValue = 0.0f;
    float lfoPhase = 0.0f;
    float fastPhase = 0.0f;
    float randomValue = 0.0f, randomBefore = 0.0f;

    // The chunk clockChunk worked out, and the sample clockStep is at.
    struct Ahead
    {
        float lfoPhase[chunkSize] = {}, fastPhase[chunkSize] = {};
        bool wraps[chunkSize] = {};
        bool anyWraps = false;
        float randomBefore[chunkSize] = {}, randomNow[chunkSize] = {}; // after each sample's draw
        // Up to three rows of the chunk's length, whole passes of the widest vector form:
        // the sine shape of each channel (from lfoRow[c]), the dual source's fast or the
        // drift sine (from sourceRow).
        alignas(64) float sines[vec::wholePasses(3 * chunkSize)] = {};
        int lfoRow[2] = {}, sourceRow = 0;
    } ahead;
    int at = 0;

    // Results of costly functions of settled values (see Memo).
    Memo syncRate, freeRate;
};

} // namespace soldra
