// emra-render-hash: one FNV-1a hash over the engine's output for a fixed set of renders
// (every voicing, a spread of settings, every lane width this processor has, both audio
// schedules, with and without "CV In", two rates and two block sizes). A change meant to
// keep the sound bit for bit must leave the hash as it was; --cases also prints one hash
// per render, to find the one that moved.
//
// usage: emra-render-hash [--cases]

#include "engine/CpuFeatures.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using soldra::BlockValues;

struct Hash
{
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const float* data, size_t n)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n * sizeof(float); ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
};

// The settings each voicing is rendered with.
std::vector<std::pair<const char*, BlockValues>> settings()
{
    std::vector<std::pair<const char*, BlockValues>> list;
    const auto add = [&](const char* name, auto change) {
        BlockValues v = BlockValues::defaults();
        change(v);
        list.push_back({ name, v });
    };
    add("defaults", [](BlockValues&) {});
    add("long line, high feedback", [](BlockValues& v) { v.range = 1; v.feedback = 0.93f; v.delayTime = 0.8f; });
    add("hot drive, cross return", [](BlockValues& v) { v.overdrive = 1; v.inLevel = 1; v.cross = 1; v.tubePath = 1; });
    add("return-only paths, negative", [](BlockValues& v) { v.tubePath = 2; v.filterPath = 2; v.negative = 1; v.resonance = 0.8f; });
    add("synced, square LFO to time", [](BlockValues& v) { v.syncTime = 3; v.sync = 5; v.shape = 3; v.target = 4; v.amount = 0.6f; });
    add("random and S & H to mix", [](BlockValues& v) { v.shape = 4; v.cvSource = 3; v.target = 5; v.amount = -0.7f; v.imperfection = 1; });
    add("drift to colour, wide", [](BlockValues& v) { v.cvSource = 2; v.target = 2; v.width = 2; v.stereo = 0.5f; v.phaseInvert = 0; });
    add("shortest, fast taps", [](BlockValues& v) { v.delayTime = 0; v.modFreq = 1; v.fast = 15; v.cvLevel = 1; v.bias = -0.5f; });
    return list;
}

std::vector<soldra::vec::LaneWidth> laneWidths()
{
    const soldra::CpuFeatures cpu = soldra::CpuFeatures::detect();
    std::vector<soldra::vec::LaneWidth> widths { soldra::vec::LaneWidth::four };
    if (cpu.lanesUpTo(soldra::vec::LaneWidth::eight) == soldra::vec::LaneWidth::eight)
        widths.push_back(soldra::vec::LaneWidth::eight);
    if (cpu.lanesUpTo(soldra::vec::LaneWidth::sixteen) == soldra::vec::LaneWidth::sixteen)
        widths.push_back(soldra::vec::LaneWidth::sixteen);
    return widths;
}

// Two seconds of a chord with an attack, in blocks of `blockSize`, in place.
uint64_t render(BlockValues v, float rate, int blockSize, soldra::vec::LaneWidth width, bool staged, bool cv)
{
    const int n = (int) (rate * 2.0f);
    std::vector<float> left((size_t) n), right((size_t) n), control((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / rate, envelope = std::min(1.0f, t * 20.0f) * std::exp(-t);
        left[(size_t) i] = envelope * (0.5f * std::sin(6.2831853f * 220.0f * t) + 0.3f * std::sin(6.2831853f * 331.0f * t));
        right[(size_t) i] = envelope * 0.6f * std::sin(6.2831853f * 277.0f * t + 0.5f);
        control[(size_t) i] = 0.8f * std::sin(6.2831853f * 1.7f * t);
    }
    auto engine = std::make_unique<soldra::Engine>();
    auto feed = std::make_unique<soldra::EditorFeed>();
    soldra::Engine::Options options;
    options.laneWidth = width;
    options.stagedAudio = staged;
    engine->prepare(rate, options);
    for (int start = 0; start < n; start += blockSize)
    {
        const int len = std::min(blockSize, n - start);
        const float* in[2] = { left.data() + start, right.data() + start };
        float* out[2] = { left.data() + start, right.data() + start };
        soldra::BlockIO io;
        io.input = in;
        io.numInputChannels = 2;
        io.cv = cv ? control.data() + start : nullptr;
        io.output = out;
        io.numOutputChannels = 2;
        io.numSamples = len;
        io.bpm = 96.0f;
        engine->process(v, io, *feed);
    }
    Hash h;
    h.add(left.data(), left.size());
    h.add(right.data(), right.size());
    return h.value;
}
} // namespace

int main(int argc, char** argv)
{
    const bool cases = argc == 2 && std::strcmp(argv[1], "--cases") == 0;
    if (argc > 2 || (argc == 2 && ! cases))
    {
        std::fprintf(stderr, "usage: emra-render-hash [--cases]\n");
        return 2;
    }
    Hash all;
    int renders = 0;
    for (const float mode : { 0.0f, 1.0f, 2.0f })
        for (auto [name, v] : settings())
            for (const auto width : laneWidths())
                for (const bool staged : { true, false })
                    for (const bool cv : { false, true })
                        for (const auto& [rate, block] : { std::pair { 44100.0f, 64 }, std::pair { 96000.0f, 37 } })
                        {
                            v.effectMode = mode;
                            const uint64_t h = render(v, rate, block, width, staged, cv);
                            all.value = (all.value ^ h) * 0x100000001b3ull;
                            ++renders;
                            if (cases)
                                std::printf("%016llx  mode %g, %s, %d lanes, %s, %s, %g Hz, blocks of %d\n",
                                            (unsigned long long) h, mode, name, (int) width,
                                            staged ? "staged" : "per sample", cv ? "CV" : "no CV", rate, block);
                        }
    std::printf("%016llx  (%d renders)\n", (unsigned long long) all.value, renders);
    return 0;
}
