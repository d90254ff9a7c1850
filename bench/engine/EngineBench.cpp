// Cost of the signal engine in ns per sample per channel: 48 kHz stereo, blocks of 512.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;
constexpr int blockSize = 512;

// CPU time of this thread, so a busy machine does not inflate the figures.
double threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e9 + (double) t.tv_nsec;
}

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
    const double start = threadCpuNs();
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
    const double elapsedNs = threadCpuNs() - start;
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
