#pragma once
// oracle::Engine: the straightforward scalar engine, kept unchanged in its arithmetic as
// the reference the fast soldra::Engine is compared against. Built into the tests and the
// engine benchmark, never into the plug-in.
//
// Per sample: input guard and peaks, parameter glide, modulation clocks, base delay,
// then for each of the two engine channels modulation -> drive/feedback -> input stage
// -> BBD line -> return path (valve, filter) and output path (valve, filter), then
// width, mix, output gain and soft clip. The stages live in their own files:
// Modulation.cpp, InputStage.cpp, the line taps of Engine.cpp, ValveBank.cpp, WetPaths.h.

#include "engine/CvPresence.h" // when "CV In" counts as connected: the same rule as the product
#include "engine/EditorFeed.h"
#include "engine/Parameters.h"

#include <cstdint>
#include <vector>

namespace oracle
{
using soldra::BlockValues;
using soldra::EditorFeed;
namespace slot = soldra::slot;

// One host block as the engine sees it. Input, CV and output may alias the same host
// buffer: sample i of every input is read before sample i of the output is written.
struct BlockIO
{
    const float* const* input = nullptr; // main input channels
    int numInputChannels = 0;
    const float* cv = nullptr;      // "CV In" channel 0, nullptr when the bus has none
    float* const* output = nullptr; // main output channels
    int numOutputChannels = 0;
    int numSamples = 0;
    float bpm = 120.0f; // host tempo, already clamped to [1, 999]
};

// The continuous parameters that glide per sample, in this order.
// clang-format off
#define ORACLE_SMOOTHED_PARAMETERS(X)                                                     \
    X(delayTime) X(feedback) X(overdrive) X(colour) X(modFreq) X(cvLevel) X(width)        \
    X(bias) X(warmth) X(tubeMix) X(trim) X(amount) X(inLevel) X(dryWet) X(output)
// clang-format on

struct ParamSnapshot
{
#define ORACLE_MEMBER(name) float name = 0.0f;
    ORACLE_SMOOTHED_PARAMETERS(ORACLE_MEMBER)
#undef ORACLE_MEMBER

    static ParamSnapshot from(const BlockValues& v)
    {
        ParamSnapshot s;
#define ORACLE_COPY(name) s.name = v.name;
        ORACLE_SMOOTHED_PARAMETERS(ORACLE_COPY)
#undef ORACLE_COPY
        return s;
    }
};

struct TubeState
{
    float envelope = 0.0f;
    float lastInput = 0.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float dcState = 0.0f;
};

struct ChannelState
{
    std::vector<float> buffer; // the BBD ring
    int writeIndex = 0;
    float aa1 = 0.0f, aa2 = 0.0f;
    float reconstruct = 0.0f;
    float clockPhase = 0.0f;
    float heldSample = 0.0f;
    float aa2Prev = 0.0f;
    float delaySamples = 0.0f; // 0: not set yet
    float outFilter = 0.0f;
    float returnFilter = 0.0f;
    float returnSample = 0.0f; // previous sample's return, in [-1, 1]
    TubeState outTube;
    TubeState returnTube;
    float inputLowpass = 0.0f;
    float inputEnvelope = 0.0f;
};

// One channel's modulation for one sample.
struct ChannelModulation
{
    float v = 0.0f; // modulation value in [-1, 1]
    float p = 0.0f; // unwrapped LFO phase of the channel
    float feedbackOffset = 0.0f;
    float colourOffset = 0.0f;
    float driveOffset = 0.0f;
    float timeOffsetMs = 0.0f;
    float mix = 0.0f;     // dry/wet offset
    float depthMs = 0.0f; // delay-time swing
};

// The valve drive of one channel and sample, shared by both valve instances.
struct ValveDrive
{
    float g = 1.0f; // input gain
    float h = 1.0f; // output gain
    float gh = 1.0f;
    float b0 = 0.0f; // bias base
};

class Engine
{
public:
    Engine();

    // The only place that allocates: sizes and clears the delay rings for the rate.
    void prepare(float newSampleRate);

    // Runs one block (the caller has set denormal flushing) and publishes the feed.
    void process(const BlockValues& values, const BlockIO& io, EditorFeed& feed);

    // --- state (public so tests can look at it), in the model's order ---
    float modValue = 0.0f;
    ChannelState channels[2];
    float sampleRate = 48000.0f;
    float lfoPhase = 0.0f;
    float fastPhase = 0.0f;
    float randomNow = 0.0f;
    float randomPrev = 0.0f;
    float delayMs = 0.0f;
    float outputPeak = 0.0f;
    float correlation = 0.0f;
    float sideAmount = 0.0f;
    uint32_t randomState = 101;
    double meanLL = 0.0, meanRR = 0.0, meanLR = 0.0;
    ParamSnapshot params = ParamSnapshot::from(BlockValues::defaults());
    bool paramsReady = false;

    BlockValues blockValues = BlockValues::defaults();
    soldra::CvPresence cvPresence;

    // Block constants.
    struct BlockConstants
    {
        int mode = 0; // 0 delay, 1 flanger, 2 ensemble
        int targetIndex = 0;
        int shapeIndex = 0;
        float polarity = 1.0f;
        float stages = 1024.0f;
        bool invertRight = false;
        int tubePath = 0;      // 0 both, 1 output only, 2 return only
        int filterPath = 0;    // the same three placements
        bool cross = false;    // feedback from the other channel
        bool cvActive = false; // "CV In" drives the modulation this block
        float bpm = 120.0f;
        float maxMs = 20.0f;   // the voicing's longest delay
        float spanMs = 19.85f; // maxMs - 0.15
    } block;

    // --- stages (public so tests can drive them one at a time) ---

    // Modulation.cpp
    float nextRandom();
    void clockStep();
    float lfoShape(int index, float x) const;
    ChannelModulation channelModulation(int c, float cv);
    float tapModulation(int k, const ChannelModulation& mod) const;

    // ValveBank.cpp
    ValveDrive valveDrive(float driveOffset) const;
    float valveStage(TubeState& state, float x, const ValveDrive& drive) const;

    // InputStage.cpp
    float feedbackAmount(float feedbackOffset, const ValveDrive& drive) const;
    float inputStage(ChannelState& ch, float in) const;
    static float limitReturn(float r);

    // the line taps (Engine.cpp)
    float baseDelayMs() const;
    float lineStep(ChannelState& ch, float w, const ChannelModulation& mod);
    static float readTap(const ChannelState& ch, float delay);

    // ColourMix.cpp
    float colourCoefficient(float colourOffset) const;
    static float softClip(float out);
    struct StereoOut
    {
        float left, right;
    };
    StereoOut mix(const float wet[2], const float dry[2], const float mixMod[2]) const;
    void updateStatistics(StereoOut out);

private:
    void startBlock(const BlockValues& values, const BlockIO& io, EditorFeed& feed);
    void smoothParameters();
    StereoOut processSample(const float in[2], float cv);
    float processChannel(int c, float in, float cv, const float feedbackPrev[2], float mixMod[2]);
    void endBlock(int numSamples, EditorFeed& feed);

    float inputPeak = 0.0f, cvPeak = 0.0f, outPeak[2] = { 0.0f, 0.0f };
};

} // namespace oracle
