#include "EnsembleChunk.h"
#include "OnePole.h"

#include <cstring>

namespace soldra::ensemble
{
namespace
{

#define SOLDRA_INLINE __attribute__((always_inline)) inline

// Eight and sixteen lanes, for the code built for AVX2 and AVX-512 (every function taking
// them is inlined there).
using Eight = float __attribute__((vector_size(32)));
using EightInts = int32_t __attribute__((vector_size(32)));
using Sixteen = float __attribute__((vector_size(64)));
using SixteenInts = int32_t __attribute__((vector_size(64)));

template <typename V>
struct IntsOf;
template <>
struct IntsOf<vec::Lanes>
{
    using type = vec::LaneInts;
};
template <>
struct IntsOf<Eight>
{
    using type = EightInts;
};
template <>
struct IntsOf<Sixteen>
{
    using type = SixteenInts;
};

// vec::frac's arithmetic on a vector of any width: x - floor(x), bit for bit.
template <typename V>
SOLDRA_INLINE V fraction(V x)
{
    using I = typename IntsOf<V>::type;
    V t = __builtin_convertvector(__builtin_convertvector(x, I), V);
    I mask = t > x;
    t = (V) (((I) (t - 1.0f) & mask) | ((I) t & ~mask));
    t = (V) ((I) t | ((I) x & (-0x7fffffff - 1)));
    mask = (V) ((I) x & 0x7fffffff) < 8388608.0f;
    return x - (V) (((I) t & mask) | ((I) x & ~mask));
}

template <typename V>
SOLDRA_INLINE V load(const float* p)
{
    V x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename V>
SOLDRA_INLINE void store(float* p, V x)
{
    std::memcpy(p, &x, sizeof x);
}

// chunkTapDelays, V a vector of as many floats as the width runs.
template <typename V>
SOLDRA_INLINE void tapDelaysOf(const ChunkTapControl& in, int n, float (*delays)[taps][chunkTapsMax],
                               vec::LaneWidth width)
{
    constexpr int lanes = (int) (sizeof(V) / sizeof(float));
    alignas(64) float arguments[chunkTapsMax], fast[chunkTapsMax], shapes[chunkTapsMax];
    const int padded = vec::wholePasses(n);
    const float rate = in.sampleRate;
    for (int k = 0; k < taps; ++k)
    {
        const float offset = in.offsets[k];
        for (int i = 0; i < padded; i += lanes)
            store(arguments + i, twoPi * (load<V>(in.fastPhase + i) + offset));
        vec::sinWide(arguments, fast, padded, width);
        for (int i = 0; i < padded; i += lanes)
            store(fast + i, fastShare(load<V>(fast + i)));
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < padded; i += lanes)
                store(arguments + i, twoPi * fraction(load<V>(in.lfoPhase[c] + i) + offset));
            vec::sinWide(arguments, shapes, padded, width);
            for (int i = 0; i < padded; i += lanes)
            {
                const V tapSwing = swing(load<V>(shapes + i), load<V>(fast + i));
                store(delays[c][k] + i,
                      (tapSwing * load<V>(in.depth + i) + spacingMs[k]) * 0.001f * rate + load<V>(in.delay[c] + i));
            }
        }
    }
}

#undef SOLDRA_INLINE

#if defined(__x86_64__)
__attribute__((target("avx2"))) void tapDelaysAvx2(const ChunkTapControl& in, int n,
                                                   float (*delays)[taps][chunkTapsMax])
{
    tapDelaysOf<Eight>(in, n, delays, vec::LaneWidth::eight);
}

__attribute__((target("avx512f"))) void tapDelaysAvx512(const ChunkTapControl& in, int n,
                                                        float (*delays)[taps][chunkTapsMax])
{
    tapDelaysOf<Sixteen>(in, n, delays, vec::LaneWidth::sixteen);
}
#endif

#if defined(__x86_64__)
// readTaps' arithmetic, lane by lane, for eight samples of every tap.
__attribute__((target("avx2"))) void chunkTapsAvx2(const float* buffer, int size, const float (*delays)[chunkTapsMax],
                                                   const int* writes, int n, float* out)
{
    const __m256 one = _mm256_set1_ps(1.0f), top = _mm256_set1_ps((float) (size - 2));
    const __m256 sizeF = _mm256_set1_ps((float) size);
    const __m256i sizes = _mm256_set1_epi32(size), last = _mm256_set1_epi32(size - 1);
    for (int i = 0; i < n; i += 8)
    {
        const __m256 atWrite = _mm256_cvtepi32_ps(_mm256_loadu_si256((const __m256i*) (writes + i)));
        __m256 sum = _mm256_setzero_ps();
        for (int k = 0; k < taps; ++k)
        {
            const __m256 delay = _mm256_loadu_ps(delays[k] + i);
            const __m256 below = _mm256_cmp_ps(delay, one, _CMP_LT_OQ), above = _mm256_cmp_ps(top, delay, _CMP_LT_OQ);
            const __m256 d = _mm256_blendv_ps(_mm256_blendv_ps(delay, top, above), one, below);
            __m256 rp = _mm256_sub_ps(atWrite, d);
            rp = _mm256_blendv_ps(rp, _mm256_add_ps(rp, sizeF), _mm256_cmp_ps(rp, _mm256_setzero_ps(), _CMP_LT_OQ));
            const __m256i whole = _mm256_cvttps_epi32(rp);
            const __m256i i0 =
                _mm256_blendv_epi8(whole, _mm256_sub_epi32(whole, sizes), _mm256_cmpgt_epi32(whole, last));
            const __m256i next = _mm256_add_epi32(i0, _mm256_set1_epi32(1));
            const __m256i i1 = _mm256_blendv_epi8(next, _mm256_sub_epi32(next, sizes), _mm256_cmpgt_epi32(next, last));
            const __m256 f = _mm256_sub_ps(rp, _mm256_cvtepi32_ps(whole));
            // As with sixteen lanes (below): a window of 16 values, read by two loads and
            // four permutes, where the eight positions and their neighbours lie within it.
            const int base = _mm_cvtsi128_si32(_mm256_castsi256_si128(i0)) - 4;
            const __m256i at0 = _mm256_sub_epi32(i0, _mm256_set1_epi32(base));
            const __m256i inWindow = _mm256_cmpeq_epi32(_mm256_min_epu32(at0, _mm256_set1_epi32(14)), at0);
            __m256 b0, b1;
            if (base >= 0 && base + 16 <= size && _mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) == 0xff)
            {
                const __m256 low = _mm256_loadu_ps(buffer + base), high = _mm256_loadu_ps(buffer + base + 8);
                const __m256i at1 = _mm256_add_epi32(at0, _mm256_set1_epi32(1));
                const __m256i seven = _mm256_set1_epi32(7);
                b0 = _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, at0), _mm256_permutevar8x32_ps(high, at0),
                                      _mm256_castsi256_ps(_mm256_cmpgt_epi32(at0, seven)));
                b1 = _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, at1), _mm256_permutevar8x32_ps(high, at1),
                                      _mm256_castsi256_ps(_mm256_cmpgt_epi32(at1, seven)));
            }
            else
            {
                b0 = _mm256_i32gather_ps(buffer, i0, 4);
                b1 = _mm256_i32gather_ps(buffer, i1, 4);
            }
            sum = _mm256_add_ps(sum, _mm256_add_ps(b0, _mm256_mul_ps(_mm256_sub_ps(b1, b0), f)));
        }
        _mm256_storeu_ps(out + i, _mm256_div_ps(sum, _mm256_set1_ps(6.0f)));
    }
}

