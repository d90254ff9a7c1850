#pragma once
// soldra::Engine: the effect's signal engine. Plain C++, no framework; the processor holds
// one by value, calls prepare() when the rate changes and process() once per host block.
//
// The engine is a thin façade over small classes, each owning its state and handed what it
// reads per call:
//   BlockSwitches (BlockSwitches.h)  the block's voicing, range, paths and tempo, from the
//                                    block's values, the rate, the host tempo and "CV In"
//   Glide (Glide.h)                  glides the smoothed parameters toward the block's values
//   ControlPass (ControlPass.h)      the control of every sample, from the switches, the
//                                    gliding parameters and the block's values; it owns the
//                                    modulation sources (Modulation, RandomSequence) and
//                                    steps the glide and the line clocks' delay glide
//   InputStage                       input level, drive and darkening, from the dry input
//                                    and the input level's glide
//   LineClock                        the delay's glide and the clock it sets
//   LineSampling                     the clocked sampling of both channels' line input
//   BbdRing                          the line's memory: writes, pending saturation, taps
//   ValveBank                        the four valves: return and output valve of each channel
//   WetPaths, OutputMix              both channels' return and output paths; width, mix,
//                                    limiter, statistics
// The audio-side stages read only each sample's SampleControl, the switches and the lane
// width. The engine keeps the switches, the chunk's audio buffers and the meters.
//
// process() runs the block in chunks of up to chunkSize samples, each in three passes:
// - the input pass guards, clamps and meters the chunk's input and CV and runs the input
//   stage (drive and darkening), which hears the input alone, never the feedback;
// - the control pass (ControlPass::run) works out every sample's SampleControl from the
//   parameters, the modulation and the random sequence alone, never from the audio:
//   parameter glide, modulation clocks and routing, valve drive, feedback gain, colour,
//   the line's delay glide and clock, and (ensemble) the six tap delays, with the sine and
//   no CV a whole chunk's at a time;
// - the audio pass then runs the line, the valves, the return and output paths and the
//   mix. Where no tap of the chunk reaches the chunk's own writes (tapClearsNewest), it
//   runs stage by stage, each stage over the whole chunk (StagedAudio.cpp); otherwise
//   sample by sample (audioStep), each sample's taps hearing the samples just written.
//   Both schedules compute every value by the same expressions, so the same bits.
// The two channels meet only through the previous sample's returns (cross feedback).
// Engine.cpp holds the input pass and the sample-by-sample schedule with its line taps,
// StagedAudio.cpp the stage-by-stage schedule, LineSteps.h the steps around the line both
// run; ControlPass.cpp the control pass, TapLayouts the ensemble's tap delays in either
// schedule's layout, Modulation.cpp the modulation sources; EnsembleChunk.cpp runs the
// ensemble's tap delays and taps of a whole chunk several samples to a vector.

#include "BbdRing.h"
#include "BlockSwitches.h"
#include "ControlPass.h"
#include "CvPresence.h"
#include "EditorFeed.h"
#include "Glide.h"
#include "InputStage.h"
#include "LineClock.h"
#include "LineSampling.h"
#include "Modulation.h"
#include "OutputMix.h"
#include "StagedAudio.h"
#include "Parameters.h"
#include "ValveBank.h"
#include "VectorMath.h"
#include "WetPaths.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace soldra
{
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

// One channel's delay: its clock and its memory.
struct ChannelState
{
    LineClock line;
    BbdRing ring;
};

class Engine
{
public:
    // How the engine runs; the sound is the same bit for bit whatever is chosen.
    struct Options
    {
        // The vector maths' lane width: empty runs as wide as this processor allows; a width
        // given runs at most that wide (never wider than the processor allows).
        std::optional<vec::LaneWidth> laneWidth;
        // Chunks run stage by stage wherever the delays allow, the ensemble's taps worked
        // out a chunk at a time (off: always sample by sample).
        bool stagedAudio = true;
    };

    // The only place that allocates: sizes and clears the delay rings for the rate, and
    // picks the lane width the processor's features allow.
    void prepare(float newSampleRate);
    void prepare(float newSampleRate, const Options& newOptions);

    // Runs one block (the caller has set denormal flushing) and publishes the feed.
    void process(const BlockValues& values, const BlockIO& io, EditorFeed& feed);

    static_assert(chunkSize <= InputStage::maxSamples, "the input stage takes a whole chunk");

private:
    friend struct EngineProbe; // what the tests look at (tests/support/EngineProbe.h)

    void startBlock(const BlockValues& values, const BlockIO& io, EditorFeed& feed);
    void readChunk(const BlockIO& io, int start, int n);
    // The audio of one sample after its control.
    StereoOut audioStep(const float in[2], const float driven[2], const SampleControl& s);
    // The line's tap after this sample's write, its pending values saturated first if the
    // tap may reach them.
    float lineOutput(ChannelState& ch, const SampleControl& s, int c);
    void writeOutputs(const BlockIO& io, int start, int n, const StereoOut* outs, EditorFeed& feed);
    vec::Lanes valveSample(vec::Lanes taps, const SampleControl& s);
    void endBlock(int numSamples, EditorFeed& feed);
    void saturatePending() { BbdRing::saturatePending(channels[0].ring, channels[1].ring, laneWidth); }

    // The stages and their inputs, in signal order.
    BlockValues blockValues = BlockValues::defaults();
    ParamSnapshot params = ParamSnapshot::from(BlockValues::defaults()); // the gliding values
    Glide glide;
    ControlPass controlPass; // the modulation sources and every sample's SampleControl
    InputStage inputStage;
    LineSampling lineSampling; // both channels, lane by lane
    ChannelState channels[2];
    ValveBank valves;
    WetPaths paths; // both channels, lane by lane
    OutputMix outputMix;
    float sampleRate = 48000.0f;

    // What the options chose: how wide the vector maths run (the options' width within what
    // the processor allows), and whether chunks may run stage by stage.
    vec::LaneWidth laneWidth = vec::LaneWidth::four;
    bool stagedAudio = true;

    CvPresence cvPresence;

    BlockSwitches block;      // set at each block's start
    bool switchesSet = false; // false until the first block sets them

    float inputPeak = 0.0f, cvPeak = 0.0f, outPeak[2] = { 0.0f, 0.0f };
    Memo meterDecay; // the meters' fall over a block: hosts keep their block length
    // Samples until the glow and the stereo read-outs are next worked out (a millisecond's).
    int readOutSpacing = 48, samplesToReadOuts = 0;

    // The input a chunk at a time, read ahead of the per-sample loop: guarded and clamped
    // (the dry signal), through the input stage, and the CV.
    struct Chunk
    {
        float dry[2][chunkSize];
        float driven[2][chunkSize];
        float cv[chunkSize];
    } chunk;
    // The audio of a whole chunk stage by stage, when no tap reaches into the chunk's own
    // writes: the same arithmetic as audioStep sample by sample.
    StagedAudio staged;
};

} // namespace soldra
