#include "Engine.h"
#include "CpuFeatures.h"
#include "LineSteps.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace soldra
{
namespace
{
bool isFiniteSample(float x) { return std::fabs(x) <= 3.402823466e38f; } // false for inf and NaN

using vec::Lanes;

// The input and the output are guarded, clamped and metered four samples to a vector,
// each lane by the same comparisons as one sample alone. The four-sample steps are always
// inlined, so every whole four moves as one vector, with no count to check.

// Calls four(i, count) for samples [i, i + count) in fours, count below 4 only at the end.
template <typename Four>
SOLDRA_INLINE inline void inFours(int n, Four&& four)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        four(i, 4);
    if (i < n)
        four(i, n - i);
}

// 1 <= count <= 4 floats from values (none from nullptr) and zeros after them.
SOLDRA_INLINE inline Lanes loadFour(const float* values, int count)
{
    return values == nullptr ? Lanes {} : vec::loadUpToFour(values, count);
}

// count <= 4 outputs as their left and right channels (zeros after them).
SOLDRA_INLINE inline void loadOutputs(const StereoOut* outs, int count, Lanes& left, Lanes& right)
{
    static_assert(sizeof(StereoOut) == 2 * sizeof(float), "an output is a pair of floats");
    float pairs[8] = {};
    if (count == 4)
        std::memcpy(pairs, outs, sizeof pairs);
    else
    {
        std::memcpy(pairs, outs, sizeof(StereoOut));
        if (count > 1)
            std::memcpy(pairs + 2, outs + 1, sizeof(StereoOut));
        if (count > 2)
            std::memcpy(pairs + 4, outs + 2, sizeof(StereoOut));
    }
    const Lanes first = loadFour(pairs, 4), second = loadFour(pairs + 4, 4);
    left = __builtin_shufflevector(first, second, 0, 2, 4, 6);
    right = __builtin_shufflevector(first, second, 1, 3, 5, 7);
}

Lanes splat(float x) { return Lanes { x, x, x, x }; }

// The shortest chunk worth running stage by stage. A chunk of a sample or two (a host's
// tiny blocks) pays more for setting the stages up, each padded to whole vector passes,
// than it gains from overlapping them, the ensemble's six taps most: such a chunk runs
// sample by sample, which gives the same bits.
int shortestStagedChunk(EffectMode mode) { return mode == EffectMode::ensemble ? 4 : 2; }

Lanes guarded(Lanes x) { return vec::select(vec::magnitude(x) <= 3.402823466e38f, x, Lanes {}); } // inf, NaN: 0

Lanes clamped(Lanes x) // std::clamp(x, -8, 8)
{
    return vec::select(x < -8.0f, splat(-8.0f), vec::select(8.0f < x, splat(8.0f), x));
}

// The largest magnitude met, lane by lane as std::max. Any order gives the same bits:
// magnitudes are never -0, and a NaN or a flushed denormal never beats what is held.
struct Peak
{
    Lanes lanes = {};

    void meet(Lanes x)
    {
        const Lanes m = vec::magnitude(x);
        lanes = vec::select(lanes < m, m, lanes);
    }

    float largest() const
    {
        const Lanes half = __builtin_shufflevector(lanes, lanes, 2, 3, 0, 1);
        const Lanes two = vec::select(lanes < half, half, lanes);
        return std::max(two[0], two[1]);
    }
};
} // namespace

void Engine::prepare(float newSampleRate) { prepare(newSampleRate, Options()); }

void Engine::prepare(float newSampleRate, const Options& newOptions)
{
    // A host that reports no usable rate gets the default instead of divisions by zero.
    if (! (newSampleRate > 0.0f) || ! isFiniteSample(newSampleRate))
        newSampleRate = 48000.0f;

    // Full reset, keeping the ring allocations so they can be reused.
    Engine fresh;
    for (int c = 0; c < 2; ++c)
        fresh.channels[c].ring = std::move(channels[c].ring);
    *this = std::move(fresh);

    sampleRate = newSampleRate;
    laneWidth = CpuFeatures::detect().lanesUpTo(newOptions.laneWidth);
    stagedAudio = newOptions.stagedAudio;
    readOutSpacing = std::max(1, (int) (newSampleRate * 0.001f));
    glide.prepare(newSampleRate);
    valves.prepare(newSampleRate);
    inputStage.prepare(newSampleRate);
    outputMix.prepare(newSampleRate);
    controlPass.prepare(newSampleRate);
    const size_t ringSize = (size_t) (int) (newSampleRate * 0.3f) + 8;
    for (auto& ch : channels)
    {
        ch.line.prepare(newSampleRate);
        ch.ring.reset(ringSize);
    }
    cvPresence.reset(newSampleRate);
}

