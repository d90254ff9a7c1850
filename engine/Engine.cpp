#include "Engine.h"
#include "LineSteps.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace soldra
{
namespace
{
bool isFiniteSample(float x) { return std::fabs(x) <= 3.402823466e38f; } // false for inf and NaN

float sanitise(float x) { return isFiniteSample(x) ? x : 0.0f; }
} // namespace

void Engine::prepare(float newSampleRate)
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
    laneWidth = vec::widestLanes();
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
    blockValues = values;

    const bool cvActive = cvPresence.beginBlock(io.cv, io.numSamples);
    feed.cvConnected.store(cvActive);

    const float bpm = isFiniteSample(io.bpm) ? std::clamp(io.bpm, 1.0f, 999.0f) : 120.0f;
    block = BlockSwitches::from(values, sampleRate, bpm, cvActive);
    valves.place(block.tubePath);
    paths.place(block.filterPath, block.invertRight);

    controlPass.startBlock(values, block);

    inputPeak = cvPeak = outPeak[0] = outPeak[1] = 0.0f;

    glide.startBlock(params, values);
}

vec::Lanes Engine::valveSample(vec::Lanes taps, const SampleControl& s)
{
    const vec::Lanes g = { s.g[0], s.g[1], s.g[0], s.g[1] };
    const vec::Lanes h = { s.h[0], s.h[1], s.h[0], s.h[1] };
    const vec::Lanes b0 = { s.b0[0], s.b0[1], s.b0[0], s.b0[1] };
    return valves.process(taps, g, h, b0, s.valve, laneWidth, true); // each channel's two valves hear its tap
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

        const ControlInputs inputs {
            block, blockValues, glide, params, { &channels[0].line, &channels[1].line }, stagedAudioAllowed, laneWidth
        };
        const float shortestDelay = controlPass.run(n, chunk.cv, inputs);

        StereoOut outs[chunkSize];
        if (stagedAudioAllowed && tapClearsNewest(shortestDelay, n))
            stagedAudio(n, outs);
        else
        {
            if (block.mode == 2)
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

    saturatePending(); // the ring holds saturated values only between blocks
    endBlock(numSamples, feed);
}

void Engine::writeOutputs(const BlockIO& io, int start, int n, const StereoOut* outs, EditorFeed& feed)
{
    for (int i = 0; i < n; ++i)
    {
        const StereoOut out = outs[i];
        const int at = start + i;
        float written;
        if (io.numOutputChannels == 1)
        {
            written = (out.left + out.right) * 0.5f;
            io.output[0][at] = written;
            outPeak[0] = std::max(outPeak[0], std::fabs(written));
        }
        else
        {
            written = out.left;
            if (io.numOutputChannels >= 2)
            {
                io.output[0][at] = out.left;
                io.output[1][at] = out.right;
                outPeak[0] = std::max(outPeak[0], std::fabs(out.left));
                outPeak[1] = std::max(outPeak[1], std::fabs(out.right));
            }
        }

        feed.audioScope.push(written);
        feed.modScope.push(controlPass.samples()[i].modValue);
    }
}

// Reads samples [start, start + n) of every input before any of their outputs is
// written, so input, CV and output may share host buffers; then runs the input stage.
void Engine::readChunk(const BlockIO& io, int start, int n)
{
    const float* const* input = io.input;
    const int lastInput = io.numInputChannels - 1;
    for (int i = 0; i < n; ++i)
    {
        const float inL = lastInput >= 0 ? sanitise(input[0][start + i]) : 0.0f;
        const float inR = lastInput >= 0 ? sanitise(input[lastInput][start + i]) : 0.0f;
        inputPeak = std::max({ inputPeak, std::fabs(inL), std::fabs(inR) });
        chunk.dry[0][i] = std::clamp(inL, -8.0f, 8.0f);
        chunk.dry[1][i] = std::clamp(inR, -8.0f, 8.0f);
        const float cv = io.cv != nullptr ? sanitise(io.cv[start + i]) : 0.0f;
        cvPeak = std::max(cvPeak, std::fabs(cv));
        chunk.cv[i] = cv;
    }

    // The input level of each sample, gliding as the control pass will glide it.
    float levels[chunkSize];
    glide.ahead(params.inLevel, blockValues.inLevel, n, levels);
    const float* const dry[2] = { chunk.dry[0], chunk.dry[1] };
    float* const driven[2] = { chunk.driven[0], chunk.driven[1] };
    inputStage.process(dry, levels, n, driven, laneWidth);
}

void Engine::endBlock(int numSamples, EditorFeed& feed)
{
    // Meters fall by e^-12 per second and jump to any louder block peak.
    const float decay = std::exp(-12.0f * (float) numSamples / sampleRate);
    const float peaks[4] = { inputPeak, cvPeak, outPeak[0], outPeak[1] };
    for (int k = 0; k < 4; ++k)
        feed.meters[(size_t) k].store(std::max(feed.meters[(size_t) k].load() * decay, peaks[k]));

    // Glow follows the envelopes of the valve stages that are in the signal path.
    const float envelopes = valves.envelopeInPath();
    feed.glow.store(std::tanh((4.0f * blockValues.overdrive + 1.0f) * envelopes * blockValues.tubeMix));

    feed.modValue.store(controlPass.modulation.value());

    outputMix.endBlock();

    feed.delayMs.store(controlPass.delayMs());
    feed.outputPeak.store(outputMix.peak());
    feed.correlation.store(outputMix.correlation());
    feed.sideAmount.store(outputMix.sideAmount());
}

} // namespace soldra
