// The control pass stage by stage, each stage over the whole chunk in a short loop of its
// own: parameter glide, the random draws, the modulation's clocks and routing, the base
// delay, the line's delay glide and clock, valve drive, feedback gain, colour, and the
// ensemble's tap delays (the chunked form of those lives in Modulation.cpp). Every value
// comes from the same expressions as one sample at a time would give it, and the random
// draws keep their order, so the stages change no bit of the control.

#include "ControlPass.h"
#include "EnsembleChunk.h"
#include "OnePole.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soldra
{
void ControlPass::startBlock(const BlockValues& values, const BlockSwitches& block)
{
    modulation.startBlock(values, block);
}

float ControlPass::run(int n, const float* cv, const ControlInputs& in)
{
    width = in.laneWidth;

    // The modulation's clocks and sines at the rate knob's glide, a chunk ahead.
    float modFreq[chunkSize];
    in.glide.ahead(in.params.modFreq, in.values.modFreq, n, modFreq);
    modulation.clockChunk(modFreq, n, in.glide.settled(), width);

    // The unmodulated drive, feedback gain and colour follow from these alone: they hold
    // while these do, from chunk to chunk and block to block.
    const ParamSnapshot& p = in.params;
    const float unmodulatedFrom[] = { p.overdrive,
                                      p.bias,
                                      p.feedback,
                                      p.trim,
                                      p.tubeMix,
                                      p.colour,
                                      in.values.resonance,
                                      in.block.polarity,
                                      (float) in.block.mode,
                                      (float) in.block.tubePath };
    if (! unmodulatedInputs.hold(unmodulatedFrom, 1))
        unmodulated[0].valid = unmodulated[1].valid = false;

    // Stage by stage over the chunk: each value follows from earlier stages' rows only.
    const ChunkParams params = glideChunk(n, in);
    drawChunk(n, in.values.imperfection);

    float amount[chunkSize];
    params.row(n, &ParamSnapshot::amount, amount);
    params.row(n, &ParamSnapshot::cvLevel, chunk.depth);
    for (int c = 0; c < 2; ++c)
        modulation.channelChunk(c, n, cv, amount, chunk.depth, chunk.modulation[c]);

    float base[chunkSize];
    baseDelays(n, params, in, base);
    baseMs = base[n - 1];
    lineChunk(n, base, in);
    driveChunk(n, params, in);
    mixChunk(n, params);

    // Whether the ensemble's taps are worked out for the whole chunk follows from the
    // block's switches alone.
    if (in.block.mode == EffectMode::ensemble && tapsWholeChunk(in.stagedAudioAllowed))
        tapsTapByTap(n);
    else
    {
        tapLayouts.filledBySample();
        if (in.block.mode == EffectMode::ensemble)
            tapsSampleBySample(n, params);
    }
    return shortestDelay(n, params, in.block.mode);
}

ControlPass::ChunkParams ControlPass::glideChunk(int n, const ControlInputs& in)
{
    if (in.glide.settled())
        return { &in.params, 0 };
    for (int i = 0; i < n; ++i)
    {
        in.glide.step(in.params, in.values);
        chunk.params[i] = in.params;
    }
    return { chunk.params, 1 };
}

void ControlPass::drawChunk(int n, float imperfection)
{
    if (! modulation.clockSteadily(n))
    {
        for (int i = 0; i < n; ++i)
        {
            modulation.clockStep(i, random);
            // Clock noise; it fades out on quiet signals (LineSampling::sample).
            for (int c = 0; c < 2; ++c)
                chunk.control[i].noise[c] = random.next() * imperfection * 0.0002f;
        }
        return;
    }
    // No random step of the LFO: the draws are the clock noise's alone, a pair a sample.
    alignas(16) float noise[2 * chunkSize];
    random.draws(noise, 2 * n);
    for (int i = 0; i < n; i += 2) // two samples' pairs at a time
    {
        float pairs[4];
        vec::store(pairs, vec::load<vec::Lanes>(noise + 2 * i) * imperfection * 0.0002f);
        std::memcpy(chunk.control[i].noise, pairs, sizeof chunk.control[i].noise);
        if (i + 1 < n)
            std::memcpy(chunk.control[i + 1].noise, pairs + 2, sizeof chunk.control[i].noise);
    }
}

void ControlPass::baseDelays(int n, const ChunkParams& params, const ControlInputs& in, float* ms)
{
    const BlockSwitches& block = in.block;
    if (block.delaySync != DelaySync::free)
    {
        // Each step doubles the delay: 2^(step - 7) beats, 1/64 beat at the first.
        const float beats = std::exp2(storedValue(block.delaySync) - 7.0f);
        const float synced = std::clamp(60000.0f / block.bpm * beats, shortestDelayMs, block.maxMs);
        std::fill(ms, ms + n, synced);
        return;
    }
    const int count = params.gliding() ? n : 1; // while settled, the first sample's for all
    for (int i = 0; i < count; ++i)
        ms[i] = shortestDelayMs + block.spanMs * delayCurve(params[i].delayTime, [](float t) { return std::pow(t, 1.35f); });
    std::fill(ms + count, ms + n, ms[0]);
}

// The line's control follows from the modulation alone: the delay glides toward the
// modulated delay and never jumps; its clock follows.
void ControlPass::lineChunk(int n, const float* baseMs, const ControlInputs& in)
{
    alignas(64) float target[2][chunkSize];
    for (int c = 0; c < 2; ++c)
    {
        const Modulation::Rows& mod = chunk.modulation[c];
        const float* timeOffsetMs = modulation.offsets(ModTarget::time, mod);
        for (int i = 0; i < n; ++i)
        {
            const float ms = std::clamp(baseMs[i] + timeOffsetMs[i] + mod.depthMs[i], shortestDelayMs, in.block.maxMs);
            target[c][i] = ms * 0.001f * sampleRate;
        }
    }
    const float* const targets[2] = { target[0], target[1] };
    for (int c = 0; c < 2; ++c)
        in.lines[c]->startClocks(in.block.stagesRate);
    LineClock::glideDelays(in.lines, targets, n, [this, &in](int i, int c, float delay) {
        chunk.delay[c][i] = delay;
        SampleControl& s = chunk.control[i];
        s.delay[c] = delay;
        const LineClock::Clock clock = in.lines[c]->clock(delay);
        s.clockA[c] = clock.a;
        s.clockStep[c] = clock.step;
    });
}

void ControlPass::driveChunk(int n, const ChunkParams& params, const ControlInputs& in)
{
    const ModTarget target = modulation.target();
    const bool offsetsAtRest =
        target != ModTarget::drive && target != ModTarget::feedback && target != ModTarget::colour;
    if (offsetsAtRest && ! params.gliding())
    {
        // The same values for the whole chunk.
        for (int c = 0; c < 2; ++c)
            if (! unmodulated[c].valid)
                hold(unmodulated[c], params[0], 0.0f, 0.0f, 0.0f, c, in);
        const UnmodulatedControl left = unmodulated[0], right = unmodulated[1];
        const float values[] = { left.feedbackGain, right.feedbackGain, left.g,      right.g,     left.h, right.h,
                                 left.b0,           right.b0,           left.colour, right.colour };
        if (heldDrive.hold(values, n))
            return;
        for (int i = 0; i < n; ++i)
        {
            SampleControl& s = chunk.control[i];
            s.feedbackGain[0] = left.feedbackGain;
            s.feedbackGain[1] = right.feedbackGain;
            s.g[0] = left.g;
            s.g[1] = right.g;
            s.h[0] = left.h;
            s.h[1] = right.h;
            s.b0[0] = left.b0;
            s.b0[1] = right.b0;
            s.colour[0] = left.colour;
            s.colour[1] = right.colour;
        }
        return;
    }

    heldDrive.forget();
    for (int c = 0; c < 2; ++c)
    {
        const Modulation::Rows& mod = chunk.modulation[c];
        const float* driveOffset = modulation.offsets(ModTarget::drive, mod);
        const float* feedbackOffset = modulation.offsets(ModTarget::feedback, mod);
        const float* colourOffset = modulation.offsets(ModTarget::colour, mod);
        UnmodulatedControl held = unmodulated[c]; // in registers across the loop's stores
        for (int i = 0; i < n; ++i)
        {
            const bool atRest = driveOffset[i] == 0.0f && feedbackOffset[i] == 0.0f && colourOffset[i] == 0.0f;
            if (! atRest || ! held.valid || params.gliding())
                hold(held, params[i], driveOffset[i], feedbackOffset[i], colourOffset[i], c, in);
            held.valid = atRest;
            SampleControl& s = chunk.control[i];
            s.g[c] = held.g;
            s.h[c] = held.h;
            s.b0[c] = held.b0;
            s.feedbackGain[c] = held.feedbackGain;
            s.colour[c] = held.colour;
        }
        unmodulated[c] = held;
    }
}

void ControlPass::hold(UnmodulatedControl& held, const ParamSnapshot& params, float driveOffset, float feedbackOffset,
                       float colourOffset, int c, const ControlInputs& in)
{
    const ValveDrive drive = ValveDrive::from(params.overdrive, driveOffset, params.bias);
    held.g = drive.g;
    held.h = drive.h;
    held.b0 = drive.b0;
    held.feedbackGain = feedbackAmount(params, in.values, in.block, feedbackOffset, drive);
    held.colour = colourCoefficient(params, colourOffset, c);
    held.valid = true;
}

void ControlPass::mixChunk(int n, const ChunkParams& params)
{
    SampleControl* const control = chunk.control;
    const float* const modValues = chunk.modulation[0].v;
    for (int i = 0; i < n; ++i)
        control[i].modValue = modValues[i];

    // The offsets of the dry/wet mix: zeros but where the modulation goes there.
    const bool mixModulated = modulation.target() == ModTarget::mix;
    const float noOffset[] = { 0.0f };
    if (mixModulated)
        heldMixOffsets.forget();
    if (mixModulated || ! heldMixOffsets.hold(noOffset, n))
    {
        const float* mixOffset[2] = { modulation.offsets(ModTarget::mix, chunk.modulation[0]),
                                      modulation.offsets(ModTarget::mix, chunk.modulation[1]) };
        for (int i = 0; i < n; ++i)
        {
            control[i].mixOffset[0] = mixOffset[0][i];
            control[i].mixOffset[1] = mixOffset[1][i];
        }
    }

    if (! params.gliding())
    {
        const ParamSnapshot& p = params[0];
        const float values[] = { p.warmth, p.trim, p.tubeMix, p.width, p.dryWet, p.output };
        if (heldMix.hold(values, n))
            return;
    }
    else
        heldMix.forget();
    for (int i = 0; i < n; ++i)
    {
        const ParamSnapshot& p = params[i];
        SampleControl& s = control[i];
        s.valve = ValveMix { p.warmth, p.trim, p.tubeMix };
        s.width = p.width;
        s.dryWet = p.dryWet;
        s.output = p.output;
    }
}

void ControlPass::tapsSampleBySample(int n, const ChunkParams& params)
{
    for (int i = 0; i < n; ++i)
    {
        ChannelModulation mods[2];
        for (int c = 0; c < 2; ++c)
        {
            mods[c].v = chunk.modulation[c].v[i];
            mods[c].p = chunk.modulation[c].p[i];
        }
        float swing[2][ensemble::taps];
        modulation.tapSwings(i, mods, swing, width);
        SampleControl& s = chunk.control[i];
        for (int c = 0; c < 2; ++c)
            for (int half = 0; half < 2; ++half)
                s.tapDelays[c][half] = tapLanes(s.delay[c], swing[c], half, params[i]);
    }
}

float ControlPass::shortestDelay(int n, const ChunkParams& params, EffectMode mode) const
{
    if (mode == EffectMode::ensemble && params.gliding())
    {
        float shortest = 1e30f;
        for (int i = 0; i < n; ++i) // the taps swing below the channel's delay
            shortest = std::min(shortest, std::min(chunk.delay[0][i], chunk.delay[1][i])
                                              - ensemble::reachBelowDelay(params[i].cvLevel, sampleRate));
        return shortest;
    }
    // Either line's shortest delay, four samples at a time (the order of a minimum of
    // positive values changes nothing).
    using vec::Lanes;
    Lanes lowest = { 1e30f, 1e30f, 1e30f, 1e30f };
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (const float* row : chunk.delay)
        {
            const Lanes d = vec::load<Lanes>(row + i);
            lowest = vec::select(d < lowest, d, lowest);
        }
    float shortest = std::min({ lowest[0], lowest[1], lowest[2], lowest[3] });
    for (; i < n; ++i)
        shortest = std::min(shortest, std::min(chunk.delay[0][i], chunk.delay[1][i]));
    // One reach below them all: subtracting the same value keeps their order.
    if (mode == EffectMode::ensemble)
        shortest = shortest - ensemble::reachBelowDelay(params[0].cvLevel, sampleRate);
    return shortest;
}

// Ensemble: six taps 0.65 ms apart above the channel delay, each with its own swing,
// placed four lanes at a time: taps 0..3 (half 0), then 4 and 5 (half 1; lanes 2 and 3
// spare).
vec::Lanes ControlPass::tapLanes(float delay, const float* tapSwing, int half, const ParamSnapshot& params) const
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
    if (block.tubePath != PathPlacement::outputOnly)
    {
        const float t = (params.trim * drive.gh - 1.0f) * params.tubeMix + 1.0f;
        if (t > 1.0f)
            gain = gain / t;
    }

    if (block.mode == EffectMode::flanger)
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
        return onePoleCoefficient(std::min(fc / sampleRate, 0.45f));
    });
}

bool ControlPass::tapsWholeChunk(bool stagedAudioAllowed) const
{
    return modulation.sineTapsOnly() && stagedAudioAllowed;
}

// tapSwings and tapLanes for a chunk, tap by tap and channel by channel across the
// samples: the same expressions for every value, so the same bits.
void ControlPass::tapsTapByTap(int n)
{
    float offsets[ensemble::taps];
    for (int k = 0; k < ensemble::taps; ++k)
        offsets[k] = modulation.tapOffset(k);
    const ensemble::ChunkTapControl inputs { { chunk.modulation[0].p, chunk.modulation[1].p },
                                             modulation.fastPhases(),
                                             chunk.depth,
                                             { chunk.delay[0], chunk.delay[1] },
                                             offsets,
                                             sampleRate };
    ensemble::chunkTapDelays(inputs, n, tapLayouts.fillByTap(), width);
}

// One tap's swing, as the line computes it for all six.
float ControlPass::tapModulation(int k, const ChannelModulation& mod) const
{
    const ChannelModulation mods[2] = { mod, mod };
    float swing[2][ensemble::taps];
    modulation.tapSwings(modulation.sample(), mods, swing, width);
    return swing[0][k];
}

} // namespace soldra
