#pragma once
// soldra::Engine: the effect's signal engine. Plain C++, no framework; the processor holds
// one by value, calls prepare() when the rate changes and process() once per host block.
//
// The engine is a thin façade over small stage classes, each owning its state and handed
// what it reads (parameters, the block's switches, the lane width) per call:
//   Glide (Glide.h)             the smoothed parameters' glide toward the block's values
//   Modulation, RandomSequence  LFO, fast oscillator, random steps, "CV In", routing
//   InputStage                  input level, drive and darkening in front of the line
//   LineClock                   the delay's glide, the clock it sets, the clocked sampling
//   BbdRing                     the line's memory: writes, pending saturation, taps
//   ValveBank                   the four valves: return and output valve of each channel
//   WetPaths, OutputMix         return and output paths; width, mix, limiter, statistics
// The engine keeps the block's switches, the chunk's buffers and the control that joins
// the stages: valve drive, feedback gain, colour and the ensemble's tap delays.
//
// process() runs the block in chunks of up to chunkSize samples, each in three passes:
// - the input pass guards, clamps and meters the chunk's input and CV and runs the input
//   stage (drive and darkening), which hears the input alone, never the feedback;
// - the control pass works out every sample's SampleControl from the parameters, the
//   modulation and the random sequence alone, never from the audio: parameter glide,
//   modulation clocks and routing, valve drive, feedback gain, colour, the line's delay
//   glide and clock, and (ensemble) the six tap delays;
// - the audio pass then runs the line, the valves, the return and output paths and the
//   mix. Where no tap of the chunk reaches the chunk's own writes (tapClearsNewest), it
//   runs stage by stage, each stage over the whole chunk (StagedAudio.cpp); otherwise
//   sample by sample (audioStep), each sample's taps hearing the samples just written.
//   Both schedules compute every value by the same expressions, so the same bits.
// The two channels meet only through the previous sample's returns (cross feedback).
// Engine.cpp holds the passes, StagedAudio.cpp the stage-by-stage schedule; the control
// the engine works out lives in Modulation.cpp (ensemble taps), BbdLine.cpp (the line's
// delay and clock), Feedback.cpp and Colour.cpp. EnsembleChunk.cpp runs the ensemble's
// tap delays and taps of a whole chunk several samples to a vector.

#include "BbdRing.h"
#include "CvPresence.h"
#include "EditorFeed.h"
#include "EnsembleTaps.h"
#include "Glide.h"
#include "InputStage.h"
#include "LineClock.h"
#include "Memo.h"
#include "Modulation.h"
#include "OutputMix.h"
#include "Parameters.h"
#include "ValveBank.h"
#include "VectorMath.h"

#include <cstdint>
#include <cstring>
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

// One channel's stages from the line's input to its wet output.
struct ChannelState
{
    LineClock line;
    BbdRing ring;
    WetPaths paths;
    Memo colourCoefficient; // the colour filters' coefficient, by colour
};

// Everything of one sample that follows from the parameters, the modulation and the
// random sequence alone, never from the audio: the control pass works it out for a whole
// chunk before the chunk's audio runs.
struct SampleControl
{
    float feedbackGain[2];
    float g[2], h[2], b0[2]; // valve drive per channel
    float colour[2];         // the colour filters' coefficient
    float mixOffset[2];
    float noise[2];          // clock noise before it fades on quiet signals
    float clockA[2], clockStep[2];
    float delay[2];          // the line's delay in samples
    vec::Lanes tapDelays[2][2]; // ensemble: the six taps' delays (lanes 6 and 7 spare)
    float lfoPhase[2], fastPhase, cvLevel; // what the ensemble's sine taps start from
    ValveMix valve;
    float width, dryWet, output;
    float modValue;
};

class Engine
{
public:
    // The only place that allocates: sizes and clears the delay rings for the rate.
    void prepare(float newSampleRate);

    // Runs one block (the caller has set denormal flushing) and publishes the feed.
    void process(const BlockValues& values, const BlockIO& io, EditorFeed& feed);

    // --- the stages and their inputs (public so tests can look at them), in signal order ---
    BlockValues blockValues = BlockValues::defaults();
    ParamSnapshot params = ParamSnapshot::from(BlockValues::defaults()); // the gliding values
    Glide glide;
    Modulation modulation;
    RandomSequence random;
    InputStage inputStage;
    float delayMs = 0.0f; // the base delay before modulation
    ChannelState channels[2];
    ValveBank valves;
    OutputMix outputMix;
    float sampleRate = 48000.0f;

    // How wide the vector maths may run on this processor.
    vec::LaneWidth laneWidth = vec::LaneWidth::four;
    // Chunks run stage by stage wherever the delays allow, the ensemble's taps worked out
    // a chunk at a time (off: always sample by sample, for tests that compare the two).
    bool stagedAudioAllowed = true;

    CvPresence cvPresence;

