#pragma once
// soldra::Engine: the per-sample model of the effect. Plain C++, no framework.

#include "EditorFeed.h"
#include "Parameters.h"

#include <cstdint>
#include <vector>

namespace soldra
{
// One host block as the engine sees it. Input, CV and output may alias the same host
// buffer: sample i of every input is read before sample i of the output is written.
struct BlockIO
{
    const float* const* input = nullptr; // main input channels
    int numInputChannels = 0;
    const float* cv = nullptr;           // "CV In" channel 0, nullptr when the bus has none
    float* const* output = nullptr;      // main output channels
    int numOutputChannels = 0;
    int numSamples = 0;
    float bpm = 120.0f;                  // host tempo, already clamped to [1, 999]
};

class Engine
{
public:
    Engine();

    // The only place that allocates: sizes and clears the delay rings for the rate.
    void prepare(float newSampleRate);

    // Runs one block (the caller has set denormal flushing) and publishes the feed.
    void process(const BlockValues& values, const BlockIO& io, EditorFeed& feed);

    // --- state, public so tests can look at it ---
    float sampleRate = 48000.0f;
    BlockValues blockValues = BlockValues::defaults();
    std::vector<float> buffers[2];
    bool paramsReady = false;
};

} // namespace soldra
