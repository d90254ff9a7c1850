// The bucket-brigade line: delay time from the voicing, the clock that the delay and
// the stage count set, anti-alias filtering, clocked sampling with clock noise,
// reconstruction, and the write into the ring (BbdRing.h) and its one (or six) taps.

#include "Engine.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soldra
{
float Engine::baseDelayMs() const
{
    if (blockValues.syncTime == 0.0f)
        return 0.15f + block.spanMs * delayCurve(params.delayTime, [](float t) { return std::pow(t, 1.35f); });
    const float ms = 60000.0f / block.bpm * std::exp2(blockValues.syncTime - 7.0f);
    return std::clamp(ms, 0.15f, block.maxMs);
}

// The line's control follows from the modulation alone: the clock noise draws (one per
// channel, left first), the delay glides and the clocks the delays set.
void Engine::lineControl(const ChannelModulation mods[2], SampleControl& s)
{
    for (int c = 0; c < 2; ++c)
    {
        ChannelState& ch = channels[c];
        const ChannelModulation& mod = mods[c];
        const float ms = std::clamp(delayMs + mod.timeOffsetMs + mod.depthMs, 0.15f, block.maxMs);
        const float target = ms * 0.001f * sampleRate;

        // Clock noise; it fades out on quiet signals (LineClock::sample).
        s.noise[c] = controlPass.random.next() * blockValues.imperfection * 0.0002f;

        // The delay glides and never jumps; its clock follows.
        s.delay[c] = ch.line.glideDelay(target);
    }
    for (int c = 0; c < 2; ++c)
    {
        const LineClock::Clock clock = channels[c].line.clock(block.stagesRate);
        s.clockA[c] = clock.a;
        s.clockStep[c] = clock.step;
    }
}

// Ensemble: six taps 0.65 ms apart above the channel delay, each with its own swing,
// placed four lanes at a time: taps 0..3 (half 0), then 4 and 5 (half 1; lanes 2 and 3
// spare).
vec::Lanes Engine::tapDelays(float delay, const float* tapSwing, int half) const
{
    using vec::Lanes;
    const Lanes swing = half == 0 ? Lanes { tapSwing[0], tapSwing[1], tapSwing[2], tapSwing[3] }
                                  : Lanes { tapSwing[4], tapSwing[5], 0.0f, 0.0f };
    const float* ms = ensemble::spacingMs;
    const Lanes spacing = half == 0 ? Lanes { ms[0], ms[1], ms[2], ms[3] } : Lanes { ms[4], ms[5], 0.0f, 0.0f };
    return (swing * params.cvLevel + spacing) * 0.001f * sampleRate + delay;
}

float Engine::lineOutput(ChannelState& ch, const SampleControl& s, int c)
{
    BbdRing& ring = ch.ring;
    if (block.mode != 2)
    {
        if (! tapClearsNewest(s.delay[c], ring.pending()))
            saturatePending();
        return ring.readTap(s.delay[c]);
    }

    using vec::Lanes;
    const Lanes* delays = s.tapDelays[c];
    const float reach = tapReach(ring.pending());
    const Lanes reaches = { reach, reach, reach, reach };
    const vec::LaneInts spareLanes = { 0, 0, -1, -1 };
    if (! vec::allSet((delays[0] > reaches) & ((delays[1] > reaches) | spareLanes)))
        saturatePending();
    return ring.ensembleTap(ring.position(), delays, laneWidth);
}

} // namespace soldra
