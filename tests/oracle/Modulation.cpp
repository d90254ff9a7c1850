// Modulation sources: the main LFO with its six waveforms, the fast oscillator, the
// drift and sample-and-hold sources, the "CV In" override and the routing.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace oracle
{
namespace
{
constexpr float twoPi = 6.28318530718f;

float frac(float x) { return x - std::floor(x); }
} // namespace

// One linear congruential generator feeds the LFO's random steps and both channels'
// clock noise. Its sequence (and so the order of draws) is part of the sound.
float Engine::nextRandom()
{
    randomState = randomState * 1664525u + 1013904223u;
    return (float) randomState * 4.65661287e-10f - 1.0f; // 2^-31
}

void Engine::clockStep()
{
    float rate = blockValues.sync != 0.0f ? std::exp2(blockValues.sync - 4.0f) * block.bpm / 60.0f
                                          : 0.1f * std::pow(300.0f, params.modFreq);
    rate = std::clamp(rate, 0.1f, 30.0f);

    lfoPhase += rate / sampleRate;
    if (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        randomPrev = randomNow;
        randomNow = nextRandom();
    }
    fastPhase = frac(fastPhase + blockValues.fast / sampleRate);
}

float Engine::lfoShape(int index, float x) const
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

ChannelModulation Engine::channelModulation(int c, float cv)
{
    ChannelModulation m;
    m.p = blockValues.phase + lfoPhase + (float) c * blockValues.stereo;
    float v = lfoShape(block.shapeIndex, frac(m.p));

    switch ((int) blockValues.cvSource)
    {
        // clang-format off
        case 0: v = 0.8f * v + 0.2f * std::sin(twoPi * fastPhase); break;        // dual
        case 2: v = 0.7f * v + 0.3f * std::sin(twoPi * 0.1f * fastPhase); break; // drift
        case 3: v = randomNow; break;                                           // S & H
        // clang-format on
        default: break; // internal
    }

    if (block.cvActive)
        v = std::clamp(cv, -1.0f, 1.0f);

    if (c == 0)
        modValue = v;
    m.v = v;

    const float a = v * params.amount;
    switch (block.targetIndex)
    {
        case 1: m.feedbackOffset = a; break;
        case 2: m.colourOffset = a; break;
        case 3: m.driveOffset = a; break;
        case 4: m.timeOffsetMs = a * block.maxMs; break;
        case 5: m.mix = a; break;
        default: break;
    }

    const float k = block.mode == 1 ? 3.0f : block.mode == 2 ? 4.0f : 1.2f;
    m.depthMs = k * v * params.cvLevel;
    return m;
}

// Ensemble tap k (0..5): its own LFO phase plus a share of the fast oscillator, or the
// CV itself for all six taps when "CV In" drives the modulation.
float Engine::tapModulation(int k, const ChannelModulation& mod) const
{
    if (block.cvActive)
        return 1.7f * mod.v;
    const float o = blockValues[slot::offset1 + k];
    return 1.7f * lfoShape(block.shapeIndex, frac(mod.p + o)) + 0.35f * std::sin(twoPi * (fastPhase + o));
}

} // namespace oracle
