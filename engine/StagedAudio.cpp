// While every tap of the chunk reads what the ring held before the chunk, the taps, the
// valves, the line's input and the output path do not wait on each other sample by
// sample; the line loop's separate filter chains the processor overlaps far better than
// one long sample.

#include "StagedAudio.h"

#include "EnsembleChunk.h"
#include "LineSteps.h"
#include "VectorMath.h"

#include <algorithm>
#include <cstring>

namespace soldra
{
namespace
{
// What the line loop of a chunk reads and writes, besides the states it carries.
struct LineLoopIO
{
    const SampleControl* control;
    const float (*driven)[chunkSize];
    const float (*dry)[chunkSize];
    const vec::Lanes* valveOut;
    bool cross;
    float (*raw)[chunkSize + vec::widestPass]; // each channel's line input before its tanh
    StereoOut* outs;
};

// The states the line loop carries from sample to sample, the engine's own.
struct LineStages
{
    LineSampling& sampling;
    WetPaths& paths;
    OutputMix& mix;
};

// The line's input, the return and output paths and the mix, sample by sample, as
// audioStep runs them. It works on a copy of the states: its stores to outs might
// otherwise alias them and keep them in memory rather than in registers.
SOLDRA_INLINE inline void lineLoop(const LineLoopIO& io, int n, const LineStages& carried)
{
    struct
    {
        LineSampling sampling;
        WetPaths paths;
        OutputMix mix;
    } st { carried.sampling, carried.paths, carried.mix };
    for (int i = 0; i < n; ++i)
    {
        const SampleControl& s = io.control[i];
        const vec::Lanes driven = vec::pair(io.driven[0][i], io.driven[1][i]);
        const vec::Lanes line = lineSteps::lineInput(st.sampling, st.paths, driven, s, io.cross);
        io.raw[0][i] = line[0];
        io.raw[1][i] = line[1];
        const vec::Lanes dry = vec::pair(io.dry[0][i], io.dry[1][i]);
        io.outs[i] = lineSteps::wetOutput(st.paths, st.mix, io.valveOut[i], dry, s);
    }
    carried.sampling = st.sampling;
    carried.paths = st.paths;
    carried.mix = st.mix;
}

// The loop on the same 4-lane vectors at every width, in the encoding that width's
// instructions bring: with AVX2, three-operand instructions that need no copies of their
// operands; with AVX-512, twice the registers (so the states stay in them) and selects by
// mask. The same IEEE operations lane by lane, so the same bits: AVX2 brings no fused
// multiply-add, and the engine is built without contraction, so with AVX-512 every
// multiply and add still rounds on its own.
template <typename>
struct LineLoop
{
    static SOLDRA_INLINE void run(const LineLoopIO& io, int n, const LineStages& states) { lineLoop(io, n, states); }
};
// One tap per sample: as many samples at a time as the lane width holds, their ring
// positions close together (tapRead::fetchNear), the last few four at a time or alone. The
// same arithmetic lane by lane as BbdRing::readTap, so the same bits.
template <typename V>
struct SingleTaps
{
    static SOLDRA_INLINE void run(const BbdRing& ring, const int* writes, const float* delays, int n, float* taps)
    {
        constexpr int lanes = vec::lanesIn<V>;
        int i = 0;
        if constexpr (lanes > 4)
            for (; i + lanes <= n; i += lanes)
            {
                vec::IntsOf<V> at;
                std::memcpy(&at, writes + i, sizeof at);
                const V tap = tapRead::taps<true>(ring.values().data(), ring.size(), at, vec::load<V>(delays + i));
                vec::store(taps + i, tap);
            }
        for (; i + 4 <= n; i += 4)
        {
            vec::LaneInts at;
            std::memcpy(&at, writes + i, sizeof at);
            vec::store(taps + i, ring.readTaps(at, vec::load<vec::Lanes>(delays + i)));
        }
        for (; i < n; ++i)
            taps[i] = ring.readTap(writes[i], delays[i]);
    }
};
} // namespace

// Channel c's ensemble taps of the chunk from its tap delays tap by tap (the padding up
// to whole passes a valid delay and position).
void StagedAudio::ensembleTaps(const StagedStages& st, int c, int* writes, int n, float* taps)
{
    static_assert(chunkSize == ensemble::chunkTapsMax && chunkSize % vec::widestPass == 0, "whole passes");
    float(*delays)[chunkSize] = st.controlPass.tapDelaysByTap(n)[c];
    for (int i = n; i < vec::wholePasses(n); ++i)
    {
        writes[i] = writes[0];
        for (int k = 0; k < ensemble::taps; ++k)
            delays[k][i] = delays[k][0];
    }
    ensemble::chunkTaps(*st.rings[c], delays, writes, n, taps, st.laneWidth);
}

void StagedAudio::run(const StagedStages& st, int n, StereoOut* outs)
{
    BbdRing::saturatePending(*st.rings[0], *st.rings[1], st.laneWidth); // the taps read saturated values only
    const SampleControl* control = st.controlPass.samples();

    // The taps, each at the write position its sample will have.
    alignas(64) float taps[2][chunkSize];
    for (int c = 0; c < 2; ++c)
    {
        const BbdRing& ring = *st.rings[c];
        alignas(64) int writes[chunkSize];
        ring.positionsAfterWrites(writes, n);
        if (st.block.mode == EffectMode::ensemble)
        {
            ensembleTaps(st, c, writes, n, taps[c]);
            continue;
        }
        alignas(64) float delays[chunkSize];
        for (int i = 0; i < n; ++i)
            delays[i] = control[i].delay[c];
        vec::dispatch<SingleTaps>(st.laneWidth, ring, writes, delays, n, taps[c]);
    }

    for (int i = 0; i < n; ++i)
    {
        const SampleControl& s = control[i];
        valveIn[i] = vec::Lanes { taps[0][i], taps[1][i], taps[0][i], taps[1][i] };
        valveG[i] = vec::Lanes { s.g[0], s.g[1], s.g[0], s.g[1] };
        valveH[i] = vec::Lanes { s.h[0], s.h[1], s.h[0], s.h[1] };
        valveB0[i] = vec::Lanes { s.b0[0], s.b0[1], s.b0[0], s.b0[1] };
        valveMix[i] = s.valve;
    }
    ValveBank::Run valveRun { valveIn, valveG, valveH, valveB0, valveMix, shaper, shaped, atans, valveOut };
    valveRun.paired = true; // each channel's two valves hear its tap
    st.valves.process(valveRun, n, st.laneWidth);

    // The line's input hears the previous sample's return. The output path and the mix
    // share the loop: their states are their own, each sees the same steps in the same
    // order, and their chains of dependent steps overlap the line's.
    constexpr int lanes = vec::widestPass; // whole passes of the widest vector form
    alignas(64) float raw[2][chunkSize + lanes]; // the padding past n zeroed below
    const LineStages states { st.lineSampling, st.paths, st.outputMix };
    const LineLoopIO io { control, st.driven, st.dry, valveOut, st.block.cross, raw, outs };
    vec::dispatch<LineLoop>(st.laneWidth, io, n, states);

    // A short chunk's two channels share the tanh's passes, side by side in one row: each
    // value's tanh is its own whatever sits in the other lanes.
    const int padded = vec::wholePasses(n), packed = vec::wholePasses(2 * n);
    if (packed < 2 * padded && packed <= chunkSize + lanes)
    {
        std::copy(raw[1], raw[1] + n, raw[0] + n);
        std::fill(raw[0] + 2 * n, raw[0] + packed, 0.0f);
        vec::tanhRationalWide(raw[0], raw[0], packed, st.laneWidth);
        st.rings[0]->writeSaturated(raw[0], n);
        st.rings[1]->writeSaturated(raw[0] + n, n);
        return;
    }
    for (int c = 0; c < 2; ++c)
    {
        std::fill(raw[c] + n, raw[c] + padded, 0.0f);
        vec::tanhRationalWide(raw[c], raw[c], padded, st.laneWidth);
        st.rings[c]->writeSaturated(raw[c], n);
    }
}

} // namespace soldra
