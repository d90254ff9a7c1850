// The modulation sources (Modulation.h), and the ensemble's tap delays that the control
// pass works out from them.

#include "ControlPass.h"
#include "EnsembleChunk.h"
#include "Modulation.h"
#include "OnePole.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soldra
{
namespace
{

// x - floor(x) through the lane form, bit for bit: the x86-64 baseline has no rounding
// instruction, so std::floor is a library call.
float frac(float x) { return vec::frac(vec::Lanes { x, x, x, x })[0]; }

// The sines of arguments[0..n) into sines, through whole passes of the widest form at this
// width (the arguments padded with zeros up to there), so each value's sine is the same
// whatever n.
void sines(float* arguments, float* sines, int n, vec::LaneWidth width)
{
    const int padded = vec::wholePasses(n, width);
    std::fill(arguments + n, arguments + padded, 0.0f);
    vec::sinWide(arguments, sines, padded, width);
}
// v[j] = a * v[j] + b * source[j] for j < count, four at a time.
void blend(float* v, const float* source, int count, float a, float b)
{
    int j = 0;
    for (; j + 4 <= count; j += 4)
        vec::store(v + j, a * vec::load<vec::Lanes>(v + j) + b * vec::load<vec::Lanes>(source + j));
    for (; j < count; ++j)
        v[j] = a * v[j] + b * source[j];
}
} // namespace

void Modulation::startBlock(const BlockValues& values, const BlockSwitches& switches)
{
    block.mode = switches.mode;
    block.shape = switches.shape;
    block.target = switches.target;
    block.cvSource = switches.cvSource;
    block.cvActive = switches.cvActive;
    block.sync = switches.lfoSync;
    block.phase = values.phase;
    block.stereo = values.stereo;
    block.bpm = switches.bpm;
    block.maxMs = switches.maxMs;
    block.fastStep = values.fast / sampleRate;
    for (int k = 0; k < ensemble::taps; ++k)
        block.offsets[k] = values[slot::offset1 + k];
}

void Modulation::clockChunk(const float* modFreq, int n, bool rateHolds, vec::LaneWidth width)
{
    // Each sample's LFO step, the one of the first sample for all while the rate holds.
    float steps[chunkSize];
    // Synced, each step halves the LFO's period: 2^(step - 4) cycles a beat.
    const bool synced = block.sync != LfoSync::free;
    const int rates = rateHolds || synced ? 1 : n;
    for (int i = 0; i < rates; ++i)
        steps[i] =
            synced ? syncRate(storedValue(block.sync) - 4.0f, [](float x) { return std::exp2(x); }) * block.bpm / 60.0f
                   : 0.1f * freeRate(modFreq[i], [](float x) { return std::pow(300.0f, x); });
    for (int i = 0; i < rates; ++i)
        steps[i] = std::clamp(steps[i], 0.1f, 30.0f) / sampleRate;
    std::fill(steps + rates, steps + n, steps[0]);

    // The fast oscillator's phase stays in [0, 1): below a whole turn per sample (all but
    // absurdly low sample rates) it wraps at most once, where x - 1 is exactly frac(x).
    // Both phases' chains of dependent steps share the loop, so they overlap; the wraps
    // are rare enough to branch on, which keeps them off the chains.
    float phase = lfoPhase, fast = fastPhase;
    const float fastStep = block.fastStep;
    const bool wholeTurns = fastStep >= 1.0f;
    bool anyWraps = false;
    for (int i = 0; i < n; ++i)
    {
        phase += steps[i];
        const bool wraps = phase >= 1.0f;
        ahead.wraps[i] = wraps;
        anyWraps |= wraps;
        if (__builtin_expect(wraps, false))
            phase -= 1.0f;
        ahead.lfoPhase[i] = phase;

        const float next = fast + fastStep;
        fast = next;
        if (__builtin_expect(wholeTurns, false))
            fast = frac(next);
        else if (__builtin_expect(next >= 1.0f, false))
            fast = next - 1.0f;
        ahead.fastPhase[i] = fast;
    }
    ahead.anyWraps = anyWraps;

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
    if (block.cvSource == CvSource::dual || block.cvSource == CvSource::drift)
    {
        ahead.sourceRow = count;
        const float turn = block.cvSource == CvSource::dual ? twoPi : twoPi * 0.1f; // the drift turns ten times slower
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
    ahead.randomBefore[i] = randomBefore;
    ahead.randomNow[i] = randomValue;
}

bool Modulation::clockSteadily(int n)
{
    if (ahead.anyWraps)
        return false;
    at = n - 1;
    lfoPhase = ahead.lfoPhase[at];
    fastPhase = ahead.fastPhase[at];
    // Only the random shapes and the sample-and-hold source read the rows of random values.
    if (! sineShape() || block.cvSource == CvSource::sampleAndHold)
    {
        std::fill(ahead.randomBefore, ahead.randomBefore + n, randomBefore);
        std::fill(ahead.randomNow, ahead.randomNow + n, randomValue);
    }
    return true;
}

float Modulation::lfoShape(Waveform shape, float x, float randomPrev, float randomNow)
{
    switch (shape)
    {
        case Waveform::triangle: return 1.0f - 4.0f * std::fabs(x - 0.5f);
        case Waveform::saw: return 2.0f * x - 1.0f;
        case Waveform::square: return x < 0.5f ? 1.0f : -1.0f;
        case Waveform::random: return randomPrev + (randomNow - randomPrev) * x; // a ramp between the steps
        case Waveform::sampleAndHold: return randomNow;
        case Waveform::sine: break;
    }
    return std::sin(twoPi * x);
}

void Modulation::values(int c, int from, int count, const float* cv, float* v) const
{
    if (block.cvActive)
    {
        for (int j = 0; j < count; ++j)
            v[j] = std::clamp(cv[j], -1.0f, 1.0f);
        return;
    }
    if (sineShape())
        std::copy(ahead.sines + ahead.lfoRow[c] + from, ahead.sines + ahead.lfoRow[c] + from + count, v);
    else
        for (int j = 0; j < count; ++j)
        {
            const int i = from + j;
            v[j] = lfoShape(block.shape, frac(phaseAt(c, i)), ahead.randomBefore[i], ahead.randomNow[i]);
        }
    const float* source = ahead.sines + ahead.sourceRow + from;
    switch (block.cvSource)
    {
        case CvSource::dual: blend(v, source, count, 0.8f, 0.2f); break;
        case CvSource::drift: blend(v, source, count, 0.7f, 0.3f); break;
        case CvSource::sampleAndHold: std::copy(ahead.randomNow + from, ahead.randomNow + from + count, v); break;
        case CvSource::internal: break; // the LFO alone
    }
}

ChannelModulation Modulation::channel(int c, float cv, float amount, float depth)
{
    ChannelModulation m;
    m.p = phaseAt(c, at);
    float v;
    values(c, at, 1, &cv, &v);
    if (c == 0)
        modValue = v;
    m.v = v;

    const float a = routedOffset(v * amount);
    switch (block.target)
    {
        case ModTarget::feedback: m.feedbackOffset = a; break;
        case ModTarget::colour: m.colourOffset = a; break;
        case ModTarget::drive: m.driveOffset = a; break;
        case ModTarget::time: m.timeOffsetMs = a; break;
        case ModTarget::mix: m.mix = a; break;
        case ModTarget::off: break;
    }
    m.depthMs = depthScale() * v * depth;
    return m;
}

// channel() for every sample of the chunk, each field a row.
void Modulation::channelChunk(int c, int n, const float* cv, const float* amount, const float* depth, Rows& rows)
{
    values(c, 0, n, cv, rows.v);
    const float k = depthScale(), phase = block.phase, stereo = (float) c * block.stereo;
    const bool inMs = block.target == ModTarget::time; // routedOffset
    const float maxMs = block.maxMs;
    using vec::Lanes;
    int i = 0;
    for (; i + 4 <= n; i += 4) // the same expressions, four samples at a time
    {
        const Lanes v = vec::load<Lanes>(rows.v + i), a = v * vec::load<Lanes>(amount + i);
        vec::store(rows.p + i, phase + vec::load<Lanes>(ahead.lfoPhase + i) + stereo);
        vec::store(rows.offset + i, inMs ? a * maxMs : a);
        vec::store(rows.depthMs + i, k * v * vec::load<Lanes>(depth + i));
    }
    for (; i < n; ++i)
    {
        const float v = rows.v[i];
        rows.p[i] = phaseAt(c, i);
        rows.offset[i] = routedOffset(v * amount[i]);
        rows.depthMs[i] = k * v * depth[i];
    }
    if (c == 0)
        modValue = rows.v[n - 1];
}

// Ensemble taps: each its own LFO phase plus a share of the fast oscillator, or the CV
// itself for all six taps when "CV In" drives the modulation. The fast oscillator's six
// phases are the same for both channels, so their sines are taken once.
void Modulation::tapSwings(int i, const ChannelModulation mods[2], float swing[2][ensemble::taps],
                           vec::LaneWidth width) const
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
        arguments[fastAt + k] = twoPi * (ahead.fastPhase[i] + offsets[k]);
        for (int c = 0; c < 2; ++c)
            arguments[c * ensemble::taps + k] = sineWave ? twoPi * phases[c][k] : 0.0f;
    }
    sines(arguments, sine, 3 * ensemble::taps, width);

    for (int k = 0; k < ensemble::taps; ++k)
    {
        const float fast = ensemble::fastShare(sine[fastAt + k]);
        for (int c = 0; c < 2; ++c)
        {
            const float shape = sineWave
                                    ? sine[c * ensemble::taps + k]
                                    : lfoShape(block.shape, phases[c][k], ahead.randomBefore[i], ahead.randomNow[i]);
            swing[c][k] = ensemble::swing(shape, fast);
        }
    }
}

} // namespace soldra
