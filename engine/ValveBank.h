#pragma once
// The valve stage: a biased, level-dependent tanh/atan saturation run at four times
// the sample rate on an interpolated input, smoothed, DC-blocked and mixed back with
// the clean signal.
//
// ValveBank holds the four valves of a sample side by side, one lane each: the return
// valves of the left and right channel (lanes 0, 1), then their output valves (lanes 2,
// 3). They are independent, so they run in one pass. Only the envelope couples the four
// oversampled steps, and it follows the interpolated input alone, so every step's shaper
// arguments are known up front: all 32 tanh of a sample (or of a group of eight samples)
// go through the vector maths in one pass, then the 16 atan; the envelope of one group
// runs beside the smoothing of the group before (ValveBank.cpp).
//
// A channel's two valves hear the same tap with the same drive, so while both are in the
// path and their states agree they compute the same values: then they run as one, two
// steps' worth in one set of lanes wherever a step does not wait on the one before,
// half the work and half the tanh and atan.

#include "Parameters.h"
#include "VectorMath.h"

#include <algorithm>

namespace soldra
{
// The valve drive of one channel and sample, shared by its two valves.
struct ValveDrive
{
    float g = 1.0f; // input gain
    float h = 1.0f; // output gain
    float gh = 1.0f;
    float b0 = 0.0f; // bias base

    // From the drive knob plus the modulation's offset, and the bias.
    static ValveDrive from(float overdrive, float driveOffset, float bias)
    {
        const float d = std::clamp(overdrive + driveOffset, 0.0f, 1.0f);
        ValveDrive drive;
        drive.g = 1.0f + 8.0f * d;
        drive.h = 1.0f + 2.0f * d;
        drive.gh = drive.g * drive.h;
        drive.b0 = bias + 0.1f * d;
        return drive;
    }
};

// What the valves take from the parameters besides the drive.
struct ValveMix
{
    float warmth = 0.0f;
    float trim = 1.0f;
    float tubeMix = 1.0f;
};

class ValveBank
{
public:
    static constexpr int lanes = 4, steps = 4;
    static constexpr int returnLane = 0, outputLane = 2;

    void prepare(float newSampleRate)
    {
        *this = ValveBank();
        sampleRate = newSampleRate;
        envelopeRate = 30.0f / newSampleRate;
    }

    // Which valves the signal passes. The others keep their state and pass their input
    // through.
    void place(PathPlacement tubePath)
    {
        placement = tubePath;
        const int returns = tubePath != PathPlacement::outputOnly ? -1 : 0;
        const int outputs = tubePath != PathPlacement::returnOnly ? -1 : 0;
        active = vec::LaneInts { returns, returns, outputs, outputs };
    }

    // One sample: inputs x with per-lane drive terms g, h, b0 (paired: see Run).
    vec::Lanes process(vec::Lanes x, vec::Lanes g, vec::Lanes h, vec::Lanes b0, const ValveMix& mix,
                       vec::LaneWidth width, bool paired = false);

    // n samples in a row: per sample the inputs, drive terms and mix, and room for the
    // shaper's 2 x steps and the atan's steps lane sets.
    struct Run
    {
        const vec::Lanes *in, *g, *h, *b0;
        const ValveMix* mix;
        vec::Lanes *shaper, *v, *a, *out;
        bool paired = false; // lanes 2 and 3 of every input equal lanes 0 and 1
    };
    void process(const Run& run, int n, vec::LaneWidth width);

    // The envelopes of the valves in the signal path, summed: what the glow follows.
    float envelopeInPath() const
    {
        float sum = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            if (placement != PathPlacement::returnOnly)
                sum += envelope[outputLane + c];
            if (placement != PathPlacement::outputOnly)
                sum += envelope[returnLane + c];
        }
        return sum;
    }

private:
    friend struct EngineProbe; // lights the glow in tests, without audio

    // Both valves of each channel in the path, their states equal lane for lane.
    bool statesPaired() const;
    template <bool allInPath>
    void processLanes(const Run& run, int n, vec::LaneWidth width);
    // The same while paired: lanes 0 and 1 of every set hold the two channels, and the work
    // that does not wait on the previous step runs two steps to a set of lanes.
    void processPaired(const Run& run, int n, vec::LaneWidth width);

    vec::Lanes envelope {}, lastInput {}, stage1 {}, stage2 {}, dcState {};
    vec::LaneInts active { -1, -1, -1, -1 };
    PathPlacement placement = PathPlacement::both;
    float sampleRate = 48000.0f;
    float envelopeRate = 30.0f / 48000.0f;
};

} // namespace soldra
