// The fast engine against the straightforward one it replaced: 10-second renders of
// programme material through every voicing, range and path placement, every modulation
// shape, source and target, CV and tempo sync, with the parameters moving half-way.
// The two must agree to a peak difference of 1e-5 and an error energy of -100 dB. Where
// the modulation takes a sine, the fast engine's vector sine differs from the scalar one
// in the last bits; the feedback carries those into the delays and the ensemble's taps,
// so there the peak difference may reach 1e-4 (the error energy still -100 dB).

#include "engine/Engine.h"
#include "oracle/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace soldra::test
{
namespace
{
constexpr float rate = 48000.0f;
using Buffer = std::vector<float>;

// Ten seconds of stereo material that visits every regime of the input drive: moderate
// noise and tones, a loud passage well into the saturation, digital silence (idle paths)
// and a quiet tail.
struct Programme
{
    Buffer left, right;
};

Programme programme(float seconds)
{
    const int n = (int) (seconds * rate);
    Programme p { Buffer((size_t) n), Buffer((size_t) n) };
    uint32_t noise = 12345u;
    auto white = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return (float) (noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    };
    float pinkL = 0.0f, pinkR = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / rate;
        const float u = t / seconds; // position in the programme, 0..1
        const float gain = u < 0.3f ? 0.5f : u < 0.6f ? 4.0f : u < 0.8f ? 0.0f : 0.05f;
        pinkL += (white() - pinkL) * 0.05f;
        pinkR += (white() - pinkR) * 0.02f;
        const float toneL = std::sin(6.2831853f * 220.0f * t) + 0.4f * std::sin(6.2831853f * 1375.0f * t);
        const float toneR = std::sin(6.2831853f * 331.0f * t) + 0.3f * std::sin(6.2831853f * 2750.0f * t);
        p.left[(size_t) i] = gain * (0.6f * toneL + 2.0f * pinkL);
        p.right[(size_t) i] = gain * (0.6f * toneR + 3.0f * pinkR);
    }
    return p;
}

const Programme& tenSeconds()
{
    static const Programme p = programme(10.0f);
    return p;
}

// A CV that sweeps slowly, rests at zero for a second (the hold), then returns.
Buffer cvSignal(size_t n)
{
    Buffer cv(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float t = (float) i / rate;
        cv[i] = t > 4.0f && t < 5.0f ? 0.0f : 0.9f * std::sin(6.2831853f * 0.7f * t) + 0.3f;
    }
    return cv;
}

struct Case
{
    std::string name;
    BlockValues start; // first half
    BlockValues later; // second half: the glides must agree too
    int blockSize = 512;
    bool cv = false;
    float bpm = 120.0f;
    float seconds = 10.0f;
    int lanes = 0; // the vector maths at most this wide (4, 8 or 16); 0: as wide as the processor allows
    float sampleRate = rate;
    bool staged = true; // chunks may run stage by stage
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string laneName(int lanes) { return lanes == 4 ? "FourLanes" : lanes == 8 ? "EightLanes" : "SixteenLanes"; }

template <typename EngineType, typename IoType>
std::pair<Buffer, Buffer> render(const Case& c, const Programme& in, const Buffer& cv)
{
    auto engine = std::make_unique<EngineType>();
    auto feed = std::make_unique<EditorFeed>();
    feed->audioScope.reset(9);
    feed->modScope.reset(375);
    if constexpr (std::is_same_v<EngineType, Engine>)
    {
        Engine::Options options;
        if (c.lanes != 0)
            options.laneWidth = (vec::LaneWidth) c.lanes;
        options.stagedAudio = c.staged;
        engine->prepare(c.sampleRate, options);
    }
    else
        engine->prepare(c.sampleRate);

    const int n = std::min((int) in.left.size(), (int) (c.seconds * rate));
    Buffer left(in.left.begin(), in.left.begin() + n), right(in.right.begin(), in.right.begin() + n);
    for (int start = 0; start < n; start += c.blockSize)
    {
        const int len = std::min(c.blockSize, n - start);
        const float* ins[2] = { left.data() + start, right.data() + start };
        float* outs[2] = { left.data() + start, right.data() + start };
        IoType io;
        io.input = ins;
        io.numInputChannels = 2;
        io.cv = c.cv ? cv.data() + start : nullptr;
        io.output = outs;
        io.numOutputChannels = 2;
        io.numSamples = len;
        io.bpm = c.bpm;
        engine->process(start < n / 2 ? c.start : c.later, io, *feed);
    }
    return { std::move(left), std::move(right) };
}

void expectEveryGlideMoves(const BlockValues& start, const BlockValues& later);

// The modulation takes a vector sine: the ensemble's taps always (the fast oscillator),
// the LFO with the sine shape (and the dual or drift source's sine beside it). Under the
// other shapes the source's lone sine is the scalar one.
bool takesSine(const BlockValues& v) { return v.effectMode == 2.0f || v.shape == 0.0f; }

class Equivalence : public ::testing::TestWithParam<Case>
{};

TEST_P(Equivalence, FastEngineMatchesTheReference)
{
    const Case& c = GetParam();
    expectEveryGlideMoves(c.start, c.later);
    const Buffer cv = cvSignal(tenSeconds().left.size());
    const auto fast = render<Engine, BlockIO>(c, tenSeconds(), cv);
    const auto reference = render<oracle::Engine, oracle::BlockIO>(c, tenSeconds(), cv);

    double signal = 0.0, error = 0.0;
    float worst = 0.0f;
    size_t worstAt = 0;
    for (const auto& [f, r] :
         { std::pair { &fast.first, &reference.first }, std::pair { &fast.second, &reference.second } })
    {
        ASSERT_EQ(f->size(), r->size());
        for (size_t i = 0; i < f->size(); ++i)
        {
            const float d = std::fabs((*f)[i] - (*r)[i]);
            ASSERT_TRUE(std::isfinite((*f)[i])) << "at " << i;
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
            signal += (double) (*r)[i] * (*r)[i];
            error += (double) d * d;
        }
    }
    ASSERT_GT(signal, 0.0) << "the reference rendered silence: the case tests nothing";
    const double errorDb = error > 0.0 ? 10.0 * std::log10(error / signal) : -400.0;
    RecordProperty("peak_difference", std::to_string(worst));
    RecordProperty("error_db", std::to_string(errorDb));
    std::printf("[ figures  ] %s: peak difference %.3g at %zu, error energy %.1f dB\n", c.name.c_str(), worst, worstAt,
                errorDb);
    const bool sine = takesSine(c.start) || takesSine(c.later);
    EXPECT_LE(worst, sine ? 1e-4f : 1e-5f) << "at sample " << worstAt;
    EXPECT_LE(errorDb, -100.0);
}

int tableRow(const char* id)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (std::string(parameterTable[i].id) == id)
            return (int) i;
    return -1;
}

// Values with the feedback high, the drive and clock noise on and the modulation audible.
BlockValues hot()
{
    BlockValues v = BlockValues::defaults();
    v.feedback = 0.9f;
    v.overdrive = 0.7f;
    v.imperfection = 0.5f;
    v.inLevel = 0.9f;
    v.cvLevel = 0.8f;
    v.amount = 0.5f;
    return v;
}

// The second half moves every smoothed parameter by 37 % of its range (wrapping round
// within it), so every glide runs; the list comes from the engine, so a parameter that
// starts to glide is moved here too.
BlockValues moved(BlockValues v)
{
#define SOLDRA_MOVE(name)                                              \
    {                                                                  \
        const ParamSpec& p = parameterTable[(size_t) tableRow(#name)]; \
        const float span = p.maximum - p.minimum;                      \
        float x = v.name + 0.37f * span;                               \
        v.name = x > p.maximum ? x - span : x;                         \
    }
    SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_MOVE)
#undef SOLDRA_MOVE
    return v;
}

// Every smoothed parameter really differs between the two halves.
void expectEveryGlideMoves(const BlockValues& start, const BlockValues& later)
{
#define SOLDRA_DIFFERS(name) EXPECT_NE(later.name, start.name) << #name " does not move";
    SOLDRA_SMOOTHED_PARAMETERS(SOLDRA_DIFFERS)
#undef SOLDRA_DIFFERS
}

Case make(std::string name, BlockValues v, int blockSize = 512)
{
    return Case { std::move(name), v, moved(v), blockSize };
}

const char* const voicings[] = { "Delay", "Flanger", "Ensemble" };
const char* const placements[] = { "Both", "OutputOnly", "ReturnOnly" };
const char* const shapes[] = { "Sine", "Triangle", "Saw", "Square", "RandomRamp", "SampleHold" };

// Every voicing x range x valve placement x filter placement, the six shapes spread
// across them, a different block size per case.
std::vector<Case> grid()
{
    std::vector<Case> cases;
    const int blockSizes[] = { 512, 64, 333, 128, 1000, 37 };
    int k = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (int range = 0; range < 2; ++range)
            for (int tubePath = 0; tubePath < 3; ++tubePath)
                for (int filterPath = 0; filterPath < 3; ++filterPath, ++k)
                {
                    BlockValues v = hot();
                    v.effectMode = (float) mode;
                    v.range = (float) range;
                    v.tubePath = (float) tubePath;
                    v.filterPath = (float) filterPath;
                    v.shape = (float) (k % 6);
                    v.cvSource = (float) (k % 4);
                    v.negative = (float) (k % 2);
                    std::string name = std::string(voicings[mode]) + (range ? "4096" : "1024") + "Tube"
                                       + placements[tubePath] + "Filter" + placements[filterPath] + shapes[k % 6];
                    cases.push_back(make(std::move(name), v, blockSizes[k % 6]));
                }
    return cases;
}

// Each shape alone through each voicing, on the internal LFO, routed to the delay time.
std::vector<Case> shapesAlone()
{
    std::vector<Case> cases;
    for (int shape = 0; shape < 6; ++shape)
        for (int mode = 0; mode < 3; ++mode)
        {
            BlockValues v = hot();
            v.effectMode = (float) mode;
            v.shape = (float) shape;
            v.cvSource = 1.0f;
            v.target = 4.0f;
            v.modFreq = 0.8f;
            Case c = make(std::string(shapes[shape]) + voicings[mode], v);
            c.seconds = 4.0f;
            cases.push_back(std::move(c));
        }
    return cases;
}

// Every modulation target, every modulation source, CV, both tempo syncs, and the
// corners: full feedback, cross return, no drive, block 1.
std::vector<Case> routes()
{
    std::vector<Case> cases;
    const char* const targets[] = { "None", "Feedback", "Colour", "Drive", "Time", "Mix" };
    for (int target = 0; target < 6; ++target)
        for (int mode = 0; mode < 3; mode += 2)
        {
            BlockValues v = hot();
            v.target = (float) target;
            v.effectMode = (float) mode;
            v.amount = 0.8f;
            v.shape = (float) ((target + mode) % 6);
            Case c = make(std::string("Target") + targets[target] + voicings[mode], v);
            c.seconds = 5.0f;
            cases.push_back(std::move(c));
        }

    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        v.target = (float) (mode + 1);
        Case c = make(std::string("Cv") + voicings[mode], v, 256);
        c.cv = true;
        cases.push_back(std::move(c));
    }

    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        v.sync = (float) (2 + 2 * mode);
        v.syncTime = (float) (1 + 2 * mode);
        Case c = make(std::string("Sync") + voicings[mode], v);
        c.bpm = 97.0f + 40.0f * (float) mode;
        cases.push_back(std::move(c));
    }

    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        v.feedback = 1.0f;
        v.resonance = 1.0f;
        v.cross = 1.0f;
        v.phaseInvert = 1.0f;
        v.trim = 1.5f;
        cases.push_back(make(std::string("FullFeedbackCross") + voicings[mode], v));
    }

    // Each width where this build runs it (narrower where the processor lacks it; the
    // portable build runs them all).
    for (int lanes : { 4, 8, 16 })
        for (int mode = 0; mode < 3; ++mode)
        {
            BlockValues v = hot();
            v.effectMode = (float) mode;
            Case c = make(laneName(lanes) + voicings[mode], v);
            c.lanes = lanes;
            cases.push_back(std::move(c));
        }

    // A low rate puts the shortest delays within a few samples of the newest ring values.
    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        v.delayTime = 0.0f;
        Case c = make(std::string("ShortestDelayAt8kHz") + voicings[mode], v, 100);
        c.later.delayTime = 0.05f;
        c.sampleRate = 8000.0f;
        c.seconds = 3.0f;
        cases.push_back(std::move(c));
    }

    {
        BlockValues v = BlockValues::defaults();
        cases.push_back(make("Defaults", v));
        v.overdrive = 0.0f;
        v.imperfection = 0.0f;
        v.colour = 1.0f;
        cases.push_back(make("NoDriveOpenColour", v));
        v = BlockValues::defaults();
        v.effectMode = 2.0f;
        Case c = make("EnsembleBlockOfOne", v, 1);
        c.seconds = 2.0f;
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

} // namespace

