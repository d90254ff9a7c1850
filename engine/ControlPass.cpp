// The control pass sample by sample: parameter glide, the modulation's clocks and routing,
// valve drive, feedback gain, colour, the base delay, the line's delay glide and clock,
// and the ensemble's tap delays (the chunked form of those lives in Modulation.cpp).

#include "ControlPass.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
void ControlPass::startBlock(const BlockValues& values, const BlockSwitches& block)
{
    modulation.startBlock(values, block.mode, block.bpm, block.cvActive, block.maxMs);
    unmodulated[0].valid = unmodulated[1].valid = false; // the block's switches may have moved
}

float ControlPass::run(int n, const float* cv, const ControlInputs& in)
{
    width = in.laneWidth;

    // The modulation's clocks and sines at the rate knob's glide, a chunk ahead.
    float modFreq[chunkSize];
    in.glide.ahead(in.params.modFreq, in.values.modFreq, n, modFreq);
    modulation.clockChunk(modFreq, n, width);

    // Whether the ensemble's taps are worked out for the whole chunk follows from the
    // block's switches alone: decided once, before the samples.
    const bool deferTaps = in.block.mode == 2 && tapsDeferred(in.stagedAudioAllowed);
    float shortestDelay = 1e30f;
    for (int i = 0; i < n; ++i)
    {
        if (in.glide.step(in.params, in.values))
            unmodulated[0].valid = unmodulated[1].valid = false;
        modulation.clockStep(i, random);
        baseMs = baseDelayMs(in);
        shortestDelay = std::min(shortestDelay, controlStep(cv[i], in, deferTaps, chunk.control[i]));
    }
    byTap = deferTaps;
    if (byTap)
        deferredTapDelays(n);
    return shortestDelay;
}

// The control of a sample in the order of its random draws: the LFO's (clockStep, before
// this) and then one clock-noise draw per channel, left first.
float ControlPass::controlStep(float cv, const ControlInputs& in, bool deferTaps, SampleControl& s)
{
    const ParamSnapshot& params = in.params;
    ChannelModulation mods[2];
    for (int c = 0; c < 2; ++c)
        mods[c] = channelModulation(params, c, cv);
    s.modValue = modulation.value();

    for (int c = 0; c < 2; ++c)
    {
        const ChannelModulation& m = mods[c];
        const bool offsetsAtRest = m.driveOffset == 0.0f && m.feedbackOffset == 0.0f && m.colourOffset == 0.0f;
        UnmodulatedControl& held = unmodulated[c];
        if (! offsetsAtRest || ! held.valid)
        {
            const ValveDrive drive = ValveDrive::from(params.overdrive, m.driveOffset, params.bias);
            held.g = drive.g;
            held.h = drive.h;
            held.b0 = drive.b0;
            held.feedbackGain = feedbackAmount(params, in.values, in.block, m.feedbackOffset, drive);
            held.colour = colourCoefficient(params, m.colourOffset, c);
            held.valid = offsetsAtRest;
        }
        s.g[c] = held.g;
        s.h[c] = held.h;
        s.b0[c] = held.b0;
        s.feedbackGain[c] = held.feedbackGain;
        s.colour[c] = held.colour;
        s.mixOffset[c] = m.mix;
    }
    lineControl(mods, in, s);

    s.valve = ValveMix { params.warmth, params.trim, params.tubeMix };
    s.width = params.width;
    s.dryWet = params.dryWet;
    s.output = params.output;

    const float shortest = std::min(s.delay[0], s.delay[1]);
    if (in.block.mode != 2)
        return shortest;

    if (deferTaps)
    {
        s.lfoPhase[0] = mods[0].p;
        s.lfoPhase[1] = mods[1].p;
        s.fastPhase = modulation.fast();
        s.cvLevel = params.cvLevel;
    }
    else
    {
        float swing[2][ensemble::taps];
        modulation.tapSwings(mods, swing, width);
        for (int c = 0; c < 2; ++c)
            for (int half = 0; half < 2; ++half)
                s.tapDelays[c][half] = tapDelays(s.delay[c], swing[c], half, params);
    }
    return shortest - ensemble::reachBelowDelay(params.cvLevel, sampleRate);
}

