// The bucket-brigade line: delay time from the voicing, the clock that the delay and
// the stage count set, anti-alias filtering, clocked sampling with clock noise,
// reconstruction, a saturating write into the ring and one (or six) interpolated taps.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace oracle
{
namespace
{
constexpr float twoPi = 6.28318530718f;
}

float Engine::baseDelayMs() const
{
    if (blockValues.syncTime == 0.0f)
        return 0.15f + block.spanMs * std::pow(params.delayTime, 1.35f);
    const float ms = 60000.0f / block.bpm * std::exp2(blockValues.syncTime - 7.0f);
    return std::clamp(ms, 0.15f, block.maxMs);
}

float Engine::lineStep(ChannelState& ch, float w, const ChannelModulation& mod)
{
    const float ms = std::clamp(delayMs + mod.timeOffsetMs + mod.depthMs, 0.15f, block.maxMs);
    const float target = ms * 0.001f * sampleRate;

    // Clock noise, fading out on quiet signals.
    float n = nextRandom() * blockValues.imperfection * 0.0002f;
    if (4.0f * std::fabs(w) < 1.0f)
        n = n * 4.0f * std::fabs(w);

    // The delay glides with a 2 ms time constant and never jumps.
    if (ch.delaySamples == 0.0f)
        ch.delaySamples = target;
    ch.delaySamples += (target - ch.delaySamples) * std::min(500.0f / sampleRate, 1.0f);

    // A longer delay means a slower clock: less bandwidth, coarser sampling.
    const float fclk =
        ch.delaySamples >= 1.0f ? block.stages * sampleRate / ch.delaySamples : block.stages * sampleRate;
    const float a = 1.0f - std::exp(-twoPi * std::min(0.21f * fclk / sampleRate, 0.43f));

    ch.aa1 += (w - ch.aa1) * a;
    ch.aa2 += (ch.aa1 - ch.aa2) * a;

    // Sample the filtered input at the clock edge, interpolated within this sample.
    const float step = std::min(fclk / sampleRate, 1.0f);
    ch.clockPhase += step;
    if (ch.clockPhase >= 1.0f)
    {
        ch.clockPhase -= 1.0f;
        ch.heldSample = ch.aa2 + (ch.aa2Prev - ch.aa2) * ch.clockPhase / step;
    }
    ch.aa2Prev = ch.aa2;

    ch.reconstruct += (ch.heldSample - ch.reconstruct) * a;

    const int size = (int) ch.buffer.size();
    ch.buffer[(size_t) ch.writeIndex] = std::tanh(ch.reconstruct + (ch.clockPhase - 0.5f) * n);
    ch.writeIndex = (ch.writeIndex + 1) % size;

    if (block.mode != 2)
        return readTap(ch, ch.delaySamples);

    // Ensemble: six taps 0.65 ms apart above the channel delay, each with its own swing.
    float sum = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float dk =
            (tapModulation(k, mod) * params.cvLevel + 0.65f * (float) k) * 0.001f * sampleRate + ch.delaySamples;
        sum += readTap(ch, dk);
    }
    return sum / 6.0f;
}

// Reads `delay` samples behind the write position, after this sample's write: a delay
// of 1 returns the sample just written.
float Engine::readTap(const ChannelState& ch, float delay)
{
    const int size = (int) ch.buffer.size();
    const float d = delay < 1.0f ? 1.0f : std::min(delay, (float) (size - 2));
    float rp = (float) ch.writeIndex - d;
    if (rp < 0.0f)
        rp += (float) size;
    const int i0 = (int) rp % size;
    const int i1 = (i0 + 1) % size;
    const float f = rp - std::floor(rp);
    return ch.buffer[(size_t) i0] + (ch.buffer[(size_t) i1] - ch.buffer[(size_t) i0]) * f;
}

} // namespace oracle