// Stage by stage or sample by sample, a chunk renders the same bits: in every voicing,
// with the glides running, with CV, in blocks that split chunks, and with delays short
// enough that the chunks switch between the two.
class StagedChunks : public ::testing::TestWithParam<Case>
{};

TEST_P(StagedChunks, MatchSampleBySampleBitForBit)
{
    Case c = GetParam();
    const Buffer cv = cvSignal(tenSeconds().left.size());
    const auto staged = render<Engine, BlockIO>(c, tenSeconds(), cv);
    c.staged = false;
    const auto bySample = render<Engine, BlockIO>(c, tenSeconds(), cv);
    for (size_t i = 0; i < staged.first.size(); ++i)
    {
        ASSERT_EQ(staged.first[i], bySample.first[i]) << "left, sample " << i;
        ASSERT_EQ(staged.second[i], bySample.second[i]) << "right, sample " << i;
    }
}

std::vector<Case> stagedCases()
{
    std::vector<Case> cases;
    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        v.tubePath = (float) mode;
        v.filterPath = (float) ((mode + 1) % 3);
        v.cross = mode == 1 ? 1.0f : 0.0f;
        Case c = make(std::string("Hot") + voicings[mode], v, 100);
        c.seconds = 4.0f;
        cases.push_back(c);
        c.name = std::string("Cv") + voicings[mode];
        c.cv = true;
        c.blockSize = 333;
        cases.push_back(c);
        // Delays from the shortest up: chunks on both sides of the switch.
        v.delayTime = 0.0f;
        c = make(std::string("ShortDelays") + voicings[mode], v, 64);
        c.later.delayTime = 0.2f;
        c.seconds = 4.0f;
        cases.push_back(c);
    }
    // The ensemble's taps through the narrower vector forms too.
    for (int lanes : { 4, 8, 16 })
    {
        BlockValues v = hot();
        v.effectMode = 2.0f;
        Case c = make(laneName(lanes) + "Ensemble", v, 100);
        c.seconds = 4.0f;
        c.lanes = lanes;
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Voicings, StagedChunks, ::testing::ValuesIn(stagedCases()), caseName);

