#include "Engine.h"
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
    modulation.prepare(newSampleRate);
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

    block.cvActive = cvPresence.beginBlock(io.cv, io.numSamples);
    feed.cvConnected.store(block.cvActive);

    block.bpm = isFiniteSample(io.bpm) ? std::clamp(io.bpm, 1.0f, 999.0f) : 120.0f;
    block.mode = (int) values.effectMode;
    block.polarity = values.negative != 0.0f ? -1.0f : 1.0f;
    block.stages = values.range != 0.0f ? 4096.0f : 1024.0f;
    block.invertRight = values.phaseInvert != 0.0f && block.mode == 2;
    block.tubePath = (int) values.tubePath;
    block.filterPath = (int) values.filterPath;
    block.cross = values.cross != 0.0f;
    block.stagesRate = block.stages * sampleRate;
    valves.place(block.tubePath);
    if (block.mode == 1)
    {
        block.maxMs = 10.0f;
        block.spanMs = 9.85f;
    }
    else if (values.range != 0.0f)
    {
        block.maxMs = 200.0f;
        block.spanMs = 199.85f;
    }
    else
    {
        block.maxMs = 20.0f;
        block.spanMs = 19.85f;
    }

    modulation.startBlock(values, block.mode, block.bpm, block.cvActive, block.maxMs);

    inputPeak = cvPeak = outPeak[0] = outPeak[1] = 0.0f;
    unmodulated[0].valid = unmodulated[1].valid = false; // the block's switches may have moved

    glide.startBlock(params, values);
}

// The control of a sample in the order of its random draws: the LFO's (clockStep, before
// this) and then one clock-noise draw per channel, left first.
float Engine::controlStep(float cv, SampleControl& s)
{
    ChannelModulation mods[2];
    for (int c = 0; c < 2; ++c)
        mods[c] = channelModulation(c, cv);
    s.modValue = modulation.value();

    for (int c = 0; c < 2; ++c)
    {
        const ChannelModulation& m = mods[c];
        const bool offsetsAtRest = m.driveOffset == 0.0f && m.feedbackOffset == 0.0f && m.colourOffset == 0.0f;
        UnmodulatedControl& held = unmodulated[c];
        if (! offsetsAtRest || ! held.valid)
        {
            const ValveDrive drive = ValveDrive::from(params.overdrive, m.driveOffset, params.bias);
            held.g = drive.g;
            held.h = drive.h;
            held.b0 = drive.b0;
            held.feedbackGain = feedbackAmount(m.feedbackOffset, drive);
            held.colour = colourCoefficient(m.colourOffset, channels[c].colourCoefficient);
            held.valid = offsetsAtRest;
        }
        s.g[c] = held.g;
        s.h[c] = held.h;
        s.b0[c] = held.b0;
        s.feedbackGain[c] = held.feedbackGain;
        s.colour[c] = held.colour;
        s.mixOffset[c] = m.mix;
    }
    lineControl(mods, s);

    s.valve = ValveMix { params.warmth, params.trim, params.tubeMix };
    s.width = params.width;
    s.dryWet = params.dryWet;
    s.output = params.output;

    const float shortest = std::min(s.delay[0], s.delay[1]);
    if (block.mode != 2)
        return shortest;

    if (tapsDeferred())
    {
        s.lfoPhase[0] = mods[0].p;
        s.lfoPhase[1] = mods[1].p;
        s.fastPhase = modulation.fast();
        s.cvLevel = params.cvLevel;
    }
    else
    {
        float swing[2][ensemble::taps];
        modulation.tapSwings(mods, swing);
        for (int c = 0; c < 2; ++c)
            for (int half = 0; half < 2; ++half)
                s.tapDelays[c][half] = tapDelays(s.delay[c], swing[c], half);
    }
    return shortest - ensemble::reachBelowDelay(params.cvLevel, sampleRate);
}

float Engine::feedbackInput(int c, float driven, const SampleControl& s) const
{
    const int source = block.cross ? 1 - c : c;
    return driven + s.feedbackGain[c] * channels[source].paths.returned();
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
    const float w[2] = { feedbackInput(0, driven[0], s), feedbackInput(1, driven[1], s) };
    for (int c = 0; c < 2; ++c)
        channels[c].ring.write(channels[c].line.sample(w[c], s.clockA[c], s.clockStep[c], s.noise[c]));
    if (channels[0].ring.pending() == BbdRing::pendingLimit)
        saturatePending();

    const float taps[2] = { lineOutput(channels[0], s, 0), lineOutput(channels[1], s, 1) };
    const vec::Lanes valveOut = valveSample(vec::Lanes { taps[0], taps[1], taps[0], taps[1] }, s);

    float wet[2];
    for (int c = 0; c < 2; ++c)
    {
        WetPaths& paths = channels[c].paths;
        paths.returnPath(valveOut[ValveBank::returnLane + c], s.colour[c], block.filterPath);
        wet[c] = paths.outputPath(valveOut[ValveBank::outputLane + c], s.colour[c], block.filterPath,
                                  c == 1 && block.invertRight);
    }

    const StereoOut out = outputMix.mix(wet, in, s.width, s.dryWet, s.mixOffset, s.output);
    outputMix.measure(out);
    return out;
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

        float shortestDelay = 1e30f;
        for (int i = 0; i < n; ++i)
        {
            if (glide.step(params, blockValues))
                unmodulated[0].valid = unmodulated[1].valid = false;
            modulation.clockStep(params.modFreq, random);
            delayMs = baseDelayMs();
            shortestDelay = std::min(shortestDelay, controlStep(chunk.cv[i], chunk.control[i]));
        }
        if (block.mode == 2 && tapsDeferred())
            deferredTapDelays(n);

        StereoOut outs[chunkSize];
        if (stagedAudioAllowed && tapClearsNewest(shortestDelay, n))
            stagedAudio(n, outs);
        else
            for (int i = 0; i < n; ++i)
            {
                const float in[2] = { chunk.dry[0][i], chunk.dry[1][i] };
                const float driven[2] = { chunk.driven[0][i], chunk.driven[1][i] };
                outs[i] = audioStep(in, driven, chunk.control[i]);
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
        feed.modScope.push(chunk.control[i].modValue);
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

    feed.modValue.store(modulation.value());

    outputMix.endBlock();

    feed.delayMs.store(delayMs);
    feed.outputPeak.store(outputMix.peak());
    feed.correlation.store(outputMix.correlation());
    feed.sideAmount.store(outputMix.sideAmount());
}

} // namespace soldra
