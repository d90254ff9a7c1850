// The modulation sources (Modulation.h), and the ensemble's tap delays that the control
// pass works out from them.

#include "ControlPass.h"
#include "EnsembleChunk.h"
#include "Modulation.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soldra
{
namespace
{
constexpr float twoPi = 6.28318530718f;

// x - floor(x) through the lane form, bit for bit: the x86-64 baseline has no rounding
// instruction, so std::floor is a library call.
float frac(float x) { return vec::frac(vec::Lanes { x, x, x, x })[0]; }

// The sines of arguments[0..n) into sines, through whole passes of the widest form (the
// arguments padded with zeros up to there), so each value's sine is the same whatever n.
void sines(float* arguments, float* sines, int n, vec::LaneWidth width)
{
    const int padded = vec::wholePasses(n);
    std::fill(arguments + n, arguments + padded, 0.0f);
    vec::sinWide(arguments, sines, padded, width);
}
} // namespace

void Modulation::startBlock(const BlockValues& values, int mode, float bpm, bool cvActive, float maxMs)
{
    block.mode = mode;
    block.shape = (int) values.shape;
    block.target = (int) values.target;
    block.cvSource = (int) values.cvSource;
    block.cvActive = cvActive;
    block.sync = values.sync;
    block.phase = values.phase;
    block.stereo = values.stereo;
    block.bpm = bpm;
    block.maxMs = maxMs;
    block.fastStep = values.fast / sampleRate;
    for (int k = 0; k < ensemble::taps; ++k)
        block.offsets[k] = values[slot::offset1 + k];
}

void Modulation::clockChunk(const float* modFreq, int n, vec::LaneWidth width)
{
    float phase = lfoPhase, fast = fastPhase;
    for (int i = 0; i < n; ++i)
    {
        float rate = block.sync != 0.0f
                         ? syncRate(block.sync - 4.0f, [](float x) { return std::exp2(x); }) * block.bpm / 60.0f
                         : 0.1f * freeRate(modFreq[i], [](float x) { return std::pow(300.0f, x); });
        rate = std::clamp(rate, 0.1f, 30.0f);

        phase += rate / sampleRate;
        ahead.wraps[i] = phase >= 1.0f;
        if (ahead.wraps[i])
            phase -= 1.0f;
        ahead.lfoPhase[i] = phase;
    }
    // The fast oscillator's phase stays in [0, 1): below a whole turn per sample (all but
    // absurdly low sample rates) it wraps at most once, where x - 1 is exactly frac(x).
    const float step = block.fastStep;
    for (int i = 0; i < n; ++i)
    {
        const float next = fast + step;
        fast = step >= 1.0f ? frac(next) : next >= 1.0f ? next - 1.0f : next;
        ahead.fastPhase[i] = fast;
    }

    if (block.cvActive)
        return; // "CV In" takes the place of every sine

    // The rows of sines, one after the other in one vector pass: each channel's sine
    // shape, then the dual or drift source's. Under any other shape the source's is the
    // chunk's only sine: one a sample, taken by the scalar sinf, whose exact values keep
    // those settings as close to the reference as the sine-free ones.
    alignas(64) float arguments[sizeof ahead.sines / sizeof(float)];
    int count = 0;
    if (sineShape())
        for (int c = 0; c < 2; ++c)
        {
            ahead.lfoRow[c] = count;
            for (int i = 0; i < n; i += 4) // the phase's fraction four lanes at a time
            {
                vec::Lanes p;
                std::memcpy(&p, ahead.lfoPhase + i, sizeof p);
                p = twoPi * vec::frac(block.phase + p + (float) c * block.stereo);
                std::memcpy(arguments + count + i, &p, sizeof p);
            }
            count += n;
        }
    if (block.cvSource == 0 || block.cvSource == 2)
    {
        ahead.sourceRow = count;
        const float turn = block.cvSource == 0 ? twoPi : twoPi * 0.1f; // the drift turns ten times slower
        for (int i = 0; i < n; ++i)
            arguments[count + i] = turn * ahead.fastPhase[i];
        if (! sineShape())
        {
            for (int i = 0; i < n; ++i)
                ahead.sines[count + i] = std::sin(arguments[count + i]);
            return;
        }
        count += n;
    }
    sines(arguments, ahead.sines, count, width);
}

void Modulation::clockStep(int i, RandomSequence& random)
{
    at = i;
    lfoPhase = ahead.lfoPhase[i];
    fastPhase = ahead.fastPhase[i];
    if (ahead.wraps[i])
    {
        randomBefore = randomValue;
        randomValue = random.next();
    }
}

float Modulation::lfoShape(int index, float x, float randomPrev, float randomNow)
{
    switch (index)
    {
        case 1: return 1.0f - 4.0f * std::fabs(x - 0.5f);         // triangle
        case 2: return 2.0f * x - 1.0f;                           // saw
        case 3: return x < 0.5f ? 1.0f : -1.0f;                   // square
        case 4: return randomPrev + (randomNow - randomPrev) * x; // random ramp
        case 5: return randomNow;                                 // sample and hold
        default: return std::sin(twoPi * x);                      // sine
    }
}

ChannelModulation Modulation::channel(int c, float cv, float amount, float depth)
{
    ChannelModulation m;
    m.p = block.phase + lfoPhase + (float) c * block.stereo;
    float v = 0.0f;
    if (block.cvActive)
        v = std::clamp(cv, -1.0f, 1.0f);
    else
    {
        v = sineShape() ? ahead.sines[ahead.lfoRow[c] + at]
                        : lfoShape(block.shape, frac(m.p), randomBefore, randomValue);
        const float source = ahead.sines[ahead.sourceRow + at];
        switch (block.cvSource)
        {
            case 0: v = 0.8f * v + 0.2f * source; break; // dual
            case 2: v = 0.7f * v + 0.3f * source; break; // drift
            case 3: v = randomValue; break;              // S & H
            default: break;                              // internal
        }
    }

    if (c == 0)
        modValue = v;
    m.v = v;

    const float a = v * amount;
    switch (block.target)
    {
        case 1: m.feedbackOffset = a; break;
        case 2: m.colourOffset = a; break;
        case 3: m.driveOffset = a; break;
        case 4: m.timeOffsetMs = a * block.maxMs; break;
        case 5: m.mix = a; break;
        default: break;
    }

    const float k = block.mode == 1 ? 3.0f : block.mode == 2 ? 4.0f : 1.2f;
    m.depthMs = k * v * depth;
    return m;
}

// Ensemble taps: each its own LFO phase plus a share of the fast oscillator, or the CV
// itself for all six taps when "CV In" drives the modulation. The fast oscillator's six
// phases are the same for both channels, so their sines are taken once.
void Modulation::tapSwings(const ChannelModulation mods[2], float swing[2][ensemble::taps], vec::LaneWidth width) const
{
    if (block.cvActive)
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < ensemble::taps; ++k)
                swing[c][k] = ensemble::lfoSwing * mods[c].v;
        return;
    }

    // The twelve tap phases' fractions four lanes at a time (lanes 6 and 7 are spare).
    float offsets[ensemble::taps];
    for (int k = 0; k < ensemble::taps; ++k)
        offsets[k] = block.offsets[k];
    alignas(16) float phases[2][8] = {};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < ensemble::taps; ++k)
            phases[c][k] = mods[c].p + offsets[k];
    for (int i = 0; i < 16; i += 4)
    {
        vec::Lanes lanes;
        std::memcpy(&lanes, &phases[0][0] + i, sizeof lanes);
        lanes = vec::frac(lanes);
        std::memcpy(&phases[0][0] + i, &lanes, sizeof lanes);
    }

    // The six fast sines and (the sine, lfoShape's default, without the waveform switch
    // per tap) the twelve taps' own in one vector pass.
    const bool sineWave = sineShape();
    constexpr int fastAt = 2 * ensemble::taps, padded = vec::wholePasses(3 * ensemble::taps);
    alignas(64) float arguments[padded], sine[padded];
    for (int k = 0; k < ensemble::taps; ++k)
    {
        arguments[fastAt + k] = twoPi * (fastPhase + offsets[k]);
        for (int c = 0; c < 2; ++c)
            arguments[c * ensemble::taps + k] = sineWave ? twoPi * phases[c][k] : 0.0f;
    }
    sines(arguments, sine, 3 * ensemble::taps, width);

    for (int k = 0; k < ensemble::taps; ++k)
    {
        const float fast = ensemble::fastShare(sine[fastAt + k]);
        for (int c = 0; c < 2; ++c)
        {
            const float shape = sineWave ? sine[c * ensemble::taps + k]
                                         : lfoShape(block.shape, phases[c][k], randomBefore, randomValue);
            swing[c][k] = ensemble::swing(shape, fast);
        }
    }
}