INSTANTIATE_TEST_SUITE_P(Grid, Equivalence, ::testing::ValuesIn(grid()), caseName);
INSTANTIATE_TEST_SUITE_P(Shapes, Equivalence, ::testing::ValuesIn(shapesAlone()), caseName);
INSTANTIATE_TEST_SUITE_P(Routes, Equivalence, ::testing::ValuesIn(routes()), caseName);

// Hosts that run a few samples per call: such short chunks take the cheaper of the two
// schedules, and every voicing still renders the bits it renders in blocks of whole chunks.
TEST(TinyBlocks, RenderTheBitsOfWholeChunks)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        BlockValues v = hot();
        v.effectMode = (float) mode;
        Case c { std::string("Tiny") + voicings[mode], v, v, 64 };
        c.seconds = 0.5f;
        const auto whole = render<Engine, BlockIO>(c, tenSeconds(), {});
        for (int blockSize : { 1, 2, 3, 5 })
        {
            c.blockSize = blockSize;
            const auto tiny = render<Engine, BlockIO>(c, tenSeconds(), {});
            for (size_t i = 0; i < whole.first.size(); ++i)
            {
                ASSERT_EQ(whole.first[i], tiny.first[i])
                    << voicings[mode] << ", blocks of " << blockSize << ", left " << i;
                ASSERT_EQ(whole.second[i], tiny.second[i])
                    << voicings[mode] << ", blocks of " << blockSize << ", right " << i;
            }
        }
    }
}

} // namespace soldra::test