void Engine::startBlock(const BlockValues& values, const BlockIO& io, EditorFeed& feed)
{
    const bool cvActive = cvPresence.beginBlock(io.cv, io.numSamples);
    feed.cvConnected.store(cvActive, std::memory_order_relaxed);

    // The switches follow from the block's values, the tempo and "CV In" alone: a block that
    // brings the same bits as the last keeps them (hosts move a parameter now and then).
    const float bpm = isFiniteSample(io.bpm) ? std::clamp(io.bpm, 1.0f, 999.0f) : 120.0f;
    const bool sameSwitches = switchesSet && bpm == block.bpm && cvActive == block.cvActive
                              && std::memcmp(&values, &blockValues, sizeof values) == 0;
    blockValues = values;
    if (! sameSwitches)
    {
        block = BlockSwitches::from(values, sampleRate, bpm, cvActive);
        valves.place(block.tubePath);
        paths.place(block.filterPath, block.invertRight);
        switchesSet = true;
    }

    if (! sameSwitches)
        controlPass.startBlock(values, block); // the modulation's block values follow from these alone

    inputPeak = cvPeak = outPeak[0] = outPeak[1] = 0.0f;

    glide.startBlock(params, values, sameSwitches);
}

vec::Lanes Engine::valveSample(vec::Lanes taps, const SampleControl& s)
{
    const vec::Lanes g = { s.g[0], s.g[1], s.g[0], s.g[1] };
    const vec::Lanes h = { s.h[0], s.h[1], s.h[0], s.h[1] };
    const vec::Lanes b0 = { s.b0[0], s.b0[1], s.b0[0], s.b0[1] };
    return valves.process(taps, g, h, b0, s.valve, laneWidth, true); // each channel's two valves hear its tap
}

// The line's tap in the sample-by-sample schedule: the ring's one (or six) taps read right
// after the sample's write, its pending writes saturated first where a tap may reach them.
float Engine::lineOutput(ChannelState& ch, const SampleControl& s, int c)
{
    BbdRing& ring = ch.ring;
    if (block.mode != EffectMode::ensemble)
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

// Both channels run stage by stage, so the four valves can share one vector pass. The
// channels only meet through the previous sample's returns.
StereoOut Engine::audioStep(const float in[2], const float driven[2], const SampleControl& s)
{
    const vec::Lanes raw = lineSteps::lineInput(lineSampling, paths, vec::pair(driven), s, block.cross);
    for (int c = 0; c < 2; ++c)
        channels[c].ring.write(raw[c]);
    if (channels[0].ring.pending() == BbdRing::pendingLimit)
        saturatePending();

    const float taps[2] = { lineOutput(channels[0], s, 0), lineOutput(channels[1], s, 1) };
    const vec::Lanes valveOut = valveSample(vec::Lanes { taps[0], taps[1], taps[0], taps[1] }, s);
    return lineSteps::wetOutput(paths, outputMix, valveOut, vec::pair(in), s);
}

void Engine::process(const BlockValues& values, const BlockIO& io, EditorFeed& feed)
{
    startBlock(values, io, feed);
    const int numSamples = std::max(io.numSamples, 0);

    // Not prepared (no rings yet): stay silent rather than touch missing memory.
    if (channels[0].ring.size() < 8 || channels[1].ring.size() < 8)
    {
        for (int ch = 0; ch < io.numOutputChannels && ch < 2; ++ch)
            std::fill(io.output[ch], io.output[ch] + numSamples, 0.0f);
        return;
    }

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min(chunkSize, numSamples - start);
        readChunk(io, start, n);

        const bool chunkMayRunStaged = stagedAudio && n >= shortestStagedChunk(block.mode);
        const ControlInputs inputs {
            block, blockValues, glide, params, { &channels[0].line, &channels[1].line }, chunkMayRunStaged, laneWidth
        };
        const float shortestDelay = controlPass.run(n, chunk.cv, inputs);

        StereoOut outs[chunkSize];
        if (chunkMayRunStaged && tapClearsNewest(shortestDelay, n))
            staged.run({ block, laneWidth, controlPass, { &channels[0].ring, &channels[1].ring }, valves, lineSampling,
                         paths, outputMix, chunk.driven, chunk.dry },
                       n, outs);
        else
        {
            if (block.mode == EffectMode::ensemble)
                controlPass.tapDelaysBySample(n);
            for (int i = 0; i < n; ++i)
            {
                const float in[2] = { chunk.dry[0][i], chunk.dry[1][i] };
                const float driven[2] = { chunk.driven[0][i], chunk.driven[1][i] };
                outs[i] = audioStep(in, driven, controlPass.samples()[i]);
            }
        }
        writeOutputs(io, start, n, outs, feed);
    }

    // The newest ring values may wait for their tanh into the next block: every tap still
    // finds them saturated, and a block of a sample or two does not pay for a pass of its own.
    endBlock(numSamples, feed);
}