// The same for sixteen samples.
__attribute__((target("avx512f"))) void chunkTapsAvx512(const float* buffer, int size,
                                                        const float (*delays)[chunkTapsMax], const int* writes, int n,
                                                        float* out)
{
    const __m512 one = _mm512_set1_ps(1.0f), top = _mm512_set1_ps((float) (size - 2));
    const __m512 sizeF = _mm512_set1_ps((float) size);
    const __m512i sizes = _mm512_set1_epi32(size), last = _mm512_set1_epi32(size - 1);
    for (int i = 0; i < n; i += 16)
    {
        const __m512 atWrite = _mm512_cvtepi32_ps(_mm512_loadu_si512(writes + i));
        __m512 sum = _mm512_setzero_ps();
        for (int k = 0; k < taps; ++k)
        {
            const __m512 delay = _mm512_loadu_ps(delays[k] + i);
            __m512 d = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(top, delay, _CMP_LT_OQ), delay, top);
            d = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(delay, one, _CMP_LT_OQ), d, one);
            __m512 rp = _mm512_sub_ps(atWrite, d);
            rp = _mm512_mask_add_ps(rp, _mm512_cmp_ps_mask(rp, _mm512_setzero_ps(), _CMP_LT_OQ), rp, sizeF);
            const __m512i whole = _mm512_cvttps_epi32(rp);
            const __m512i i0 = _mm512_mask_sub_epi32(whole, _mm512_cmpgt_epi32_mask(whole, last), whole, sizes);
            const __m512i next = _mm512_add_epi32(i0, _mm512_set1_epi32(1));
            const __m512i i1 = _mm512_mask_sub_epi32(next, _mm512_cmpgt_epi32_mask(next, last), next, sizes);
            const __m512 f = _mm512_sub_ps(rp, _mm512_cvtepi32_ps(whole));
            // The tap moves about a sample per sample, so its sixteen positions and their
            // neighbours mostly lie within a window of 32 around the first: two loads and
            // two permutes read the same values as two gathers.
            const int base = _mm_cvtsi128_si32(_mm512_castsi512_si128(i0)) - 8;
            const __m512i at0 = _mm512_sub_epi32(i0, _mm512_set1_epi32(base));
            __m512 b0, b1;
            if (base >= 0 && base + 32 <= size
                && _mm512_cmple_epu32_mask(at0, _mm512_set1_epi32(30)) == (__mmask16) 0xffff)
            {
                const __m512 low = _mm512_loadu_ps(buffer + base), high = _mm512_loadu_ps(buffer + base + 16);
                b0 = _mm512_permutex2var_ps(low, at0, high);
                b1 = _mm512_permutex2var_ps(low, _mm512_add_epi32(at0, _mm512_set1_epi32(1)), high);
            }
            else
            {
                b0 = _mm512_i32gather_ps(i0, buffer, 4);
                b1 = _mm512_i32gather_ps(i1, buffer, 4);
            }
            sum = _mm512_add_ps(sum, _mm512_add_ps(b0, _mm512_mul_ps(_mm512_sub_ps(b1, b0), f)));
        }
        _mm512_storeu_ps(out + i, _mm512_div_ps(sum, _mm512_set1_ps(6.0f)));
    }
}
#endif
} // namespace

