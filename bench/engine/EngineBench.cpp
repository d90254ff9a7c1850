// Cost of the signal engine in ns per sample per channel: 48 kHz stereo, blocks of 512
// unless the name says otherwise.

#include "engine/Engine.h"
#include "oracle/Engine.h"

#include <benchmark/benchmark.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

struct Setup
{
    int blockSize = 512;
    bool silence = false; // digital silence in: the idle paths must cost no more
    int lanes = 0;        // the vector maths at most this wide (4 or 8); 0: as wide as the processor allows
};

// CPU time of this thread, so a busy machine does not inflate the figures.
double threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e9 + (double) t.tv_nsec;
}

template <typename EngineType = soldra::Engine, typename IoType = soldra::BlockIO>
void runEngine(benchmark::State& state, soldra::BlockValues values, Setup setup = {})
{
    const int blockSize = setup.blockSize;
#if defined(__SSE__)
    // Flush denormals as the processor does around every block.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    auto engine = std::make_unique<EngineType>();
    auto feed = std::make_unique<soldra::EditorFeed>();
    feed->audioScope.reset(9);
    feed->modScope.reset(375);
    if constexpr (std::is_same_v<EngineType, soldra::Engine>)
    {
        soldra::Engine::Options options;
        if (setup.lanes != 0)
            options.laneWidth = (soldra::vec::LaneWidth) setup.lanes;
        engine->prepare(rate, options);
    }
    else
        engine->prepare(rate);

    // A second of programme material, cycled block by block.
    // Both channels are laid out twice over so a block never wraps (no division per sample).
    const size_t length = (size_t) rate;
    std::vector<float> source(2 * length + 333);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = setup.silence ? 0.0f
                                  : 0.5f * std::sin(6.2831853f * 220.0f * (float) (i % length) / rate)
                                        + 0.2f * std::sin(6.2831853f * 1375.0f * (float) (i % length) / rate);
    std::vector<float> left(blockSize), right(blockSize);
    const float* in[2] = { left.data(), right.data() };
    float* out[2] = { left.data(), right.data() };
    IoType io { in, 2, nullptr, out, 2, blockSize, 120.0f };

    size_t position = 0;
    const double start = threadCpuNs();
    for (auto _ : state)
    {
        std::copy_n(source.begin() + (std::ptrdiff_t) position, blockSize, left.begin());
        std::copy_n(source.begin() + (std::ptrdiff_t) position + 333, blockSize, right.begin());
        position += (size_t) blockSize;
        if (position >= length)
            position -= length;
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
// clang-format off
void VoicingDelay(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 0; })); }
void VoicingFlanger(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 1; })); }
void VoicingEnsemble(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; })); }
void Range4096(benchmark::State& s) { runEngine(s, with([](auto& v) { v.range = 1; })); }
void TubeOutputOnly(benchmark::State& s) { runEngine(s, with([](auto& v) { v.tubePath = 1; })); }
// clang-format on
// The block-size curve: Default and VoicingEnsemble are its 512-sample points.
void DefaultBlock64(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 64 }); }
void DefaultBlock16(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 16 }); }
void DefaultBlock1(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 1 }); }
void DefaultSilence(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 512, true }); }
// clang-format off
void EnsembleSilence(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; }), { 512, true }); }
void EnsembleBlock64(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; }), { 64 }); }
void EnsembleBlock16(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; }), { 16 }); }
void EnsembleBlock1(benchmark::State& s) { runEngine(s, with([](auto& v) { v.effectMode = 2; }), { 1 }); }
// clang-format on
// The scalar reference engine on the same settings.
template <void (*Change)(soldra::BlockValues&)>
void Scalar(benchmark::State& s)
{
    runEngine<oracle::Engine, oracle::BlockIO>(s, with(Change));
}
void asDefault(soldra::BlockValues&) {}
void asEnsemble(soldra::BlockValues& v) { v.effectMode = 2; }

void DefaultFourLanes(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 512, false, 4 }); }
void DefaultEightLanes(benchmark::State& s) { runEngine(s, soldra::BlockValues::defaults(), { 512, false, 8 }); }
void EnsembleEightLanes(benchmark::State& s)
{
    runEngine(s, with([](auto& v) { v.effectMode = 2; }), { 512, false, 8 });
}

} // namespace

BENCHMARK(Default);
BENCHMARK(VoicingDelay);
BENCHMARK(VoicingFlanger);
BENCHMARK(VoicingEnsemble);
BENCHMARK(Range4096);
BENCHMARK(TubeOutputOnly);
BENCHMARK(DefaultBlock64);
BENCHMARK(DefaultBlock16);
BENCHMARK(DefaultBlock1);
BENCHMARK(DefaultSilence);
BENCHMARK(EnsembleSilence);
BENCHMARK(EnsembleBlock64);
BENCHMARK(EnsembleBlock16);
BENCHMARK(EnsembleBlock1);
BENCHMARK(DefaultFourLanes);
BENCHMARK(Scalar<asDefault>)->Name("ScalarDefault");
BENCHMARK(Scalar<asEnsemble>)->Name("ScalarEnsemble");
BENCHMARK(DefaultEightLanes);
BENCHMARK(EnsembleEightLanes);

BENCHMARK_MAIN();
