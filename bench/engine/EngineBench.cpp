// Cost of the signal engine in ns per sample per channel: 48 kHz stereo, blocks of 512.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;
constexpr int blockSize = 512;

void runEngine(benchmark::State& state, soldra::BlockValues values)
{
    auto engine = std::make_unique<soldra::Engine>();
    auto feed = std::make_unique<soldra::EditorFeed>();
    feed->audioScope.reset(9);
    feed->modScope.reset(375);
    engine->prepare(rate);

    // A second of programme material, cycled block by block.
    std::vector<float> source((size_t) rate);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin(6.2831853f * 220.0f * (float) i / rate)
                    + 0.2f * std::sin(6.2831853f * 1375.0f * (float) i / rate);
    std::vector<float> left(blockSize), right(blockSize);
    const float* in[2] = { left.data(), right.data() };
    float* out[2] = { left.data(), right.data() };
    soldra::BlockIO io { in, 2, nullptr, out, 2, blockSize, 120.0f };

    size_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = source[(position + (size_t) i) % source.size()];
            right[(size_t) i] = source[(position + (size_t) i + 333) % source.size()];
        }
        position = (position + blockSize) % source.size();
        engine->process(values, io, *feed);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double elapsedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_sample_ch"] = elapsedNs / ((double) state.iterations() * blockSize * 2);
}

soldra::BlockValues with(void (*change)(soldra::BlockValues&))
{
    auto v = soldra::BlockValues::defaults();
    change(v);
    return v;
}

void Default(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults()); }
void VoicingDelay(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 0; })); }
void VoicingFlanger(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 1; })); }
void VoicingEnsemble(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; })); }
void Range4096(benchmark::State& s) { runEngine(s, with([](auto& v) { v.range = 1; })); }
void TubeOutputOnly(benchmark::State& s) { runEngine(s, with([](auto& v) { v.tubePath = 1; })); }

} // namespace

BENCHMARK(Default);
BENCHMARK(VoicingDelay);
BENCHMARK(VoicingFlanger);
BENCHMARK(VoicingEnsemble);
BENCHMARK(Range4096);
BENCHMARK(TubeOutputOnly);

BENCHMARK_MAIN();
