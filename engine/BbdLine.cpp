// The bucket-brigade line: delay time from the voicing, the clock that the delay and
// the stage count set, anti-alias filtering, clocked sampling with clock noise,
// reconstruction, a saturating write into the ring and one (or six) interpolated taps.

#include "Engine.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soldra
{
namespace
{
constexpr float twoPi = 6.28318530718f;
}

float Engine::baseDelayMs() const
{
    if (blockValues.syncTime == 0.0f)
        return 0.15f + block.spanMs * delayCurve(params.delayTime, [](float t) { return std::pow(t, 1.35f); });
    const float ms = 60000.0f / block.bpm * std::exp2(blockValues.syncTime - 7.0f);
    return std::clamp(ms, 0.15f, block.maxMs);
}

// The line's control follows from the modulation alone: the clock noise draws (one per
// channel, left first), the delay glide and the clock the delay sets.
void Engine::lineControl(const ChannelModulation mods[2], SampleControl& s)
{
    for (int c = 0; c < 2; ++c)
    {
        ChannelState& ch = channels[c];
        const ChannelModulation& mod = mods[c];
        const float ms = std::clamp(delayMs + mod.timeOffsetMs + mod.depthMs, 0.15f, block.maxMs);
        const float target = ms * 0.001f * sampleRate;

        // Clock noise; it fades out on quiet signals (lineInput).
        s.noise[c] = nextRandom() * blockValues.imperfection * 0.0002f;

        // The delay glides with a 2 ms time constant and never jumps.
        if (ch.delaySamples == 0.0f)
            ch.delaySamples = target;
        ch.delaySamples += (target - ch.delaySamples) * rates.delayGlide;
        s.delay[c] = ch.delaySamples;
    }

    // A longer delay means a slower clock: less bandwidth, coarser sampling. Both follow
    // from the delay alone, so a delay that holds still keeps its clock. (The scalar exp
    // here costs less than libmvec's four-lane one.)
    for (int c = 0; c < 2; ++c)
    {
        ChannelState& ch = channels[c];
        uint32_t delayBits;
        std::memcpy(&delayBits, &ch.delaySamples, sizeof delayBits);
        auto& clock = ch.lineClock;
        if (! clock.valid || delayBits != clock.delayBits)
        {
            const float fclk = ch.delaySamples >= 1.0f ? block.stagesRate / ch.delaySamples : block.stagesRate;
            // The filters' corner stops at its upper limit for all but the longest delays, so
            // most gliding delays keep the same coefficient.
            clock.a = clock.coefficient(std::min(0.21f * fclk / sampleRate, 0.43f),
                                        [](float x) { return 1.0f - std::exp(-twoPi * x); });
            clock.step = std::min(fclk / sampleRate, 1.0f);
            clock.delayBits = delayBits;
            clock.valid = true;
        }
        s.clockA[c] = clock.a;
        s.clockStep[c] = clock.step;
    }
}

float Engine::lineInput(ChannelState& ch, float w, const SampleControl& s, int c) const
{
    const float a = s.clockA[c];
    const float step = s.clockStep[c];

    float n = s.noise[c];
    if (4.0f * std::fabs(w) < 1.0f)
        n = n * 4.0f * std::fabs(w);

    ch.aa1 += (w - ch.aa1) * a;
    ch.aa2 += (ch.aa1 - ch.aa2) * a;

    // Sample the filtered input at the clock edge, interpolated within this sample.
    ch.clockPhase += step;
    if (ch.clockPhase >= 1.0f)
    {
        ch.clockPhase -= 1.0f;
        // A clock at or above the sample rate steps by exactly 1, and x / 1 is x.
        const float late = (ch.aa2Prev - ch.aa2) * ch.clockPhase;
        ch.heldSample = ch.aa2 + (step == 1.0f ? late : late / step);
    }
    ch.aa2Prev = ch.aa2;

    ch.reconstruct += (ch.heldSample - ch.reconstruct) * a;

    return ch.reconstruct + (ch.clockPhase - 0.5f) * n; // saturated by tanh on the way in
}

// The ring takes the value before its tanh; the saturation follows for up to
// `pendingLimit` values at once, in place, always before a tap can reach them.
void Engine::writeLine(ChannelState& ch, float raw)
{
    const int size = (int) ch.buffer.size();
    ch.buffer[(size_t) ch.writeIndex] = raw;
    if (++ch.writeIndex >= size)
        ch.writeIndex = 0;
    ++ch.pendingWrites;
}

void Engine::saturatePending()
{
    // One pass as wide as the widest form (lanes 8..15 spare), so every ring value goes
    // through the same vector form as in stagedAudio, bit for bit.
    static_assert(pendingLimit == 4, "four values of each channel in the first eight lanes");
    constexpr int lanesInPass = 16;
    alignas(64) float lanes[lanesInPass] = {};
    for (int c = 0; c < 2; ++c)
    {
        const ChannelState& ch = channels[c];
        const int size = (int) ch.buffer.size();
        for (int j = 0, i = ch.writeIndex; j < ch.pendingWrites; ++j)
        {
            i = i == 0 ? size - 1 : i - 1;
            lanes[c * pendingLimit + j] = ch.buffer[(size_t) i];
        }
    }
    vec::tanhWide(lanes, lanes, lanesInPass, laneWidth);
    for (int c = 0; c < 2; ++c)
    {
        ChannelState& ch = channels[c];
        const int size = (int) ch.buffer.size();
        for (int j = 0, i = ch.writeIndex; j < ch.pendingWrites; ++j)
        {
            i = i == 0 ? size - 1 : i - 1;
            ch.buffer[(size_t) i] = lanes[c * pendingLimit + j];
        }
        ch.pendingWrites = 0;
    }
}

// The pending values are the newest, so they are saturated first only when the tap may
// reach them.
float Engine::readLine(ChannelState& ch, float delay)
{
    if (! tapClearsNewest(delay, ch.pendingWrites))
        saturatePending();
    return readTap(ch, delay);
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
    if (block.mode != 2)
        return readLine(ch, s.delay[c]);

    // As readLine: saturate first if any tap could reach a pending value.
    using vec::Lanes;
    const Lanes* delays = s.tapDelays[c];
    const float reach = tapReach(ch.pendingWrites);
    const Lanes reaches = { reach, reach, reach, reach };
    const vec::LaneInts spareLanes = { 0, 0, -1, -1 };
    if (! vec::allSet((delays[0] > reaches) & ((delays[1] > reaches) | spareLanes)))
        saturatePending();
    return ensembleTap(ch, ch.writeIndex, delays, laneWidth);
}

namespace
{
float averageOfSix(const float* taps)
{
    float sum = 0.0f;
    for (int k = 0; k < ensemble::taps; ++k)
        sum += taps[k];
    return sum / 6.0f;
}

#if defined(__x86_64__)
// readTaps' arithmetic on all eight lanes at once, the ring read by two gathers.
__attribute__((target("avx2"))) float ensembleTapAvx2(const float* buffer, int size, int writeIndex,
                                                      const vec::Lanes delays[2])
{
    const __m256 delay = _mm256_set_m128((__m128) delays[1], (__m128) delays[0]);
    const __m256 one = _mm256_set1_ps(1.0f), top = _mm256_set1_ps((float) (size - 2));
    const __m256 below = _mm256_cmp_ps(delay, one, _CMP_LT_OQ), above = _mm256_cmp_ps(top, delay, _CMP_LT_OQ);
    const __m256 d = _mm256_blendv_ps(_mm256_blendv_ps(delay, top, above), one, below);
    __m256 rp = _mm256_sub_ps(_mm256_set1_ps((float) writeIndex), d);
    const __m256 wrapped = _mm256_add_ps(rp, _mm256_set1_ps((float) size));
    rp = _mm256_blendv_ps(rp, wrapped, _mm256_cmp_ps(rp, _mm256_setzero_ps(), _CMP_LT_OQ));
    const __m256i whole = _mm256_cvttps_epi32(rp);
    const __m256i sizes = _mm256_set1_epi32(size), last = _mm256_set1_epi32(size - 1);
    const __m256i i0 = _mm256_blendv_epi8(whole, _mm256_sub_epi32(whole, sizes), _mm256_cmpgt_epi32(whole, last));
    const __m256i next = _mm256_add_epi32(i0, _mm256_set1_epi32(1));
    const __m256i i1 = _mm256_blendv_epi8(next, _mm256_sub_epi32(next, sizes), _mm256_cmpgt_epi32(next, last));
    const __m256 f = _mm256_sub_ps(rp, _mm256_cvtepi32_ps(whole));
    const __m256 b0 = _mm256_i32gather_ps(buffer, i0, 4), b1 = _mm256_i32gather_ps(buffer, i1, 4);
    alignas(32) float taps[8];
    _mm256_store_ps(taps, _mm256_add_ps(b0, _mm256_mul_ps(_mm256_sub_ps(b1, b0), f)));
    return averageOfSix(taps);
}
#endif
} // namespace

float Engine::ensembleTap(const ChannelState& ch, int writeIndex, const vec::Lanes delays[2], vec::LaneWidth width)
{
#if defined(__x86_64__)
    if (width != vec::LaneWidth::four)
        return ensembleTapAvx2(ch.buffer.data(), (int) ch.buffer.size(), writeIndex, delays);
#endif
    (void) width;
    const vec::Lanes lanes[2] = { readTaps(ch, writeIndex, delays[0]), readTaps(ch, writeIndex, delays[1]) };
    float taps[8];
    std::memcpy(taps, lanes, sizeof taps);
    return averageOfSix(taps);
}

// Reads `delay` samples behind the write position, after this sample's write: a delay
// of 1 returns the sample just written.
float Engine::readTap(const ChannelState& ch, float delay) { return readTap(ch, ch.writeIndex, delay); }

float Engine::readTap(const ChannelState& ch, int writeIndex, float delay)
{
    const int size = (int) ch.buffer.size();
    const float d = delay < 1.0f ? 1.0f : std::min(delay, (float) (size - 2));
    float rp = (float) writeIndex - d;
    if (rp < 0.0f)
        rp += (float) size;
    // rp is in [0, size] (a position a hair below 0 rounds up to size when wrapped) and
    // is never negative, so truncation is its floor and one subtraction its wrap.
    const int whole = (int) rp;
    const int i0 = whole >= size ? whole - size : whole;
    const int i1 = i0 + 1 >= size ? i0 + 1 - size : i0 + 1;
    const float f = rp - (float) whole;
    return ch.buffer[(size_t) i0] + (ch.buffer[(size_t) i1] - ch.buffer[(size_t) i0]) * f;
}

// readTap for four delays at once, each lane the same arithmetic.
vec::Lanes Engine::readTaps(const ChannelState& ch, vec::Lanes delay) { return readTaps(ch, ch.writeIndex, delay); }

vec::Lanes Engine::readTaps(const ChannelState& ch, int writeIndex, vec::Lanes delay)
{
    using vec::LaneInts;
    using vec::Lanes;
    using vec::select;
    const int size = (int) ch.buffer.size();
    const float top = (float) (size - 2);
    const Lanes ones = { 1.0f, 1.0f, 1.0f, 1.0f };
    const Lanes tops = { top, top, top, top };
    const Lanes d = select(delay < ones, ones, select(tops < delay, tops, delay));
    Lanes rp = (float) writeIndex - d;
    rp = select(rp < 0.0f, rp + (float) size, rp);
    const LaneInts whole = __builtin_convertvector(rp, LaneInts);
    const LaneInts i0 = vec::selectInts(whole >= size, whole - size, whole);
    const LaneInts next = i0 + 1;
    const LaneInts i1 = vec::selectInts(next >= size, next - size, next);
    const Lanes f = rp - __builtin_convertvector(whole, Lanes);
    const float* buffer = ch.buffer.data();
    const Lanes b0 = { buffer[i0[0]], buffer[i0[1]], buffer[i0[2]], buffer[i0[3]] };
    const Lanes b1 = { buffer[i1[0]], buffer[i1[1]], buffer[i1[2]], buffer[i1[3]] };
    return b0 + (b1 - b0) * f;
}

} // namespace soldra
