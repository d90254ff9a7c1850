// The modulation sources (Modulation.h), and the ensemble's tap delays that the control
// pass works out from them.

#include "ControlPass.h"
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

float sine(float x) { return std::sin(x); }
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

void Modulation::clockStep(float modFreq, RandomSequence& random)
{
    float rate = block.sync != 0.0f
                     ? syncRate(block.sync - 4.0f, [](float x) { return std::exp2(x); }) * block.bpm / 60.0f
                     : 0.1f * freeRate(modFreq, [](float x) { return std::pow(300.0f, x); });
    rate = std::clamp(rate, 0.1f, 30.0f);

    lfoPhase += rate / sampleRate;
    if (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        randomBefore = randomValue;
        randomValue = random.next();
    }
    fastPhase = frac(fastPhase + block.fastStep);
}

float Modulation::lfoShape(int index, float x, float randomPrev, float randomNow)
{
    switch (index)
    {
        case 1: return 1.0f - 4.0f * std::fabs(x - 0.5f);           // triangle
        case 2: return 2.0f * x - 1.0f;                             // saw
        case 3: return x < 0.5f ? 1.0f : -1.0f;                     // square
        case 4: return randomPrev + (randomNow - randomPrev) * x;   // random ramp
        case 5: return randomNow;                                   // sample and hold
        default: return std::sin(twoPi * x);                        // sine
    }
}

ChannelModulation Modulation::channel(int c, float cv, float amount, float depth)
{
    ChannelModulation m;
    m.p = block.phase + lfoPhase + (float) c * block.stereo;
    float v = lfoShape(block.shape, frac(m.p), randomBefore, randomValue);

    switch (block.cvSource)
    {
        case 0: v = 0.8f * v + 0.2f * fastSine(twoPi * fastPhase, sine); break;          // dual
        case 2: v = 0.7f * v + 0.3f * driftSine(twoPi * 0.1f * fastPhase, sine); break;  // drift
        case 3: v = randomValue; break;                                         // S & H
        default: break;                                                         // internal
    }

    if (block.cvActive)
        v = std::clamp(cv, -1.0f, 1.0f);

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
// phases are the same for both channels, so their sines are taken once. These sines stay
// the scalar library's: the vector forms differ by an ulp or two, and the ensemble turns
// that into timing errors of its six taps that the feedback keeps adding up.
void Modulation::tapSwings(const ChannelModulation mods[2], float swing[2][ensemble::taps]) const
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

    // The sine (lfoShape's default) without the waveform switch per tap.
    const bool sineWave = sineShape();
    for (int k = 0; k < ensemble::taps; ++k)
    {
        const float fast = ensemble::fastShare(std::sin(twoPi * (fastPhase + offsets[k])));
        for (int c = 0; c < 2; ++c)
        {
            const float shape = sineWave ? std::sin(twoPi * phases[c][k])
                                         : lfoShape(block.shape, phases[c][k], randomBefore, randomValue);
            swing[c][k] = ensemble::swing(shape, fast);
        }
    }
}

bool ControlPass::tapsDeferred(bool stagedAudioAllowed) const { return modulation.sineTapsOnly() && stagedAudioAllowed; }

// tapSwings and tapDelays for a chunk, tap by tap and channel by channel across the
// samples: the same expressions for every value, so the same bits.
void ControlPass::deferredTapDelays(int n)
{
    using vec::Lanes;
    constexpr int lanes = 4;
    const auto load = [](const float* p) {
        Lanes x;
        std::memcpy(&x, p, sizeof x);
        return x;
    };
    const auto store = [](float* p, Lanes x) { std::memcpy(p, &x, sizeof x); };

    // The chunk's inputs side by side, so the arithmetic runs four samples at a time.
    SampleControl* control = chunk.control;
    alignas(16) float lfo[2][chunkSize] = {}, fastPhases[chunkSize] = {}, levels[chunkSize] = {},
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

    // taps[c][k]: tap k's delays; k = 6 the spare lanes, as tapDelays leaves them.
    alignas(16) float arguments[chunkSize] = {}, fast[chunkSize] = {}, shapes[chunkSize] = {},
                      taps[2][ensemble::taps + 1][chunkSize];
    const float rate = sampleRate;
    for (int k = 0; k < ensemble::taps; ++k)
    {
        const float offset = modulation.tapOffset(k);
        for (int i = 0; i < n; i += lanes)
            store(arguments + i, twoPi * (load(fastPhases + i) + offset));
        for (int i = 0; i < n; ++i)
            fast[i] = ensemble::fastShare(std::sin(arguments[i]));
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < n; i += lanes)
                store(arguments + i, twoPi * vec::frac(load(lfo[c] + i) + offset));
            for (int i = 0; i < n; ++i)
                shapes[i] = std::sin(arguments[i]);
            for (int i = 0; i < n; i += lanes)
            {
                const Lanes swing = ensemble::swing(load(shapes + i), load(fast + i));
                store(taps[c][k] + i, (swing * load(levels + i) + ensemble::spacingMs[k]) * 0.001f * rate + load(delays[c] + i));
            }
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; i += lanes)
            store(taps[c][ensemble::taps] + i, (0.0f * load(levels + i) + 0.0f) * 0.001f * rate + load(delays[c] + i));

    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float(*t)[chunkSize] = taps[c];
            control[i].tapDelays[c][0] = Lanes { t[0][i], t[1][i], t[2][i], t[3][i] };
            control[i].tapDelays[c][1] = Lanes { t[4][i], t[5][i], t[6][i], t[6][i] };
        }
}

// One tap's swing, as the line computes it for all six.
float ControlPass::tapModulation(int k, const ChannelModulation& mod) const
{
    const ChannelModulation mods[2] = { mod, mod };
    float swing[2][ensemble::taps];
    modulation.tapSwings(mods, swing);
    return swing[0][k];
}

} // namespace soldra