bool ControlPass::tapsDeferred(bool stagedAudioAllowed) const
{
    return modulation.sineTapsOnly() && stagedAudioAllowed;
}

// tapSwings and tapDelays for a chunk, tap by tap and channel by channel across the
// samples, into chunk.tapDelays: the same expressions for every value, so the same bits.
void ControlPass::deferredTapDelays(int n)
{
    // The chunk's inputs side by side, so the arithmetic runs several samples at a time.
    const SampleControl* control = chunk.control;
    alignas(64) float lfo[2][chunkSize] = {}, fastPhases[chunkSize] = {}, levels[chunkSize] = {},
                      delays[2][chunkSize] = {};
    for (int i = 0; i < n; ++i)
    {
        lfo[0][i] = control[i].lfoPhase[0];
        lfo[1][i] = control[i].lfoPhase[1];
        fastPhases[i] = control[i].fastPhase;
        levels[i] = control[i].cvLevel;
        delays[0][i] = control[i].delay[0];
        delays[1][i] = control[i].delay[1];
    }

    float offsets[ensemble::taps];
    for (int k = 0; k < ensemble::taps; ++k)
        offsets[k] = modulation.tapOffset(k);
    const ensemble::ChunkTapControl inputs { { lfo[0], lfo[1] },       fastPhases, levels,
                                             { delays[0], delays[1] }, offsets,    sampleRate };
    ensemble::chunkTapDelays(inputs, n, chunk.tapDelays, width);
}

