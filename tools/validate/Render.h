#pragma once
// Running audio through an instance: offline renders on the calling thread, and a running
// audio thread that processes until stopped. Every process call is counted for heap and lock
// calls (AudioThreadCounter).

#include "AudioThreadCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

namespace validate
{
// The stereo signal a render feeds in, and the side-chain ("CV In") signal beside it.
struct Input
{
    juce::AudioBuffer<float> main;
    juce::AudioBuffer<float> sideChain; // one channel, or none: a silent side-chain
};

Input noise(int samples, unsigned seed, float level = 0.5f);
Input silence(int samples);
// A noise burst followed by silence, so delays, feedback and tails are heard.
Input burst(int samples, unsigned seed);

// Prepares for rate and the largest block, the buses as they are.
void prepare(juce::AudioPluginInstance&, double sampleRate, int maximumBlock);

// Resets a prepared instance to its initial state, the way a host of its format does: JUCE's
// VST3 host through reset() (the component deactivated and activated again). JUCE's LV2 host
// has no reset() (AudioProcessor's, which does nothing), so an LV2 instance is deactivated and
// activated again, as LV2 defines a reset (releaseResources, then prepareToPlay at its rate and
// block size): the named exception juce-lv2-host-no-reset.
void resetLikeAHost(juce::AudioPluginInstance&);
void resetByReactivating(bool); // set for the LV2 format

struct Rendered
{
    juce::AudioBuffer<float> out; // the main output's two channels
    AudioThreadCalls calls;       // heap and lock calls made inside process
};

// Processes input in blocks of blockSize (a sequence of sizes, cycled, when given).
Rendered render(juce::AudioPluginInstance&, const Input&, int blockSize, const std::vector<int>& sizes = {});

bool allFinite(const juce::AudioBuffer<float>&);
float peak(const juce::AudioBuffer<float>&, int from = 0);
double rms(const juce::AudioBuffer<float>&);
float largestDifference(const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&);

// Processes noise on a thread of its own, in blocks of 256, until stopped, at about four times
// real time. onBlock, if given, runs on that thread before each block (a host's automation).
class AudioThread
{
public:
    AudioThread(juce::AudioPluginInstance&, std::function<void(std::mt19937&)> onBlock = {});
    ~AudioThread();
    void stop();

    int blocks() const { return processed.load(); }
    bool finite() const { return ! nonFinite.load(); }
    float loudest() const { return largest.load(); }
    AudioThreadCalls calls() const
    {
        return { heap.load(), locks.load(), hostHeap.load(), hostLocks.load(), processCalls.load() };
    }

private:
    void run();

    juce::AudioPluginInstance& instance;
    std::function<void(std::mt19937&)> onBlock;
    std::atomic<bool> stopping { false }, nonFinite { false };
    std::atomic<int> processed { 0 };
    std::atomic<float> largest { 0.0f };
    std::atomic<std::uint64_t> heap { 0 }, locks { 0 }, hostHeap { 0 }, hostLocks { 0 }, processCalls { 0 };
    std::thread thread;
};

// The heap calls in process, for a failure message; empty when there are none.
juce::String describeCalls(const AudioThreadCalls&);
// Heap calls the hosting code makes on its own (no plug-in code on the stack) are not counted
// from then on, under the named exception (PluginHost.cpp says why).
void excuseHostHeapCalls(const char* exception);
// The lock calls in process, for a note. They are counted, not failed: the framework's
// plug-in clients (JUCE's VST3 and LV2 wrappers, in the plug-in's binary) take the
// processor's callback lock around every processBlock and a parameter's listener lock for
// every value a host sends, and JUCE's hosting takes its own; none of them can be told apart
// from a lock of the plug-in's own code here (the soak test counts inside processBlock).
juce::String describeLocks(const AudioThreadCalls&);
} // namespace validate