    // Block constants.
    struct BlockConstants
    {
        int mode = 0;           // 0 delay, 1 flanger, 2 ensemble
        float polarity = 1.0f;
        float stages = 1024.0f;
        bool invertRight = false;
        int tubePath = 0;       // 0 both, 1 output only, 2 return only
        int filterPath = 0;     // the same three placements
        bool cross = false;     // feedback from the other channel
        bool cvActive = false;  // "CV In" drives the modulation this block
        float stagesRate = 0.0f; // stages x sample rate: the clock of a one-sample delay
        float bpm = 120.0f;
        float maxMs = 20.0f;    // the voicing's longest delay
        float spanMs = 19.85f;  // maxMs - 0.15
    } block;

    // --- the control that joins the stages (public so tests can drive it) ---

    // Modulation.cpp
    ChannelModulation channelModulation(int c, float cv)
    {
        return modulation.channel(c, cv, params.amount, params.cvLevel);
    }
    float tapModulation(int k, const ChannelModulation& mod) const;
    // The ensemble with the sine and no CV: the taps' phases, sines and swings depend on
    // nothing but each sample's LFO phases, so the whole chunk's are worked out together.
    bool tapsDeferred() const;
    // Fills the tap delays of n samples of the chunk, tap by tap (Chunk::tapDelays).
    void deferredTapDelays(int n);

    // Feedback.cpp
    float feedbackAmount(float feedbackOffset, const ValveDrive& drive) const;

    static constexpr int chunkSize = 64;
    static_assert(chunkSize <= InputStage::maxSamples, "the input stage takes a whole chunk");
    static_assert(chunkSize <= Modulation::chunkSize, "the modulation looks a whole chunk ahead");

    // BbdLine.cpp
    float baseDelayMs() const;
    // The line's control for one sample: clock noise draws, delay glide and clock.
    void lineControl(const ChannelModulation mods[2], SampleControl& s);
    // The ensemble's six tap delays above the channel delay (Modulation::tapSwings).
    vec::Lanes tapDelays(float delay, const float* tapSwing, int half) const;
    // The line's tap after this sample's write, its pending values saturated first if the
    // tap may reach them.
    float lineOutput(ChannelState& ch, const SampleControl& s, int c);

    // Colour.cpp
    float colourCoefficient(float colourOffset) const;
    // The same through the channel's memo of the last colour.
    float colourCoefficient(float colourOffset, Memo& memo) const;

private:
    void startBlock(const BlockValues& values, const BlockIO& io, EditorFeed& feed);
    void readChunk(const BlockIO& io, int start, int n);
    // The control of one sample; returns a delay no tap of the sample reads below.
    float controlStep(float cv, SampleControl& s);
    // The audio of one sample after its control.
    StereoOut audioStep(const float in[2], const float driven[2], const SampleControl& s);
    // The audio of a whole chunk stage by stage, when no tap reaches into the chunk's own
    // writes (StagedAudio.cpp): the same arithmetic as audioStep sample by sample.
    void stagedAudio(int n, StereoOut* outs);
    // Channel c's averaged ensemble taps of the chunk's n samples at the write positions
    // writes[0..n) (the array holds whole passes of the widest vector).
    void ensembleTaps(int c, int* writes, int n, float* taps);
    // The chunk's tap delays from Chunk::tapDelays into each sample's control, and back.
    void tapDelaysBySample(int n);
    void tapDelaysByTap(int n);
    void writeOutputs(const BlockIO& io, int start, int n, const StereoOut* outs, EditorFeed& feed);
    float feedbackInput(int c, float driven, const SampleControl& s) const;
    vec::Lanes valveSample(vec::Lanes taps, const SampleControl& s);
    void endBlock(int numSamples, EditorFeed& feed);
    void saturatePending() { BbdRing::saturatePending(channels[0].ring, channels[1].ring, laneWidth); }

    float inputPeak = 0.0f, cvPeak = 0.0f, outPeak[2] = { 0.0f, 0.0f };

    // The input a chunk at a time, read ahead of the per-sample loop: guarded and clamped
    // (the dry signal), through the input stage, and the CV.
    struct Chunk
    {
        float dry[2][chunkSize];
        float driven[2][chunkSize];
        float cv[chunkSize];
        SampleControl control[chunkSize];
        // Ensemble: tapDelays[c][k][i] is channel c's tap k's delay at sample i, the layout
        // the staged taps read (the deferred taps write it; tapDelaysByTap fills it from the
        // samples' control otherwise).
        alignas(64) float tapDelays[2][ensemble::taps][chunkSize];
        // The four valves' run over the chunk (stagedAudio).
        vec::Lanes valveIn[chunkSize], valveG[chunkSize], valveH[chunkSize], valveB0[chunkSize];
        ValveMix valveMix[chunkSize];
        static constexpr int steps = ValveBank::steps;
        vec::Lanes shaper[chunkSize * steps * 2], shaped[chunkSize * steps], atans[chunkSize * steps];
        vec::Lanes valveOut[chunkSize];
    } chunk;

    // Results of costly functions of settled values (see Memo).
    mutable Memo delayCurve, colourCoefficientMemo;

    // A channel's drive, feedback gain and colour while no modulation offsets them: they
    // follow from the parameters alone, so they hold until a parameter or a block's
    // switches move.
    struct UnmodulatedControl
    {
        bool valid = false;
        float g = 0.0f, h = 0.0f, b0 = 0.0f, feedbackGain = 0.0f, colour = 0.0f;
    } unmodulated[2];
};

} // namespace soldra
