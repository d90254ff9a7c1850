#include "Render.h"

#include <chrono>
#include <cmath>

namespace validate
{
Input noise(int samples, unsigned seed, float level)
{
    Input input;
    input.main.setSize(2, samples);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> white(-level, level);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            input.main.setSample(ch, i, white(random));
    return input;
}

Input silence(int samples)
{
    Input input;
    input.main.setSize(2, samples);
    input.main.clear();
    return input;
}

Input burst(int samples, unsigned seed)
{
    Input input = noise(samples, seed);
    const int start = std::min(samples, samples / 4);
    input.main.clear(start, samples - start);
    return input;
}

void prepare(juce::AudioPluginInstance& instance, double sampleRate, int maximumBlock)
{
    instance.setRateAndBufferSizeDetails(sampleRate, maximumBlock);
    instance.prepareToPlay(sampleRate, maximumBlock);
}

namespace
{
bool reactivate = false;
}

void resetByReactivating(bool on) { reactivate = on; }

void resetLikeAHost(juce::AudioPluginInstance& instance)
{
    if (! reactivate)
    {
        instance.reset();
        return;
    }
    const double rate = instance.getSampleRate();
    const int block = instance.getBlockSize();
    instance.releaseResources();
    instance.prepareToPlay(rate, block);
}

namespace
{
int sideChainChannel(juce::AudioPluginInstance& instance)
{
    if (instance.getBusCount(true) < 2 || instance.getChannelCountOfBus(true, 1) < 1)
        return -1;
    return instance.getChannelIndexInProcessBlockBuffer(true, 1, 0);
}

// One block: input copied into the process buffer, processed (counted), output copied out.
void processBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, const Input& input, int from,
                  int length, juce::AudioBuffer<float>* out, AudioThreadCalls& calls)
{
    buffer.setSize(buffer.getNumChannels(), length, false, false, true);
    buffer.clear();
    const int mainIn = instance.getBusCount(true) > 0 ? instance.getChannelCountOfBus(true, 0) : 0;
    for (int ch = 0; ch < mainIn; ++ch)
        buffer.copyFrom(instance.getChannelIndexInProcessBlockBuffer(true, 0, ch), 0, input.main,
                        std::min(ch, input.main.getNumChannels() - 1), from, length);
    const int side = sideChainChannel(instance);
    if (side >= 0 && input.sideChain.getNumChannels() > 0)
        buffer.copyFrom(side, 0, input.sideChain, 0, from, length);

    juce::MidiBuffer midi;
    const AudioThreadCalls before = countedOnThisThread();
    {
        CountingScope counting;
        instance.processBlock(buffer, midi);
    }
    const AudioThreadCalls after = countedOnThisThread();
    calls.heap += after.heap - before.heap;
    calls.locks += after.locks - before.locks;
    calls.hostHeap += after.hostHeap - before.hostHeap;
    calls.hostLocks += after.hostLocks - before.hostLocks;
    ++calls.processCalls;

    if (out != nullptr)
    {
        const int mainOut = instance.getBusCount(false) > 0 ? instance.getChannelCountOfBus(false, 0) : 0;
        for (int ch = 0; ch < 2; ++ch)
            out->copyFrom(ch, from, buffer,
                          instance.getChannelIndexInProcessBlockBuffer(false, 0, std::min(ch, mainOut - 1)), 0, length);
    }
}

int processChannels(juce::AudioPluginInstance& instance)
{
    return std::max(1, std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()));
}
} // namespace

Rendered render(juce::AudioPluginInstance& instance, const Input& input, int blockSize, const std::vector<int>& sizes)
{
    const int samples = input.main.getNumSamples();
    Rendered result;
    result.out.setSize(2, samples);
    result.out.clear();
    int largest = blockSize;
    for (int size : sizes)
        largest = std::max(largest, size);
    juce::AudioBuffer<float> buffer(processChannels(instance), largest);
    size_t next = 0;
    for (int from = 0; from < samples;)
    {
        int length = blockSize;
        if (! sizes.empty())
            length = sizes[next++ % sizes.size()];
        length = std::min(length, samples - from);
        processBlock(instance, buffer, input, from, length, &result.out, result.calls);
        from += length;
    }
    return result;
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

float peak(const juce::AudioBuffer<float>& buffer, int from)
{
    float largest = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(buffer.getSample(ch, i)));
    return largest;
}

double rms(const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample(ch, i) * buffer.getSample(ch, i);
    const int count = buffer.getNumChannels() * buffer.getNumSamples();
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < std::min(a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min(a.getNumSamples(), b.getNumSamples()); ++i)
        {
            const float d = std::abs(a.getSample(ch, i) - b.getSample(ch, i));
            if (! (d <= largest)) // a NaN on one side counts as the largest difference
                largest = std::isfinite(d) ? d : INFINITY;
        }
    return largest;
}

AudioThread::AudioThread(juce::AudioPluginInstance& p, std::function<void(std::mt19937&)> automation)
    : instance(p), onBlock(std::move(automation)), thread([this] { run(); })
{}

AudioThread::~AudioThread() { stop(); }

void AudioThread::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void AudioThread::run()
{
    constexpr int block = 256;
    const Input input = noise(block * 64, 7);
    juce::AudioBuffer<float> buffer(processChannels(instance), block);
    juce::AudioBuffer<float> out(2, input.main.getNumSamples());
    std::mt19937 random(11);
    AudioThreadCalls calls;
    for (int n = 0; ! stopping; ++n)
    {
        if (onBlock)
            onBlock(random);
        const int from = (n % 64) * block;
        processBlock(instance, buffer, input, from, block, &out, calls);
        heap = calls.heap;
        locks = calls.locks;
        hostHeap = calls.hostHeap;
        hostLocks = calls.hostLocks;
        processCalls = calls.processCalls;
        const float loud = peak(buffer);
        if (! allFinite(buffer))
            nonFinite = true;
        else if (loud > largest)
            largest = loud;
        ++processed;
        // 256 frames at 48 kHz last 5.3 ms: a quarter of that.
        std::this_thread::sleep_for(std::chrono::microseconds(1300));
    }
}

namespace
{
const char* excusedHostHeap = nullptr;
}

void excuseHostHeapCalls(const char* exception) { excusedHostHeap = exception; }

juce::String describeCalls(const AudioThreadCalls& calls)
{
    juce::StringArray found;
    if (calls.heap > 0)
        found.add(juce::String((juce::int64) calls.heap) + " heap calls from the plug-in's code");
    if (calls.hostHeap > 0 && excusedHostHeap == nullptr)
        found.add(juce::String((juce::int64) calls.hostHeap) + " heap calls from the hosting code alone");
    return found.joinIntoString(", ");
}

juce::String describeLocks(const AudioThreadCalls& calls)
{
    return juce::String((juce::int64) calls.locks) + " lock calls from the plug-in's binary and "
           + juce::String((juce::int64) calls.hostLocks) + " from the hosting code alone in "
           + juce::String((juce::int64) calls.processCalls) + " process calls";
}
} // namespace validate
