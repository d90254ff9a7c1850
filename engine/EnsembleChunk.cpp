#include "EnsembleChunk.h"
#include "OnePole.h"

#include <cstring>

namespace soldra::ensemble
{
namespace
{
using vec::load;
using vec::store;

// The six taps' delays of the chunk, V a vector of as many floats as the width runs. The
// sines of all six taps run as one pass each (the fast oscillator's, then each channel's
// shape), through the sine built for this kernel's own instructions: a short chunk pays
// for three passes rather than eighteen. Each lane's sine is its own, so the same bits.
template <typename V>
struct TapDelays
{
    static SOLDRA_INLINE void run(const ChunkTapControl& in, int n, float (*delays)[taps][chunkTapsMax])
    {
        using Sine = vec::Pass<vec::maths::Sin>::Kernel<V>;
        constexpr int lanes = vec::lanesIn<V>;
        const int padded = vec::wholePasses(n), all = taps * padded; // tap k's row from k * padded
        alignas(64) float arguments[taps * chunkTapsMax], fast[taps * chunkTapsMax], shapes[taps * chunkTapsMax];
        const float rate = in.sampleRate;
        for (int k = 0; k < taps; ++k)
            for (int i = 0; i < padded; i += lanes)
                store(arguments + k * padded + i, twoPi * (load<V>(in.fastPhase + i) + in.offsets[k]));
        Sine::run(arguments, fast, all);
        for (int i = 0; i < all; i += lanes)
            store(fast + i, fastShare(load<V>(fast + i)));
        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < taps; ++k)
                for (int i = 0; i < padded; i += lanes)
                    store(arguments + k * padded + i, twoPi * vec::frac(load<V>(in.lfoPhase[c] + i) + in.offsets[k]));
            Sine::run(arguments, shapes, all);
            for (int k = 0; k < taps; ++k)
                for (int i = 0; i < padded; i += lanes)
                {
                    const V tapSwing = swing(load<V>(shapes + k * padded + i), load<V>(fast + k * padded + i));
                    store(delays[c][k] + i,
                          (tapSwing * load<V>(in.depth + i) + spacingMs[k]) * 0.001f * rate + load<V>(in.delay[c] + i));
                }
        }
    }
};

// The averaged taps of the chunk: four lanes sample by sample, each sample's six taps in two
// reads; wider, tap by tap across as many samples as the vector holds, each tap's positions
// close together from sample to sample.
template <typename V>
struct ChunkTaps
{
    static SOLDRA_INLINE void run(const BbdRing& ring, const float (*delays)[chunkTapsMax], const int* writes, int n,
                                  float* out)
    {
        if constexpr (vec::lanesIn<V> == 4)
            for (int i = 0; i < n; ++i)
            {
                const vec::Lanes sample[2] = { { delays[0][i], delays[1][i], delays[2][i], delays[3][i] },
                                               { delays[4][i], delays[5][i], 0.0f, 0.0f } };
                out[i] = ring.ensembleTap(writes[i], sample, vec::LaneWidth::four);
            }
        else
        {
            using I = vec::IntsOf<V>;
            const float* const buffer = ring.values().data();
            const int size = ring.size();
            for (int i = 0; i < n; i += vec::lanesIn<V>)
            {
                I atWrite;
                std::memcpy(&atWrite, writes + i, sizeof atWrite);
                V sum = {};
                for (int k = 0; k < taps; ++k)
                    sum = sum + tapRead::taps<true>(buffer, size, atWrite, load<V>(delays[k] + i));
                store(out + i, sum / 6.0f);
            }
        }
    }
};
} // namespace

void chunkTaps(const BbdRing& ring, const float (*delays)[chunkTapsMax], const int* writes, int n, float* out,
               vec::LaneWidth width)
{
    vec::dispatch<ChunkTaps>(width, ring, delays, writes, n, out);
}

void chunkTapDelays(const ChunkTapControl& control, int n, float (*delays)[taps][chunkTapsMax], vec::LaneWidth width)
{
    vec::dispatch<TapDelays>(width, control, n, delays);
}
} // namespace soldra::ensemble