void Engine::writeOutputs(const BlockIO& io, int start, int n, const StereoOut* outs, EditorFeed& feed)
{
    float shown[chunkSize]; // the audio scope shows output channel 0
    Peak peaks[2];
    const auto writeFour = [&](int i, int count) SOLDRA_INLINE {
        Lanes l, r;
        loadOutputs(outs + i, count, l, r);
        Lanes written = l;
        if (io.numOutputChannels == 1)
        {
            written = (l + r) * 0.5f;
            vec::storeUpToFour(io.output[0] + start + i, written, count);
            peaks[0].meet(written);
        }
        else if (io.numOutputChannels >= 2)
        {
            vec::storeUpToFour(io.output[0] + start + i, l, count);
            vec::storeUpToFour(io.output[1] + start + i, r, count);
            peaks[0].meet(l);
            peaks[1].meet(r);
        }
        vec::storeUpToFour(shown + i, written, count);
    };
    inFours(n, writeFour);
    for (int c = 0; c < 2; ++c)
        outPeak[c] = std::max(outPeak[c], peaks[c].largest());

    feed.audioScope.push(shown, n);
    feed.modScope.push(controlPass.modValues(), n);
}

// Reads samples [start, start + n) of every input before any of their outputs is
// written, so input, CV and output may share host buffers; then runs the input stage.
void Engine::readChunk(const BlockIO& io, int start, int n)
{
    const int lastInput = io.numInputChannels - 1;
    const float* const left = lastInput >= 0 ? io.input[0] + start : nullptr;
    const float* const right = lastInput >= 0 ? io.input[lastInput] + start : nullptr;
    const float* const cv = io.cv != nullptr ? io.cv + start : nullptr;
    Peak inputs, cvs;
    const auto readFour = [&](int i, int count) SOLDRA_INLINE {
        const Lanes l = guarded(loadFour(left == nullptr ? nullptr : left + i, count));
        const Lanes r = guarded(loadFour(right == nullptr ? nullptr : right + i, count));
        const Lanes c = guarded(loadFour(cv == nullptr ? nullptr : cv + i, count));
        inputs.meet(l);
        inputs.meet(r);
        cvs.meet(c);
        vec::storeUpToFour(chunk.dry[0] + i, clamped(l), count);
        vec::storeUpToFour(chunk.dry[1] + i, clamped(r), count);
        vec::storeUpToFour(chunk.cv + i, c, count);
    };
    inFours(n, readFour);
    inputPeak = std::max(inputPeak, inputs.largest());
    cvPeak = std::max(cvPeak, cvs.largest());

    // The input level of each sample, gliding as the control pass will glide it.
    float levels[chunkSize];
    glide.ahead(params.inLevel, blockValues.inLevel, n, levels);
    const float* const dry[2] = { chunk.dry[0], chunk.dry[1] };
    float* const driven[2] = { chunk.driven[0], chunk.driven[1] };
    inputStage.process(dry, levels, n, driven, laneWidth);
}

void Engine::endBlock(int numSamples, EditorFeed& feed)
{
    // Each value stands alone for the editor, so it is stored relaxed: a plain store, where
    // the default ordering would cost a full barrier each, every block.
    // Meters fall by e^-12 per second and jump to any louder block peak.
    const float decay = meterDecay(-12.0f * (float) numSamples / sampleRate, [](float x) { return std::exp(x); });
    const float peaks[4] = { inputPeak, cvPeak, outPeak[0], outPeak[1] };
    for (int k = 0; k < 4; ++k)
    {
        auto& meter = feed.meters[(size_t) k];
        meter.store(std::max(meter.load(std::memory_order_relaxed) * decay, peaks[k]), std::memory_order_relaxed);
    }

    feed.modValue.store(controlPass.modulation.value(), std::memory_order_relaxed);
    feed.delayMs.store(controlPass.delayMs(), std::memory_order_relaxed);
    feed.outputPeak.store(outputMix.peak(), std::memory_order_relaxed);

    // The glow and the stereo read-outs cost a tanh, a root and divisions: for a host's tiny
    // blocks they are worked out at most once a millisecond, far faster than any editor
    // draws them (the first block and every block of a millisecond or more refresh them).
    samplesToReadOuts -= numSamples;
    if (samplesToReadOuts > 0)
        return;
    samplesToReadOuts = readOutSpacing;

    // Glow follows the envelopes of the valve stages that are in the signal path.
    const float envelopes = valves.envelopeInPath();
    const float glow = std::tanh((4.0f * blockValues.overdrive + 1.0f) * envelopes * blockValues.tubeMix);
    feed.glow.store(glow, std::memory_order_relaxed);

    outputMix.endBlock();
    feed.correlation.store(outputMix.correlation(), std::memory_order_relaxed);
    feed.sideAmount.store(outputMix.sideAmount(), std::memory_order_relaxed);
}

} // namespace soldra