float ControlPass::baseDelayMs(const ControlInputs& in)
{
    const BlockSwitches& block = in.block;
    if (in.values.syncTime == 0.0f)
        return 0.15f + block.spanMs * delayCurve(in.params.delayTime, [](float t) { return std::pow(t, 1.35f); });
    const float ms = 60000.0f / block.bpm * std::exp2(in.values.syncTime - 7.0f);
    return std::clamp(ms, 0.15f, block.maxMs);
}

// The line's control follows from the modulation alone: the clock noise draws (one per
// channel, left first), the delay glides and the clocks the delays set.
void ControlPass::lineControl(const ChannelModulation mods[2], const ControlInputs& in, SampleControl& s)
{
    for (int c = 0; c < 2; ++c)
    {
        const ChannelModulation& mod = mods[c];
        const float ms = std::clamp(baseMs + mod.timeOffsetMs + mod.depthMs, 0.15f, in.block.maxMs);
        const float target = ms * 0.001f * sampleRate;

        // Clock noise; it fades out on quiet signals (LineSampling::sample).
        s.noise[c] = random.next() * in.values.imperfection * 0.0002f;

        // The delay glides and never jumps; its clock follows.
        s.delay[c] = in.lines[c]->glideDelay(target);
    }
    for (int c = 0; c < 2; ++c)
    {
        const LineClock::Clock clock = in.lines[c]->clock(in.block.stagesRate);
        s.clockA[c] = clock.a;
        s.clockStep[c] = clock.step;
    }
}

// Ensemble: six taps 0.65 ms apart above the channel delay, each with its own swing,
// placed four lanes at a time: taps 0..3 (half 0), then 4 and 5 (half 1; lanes 2 and 3
// spare).
vec::Lanes ControlPass::tapDelays(float delay, const float* tapSwing, int half, const ParamSnapshot& params) const
{
    using vec::Lanes;
    const Lanes swing = half == 0 ? Lanes { tapSwing[0], tapSwing[1], tapSwing[2], tapSwing[3] }
                                  : Lanes { tapSwing[4], tapSwing[5], 0.0f, 0.0f };
    const float* ms = ensemble::spacingMs;
    const Lanes spacing = half == 0 ? Lanes { ms[0], ms[1], ms[2], ms[3] } : Lanes { ms[4], ms[5], 0.0f, 0.0f };
    return (swing * params.cvLevel + spacing) * 0.001f * sampleRate + delay;
}

// The knob plus the modulation's offset, the valve's gain taken back and the flanger's
// resonance and polarity.
float ControlPass::feedbackAmount(const ParamSnapshot& params, const BlockValues& values, const BlockSwitches& block,
                                  float feedbackOffset, const ValveDrive& drive)
{
    const float f = params.feedback + feedbackOffset;
    float gain = f < 0.0f ? 0.0f : f > 1.0f ? 1.18f : 1.18f * f;

    // With the valve in the return path, take back the gain it adds so the repeats
    // keep their length when the drive goes up.
    if (block.tubePath != 1)
    {
        const float t = (params.trim * drive.gh - 1.0f) * params.tubeMix + 1.0f;
        if (t > 1.0f)
            gain = gain / t;
    }

    if (block.mode == 1)
        gain = gain * (1.0f + 0.28f * values.resonance) * block.polarity;
    return gain;
}

// A function of the colour alone, so a colour that holds still reuses it.
float ControlPass::colourCoefficient(const ParamSnapshot& params, float colourOffset, int c)
{
    const float col = std::clamp(params.colour + colourOffset, 0.0f, 1.0f);
    return colourMemo[c](col, [this](float x) {
        if (x > 0.995f)
            return 1.0f; // fully open: the filter passes its input unchanged
        const float fc = 18.0f * std::pow(1200.0f, x);
        return 1.0f - std::exp(-6.28318530718f * std::min(fc / sampleRate, 0.45f));
    });
}

} // namespace soldra