void chunkTaps(const BbdRing& ring, const float (*delays)[chunkTapsMax], const int* writes, int n, float* out,
               vec::LaneWidth width)
{
#if defined(__x86_64__)
    if (width == vec::LaneWidth::sixteen)
        return chunkTapsAvx512(ring.values().data(), ring.size(), delays, writes, n, out);
    if (width == vec::LaneWidth::eight)
        return chunkTapsAvx2(ring.values().data(), ring.size(), delays, writes, n, out);
#endif
    for (int i = 0; i < n; ++i)
    {
        const vec::Lanes sample[2] = { { delays[0][i], delays[1][i], delays[2][i], delays[3][i] },
                                       { delays[4][i], delays[5][i], 0.0f, 0.0f } };
        out[i] = ring.ensembleTap(writes[i], sample, width);
    }
}

void chunkTapDelays(const ChunkTapControl& control, int n, float (*delays)[taps][chunkTapsMax], vec::LaneWidth width)
{
#if defined(__x86_64__)
    if (width == vec::LaneWidth::sixteen)
        return tapDelaysAvx512(control, n, delays);
    if (width == vec::LaneWidth::eight)
        return tapDelaysAvx2(control, n, delays);
#endif
    tapDelaysOf<vec::Lanes>(control, n, delays, width);
}
} // namespace soldra::ensemble