// The chunk's tap delays from one layout into the other: tap by tap (chunk.tapDelays)
// into each sample's (SampleControl::tapDelays, the spare lanes the channel's delay, as
// tapDelays leaves them), or back.
void ControlPass::tapDelaysBySample(int n)
{
    if (! byTap)
        return;
    byTap = false;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float(*t)[chunkSize] = chunk.tapDelays[c];
            const float d = chunk.control[i].delay[c];
            chunk.control[i].tapDelays[c][0] = vec::Lanes { t[0][i], t[1][i], t[2][i], t[3][i] };
            chunk.control[i].tapDelays[c][1] = vec::Lanes { t[4][i], t[5][i], d, d };
        }
}

float (*ControlPass::tapDelaysByTap(int n))[ensemble::taps][chunkSize]
{
    if (! byTap)
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < ensemble::taps; ++k)
                    chunk.tapDelays[c][k][i] = chunk.control[i].tapDelays[c][k / 4][k % 4];
    byTap = true;
    return chunk.tapDelays;
}

// One tap's swing, as the line computes it for all six.
float ControlPass::tapModulation(int k, const ChannelModulation& mod) const
{
    const ChannelModulation mods[2] = { mod, mod };
    float swing[2][ensemble::taps];
    modulation.tapSwings(mods, swing, width);
    return swing[0][k];
}

} // namespace soldra
