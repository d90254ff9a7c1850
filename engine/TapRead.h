#pragma once
// The line's interpolated tap, written once over a lane type (Lanes, Eight, Sixteen): each
// lane reads `delay` samples behind its write position, as BbdRing::readTap does for one
// delay, by the same arithmetic lane by lane. A delay of 1 reads the sample just written.

#include "LaneDispatch.h"
#include "VectorMath.h"

#include <cstddef>
#include <utility>

namespace soldra::tapRead
{
using vec::IntsOf;
// Where the taps read: the two ring positions of each lane and the fraction between them.
template <typename V>
struct Positions
{
    IntsOf<V> i0, i1;
    V f;
};

template <typename V>
SOLDRA_INLINE inline V splat(float x)
{
    return V {} + x;
}

template <typename V>
SOLDRA_INLINE inline Positions<V> positions(int size, IntsOf<V> atWrite, V delay)
{
    using I = IntsOf<V>;
    const V ones = splat<V>(1.0f), tops = splat<V>((float) (size - 2));
    const V d = vec::select(delay < ones, ones, vec::select(tops < delay, tops, delay));
    V rp = __builtin_convertvector(atWrite, V) - d;
    rp = vec::select(rp < 0.0f, rp + (float) size, rp);
    // rp is in [0, size] and never negative: truncation is its floor, one subtraction its wrap.
    const I whole = __builtin_convertvector(rp, I);
    const I i0 = vec::selectInts(whole >= size, whole - size, whole);
    const I next = i0 + 1;
    const I i1 = vec::selectInts(next >= size, next - size, next);
    return { i0, i1, rp - __builtin_convertvector(whole, V) };
}

// The ring's values at both positions of every lane, one by one.
template <typename V, size_t... k>
SOLDRA_INLINE inline V gathered(const float* ring, IntsOf<V> at, std::index_sequence<k...>)
{
    return V { ring[at[k]]... };
}

template <typename V>
SOLDRA_INLINE inline void fetch(const float* ring, int, const Positions<V>& at, V& b0, V& b1)
{
    b0 = gathered<V>(ring, at.i0, std::make_index_sequence<vec::lanesIn<V>>());
    b1 = gathered<V>(ring, at.i1, std::make_index_sequence<vec::lanesIn<V>>());
}

// The same where the lanes' positions lie close together, as a tap's do over successive
// samples: a window of the ring read whole and permuted where they all lie within it.
template <typename V>
SOLDRA_INLINE inline void fetchNear(const float* ring, int size, const Positions<V>& at, V& b0, V& b1)
{
    fetch(ring, size, at, b0, b1);
}

#if SOLDRA_X86_TARGETS
// With AVX2 and AVX-512, gathers.
SOLDRA_TARGET_EIGHT inline void fetch(const float* ring, int, const Positions<vec::Eight>& at, vec::Eight& b0,
                                      vec::Eight& b1)
{
    b0 = (vec::Eight) _mm256_i32gather_ps(ring, (__m256i) at.i0, 4);
    b1 = (vec::Eight) _mm256_i32gather_ps(ring, (__m256i) at.i1, 4);
}

SOLDRA_TARGET_SIXTEEN inline void fetch(const float* ring, int, const Positions<vec::Sixteen>& at, vec::Sixteen& b0,
                                        vec::Sixteen& b1)
{
    b0 = (vec::Sixteen) _mm512_i32gather_ps((__m512i) at.i0, ring, 4);
    b1 = (vec::Sixteen) _mm512_i32gather_ps((__m512i) at.i1, ring, 4);
}

// Eight positions and their neighbours within 16 values: two loads and four permutes.
SOLDRA_TARGET_EIGHT inline void fetchNear(const float* ring, int size, const Positions<vec::Eight>& at, vec::Eight& b0,
                                          vec::Eight& b1)
{
    const __m256i i0 = (__m256i) at.i0;
    const int base = _mm_cvtsi128_si32(_mm256_castsi256_si128(i0)) - 4;
    const __m256i at0 = _mm256_sub_epi32(i0, _mm256_set1_epi32(base));
    const __m256i inWindow = _mm256_cmpeq_epi32(_mm256_min_epu32(at0, _mm256_set1_epi32(14)), at0);
    if (base >= 0 && base + 16 <= size && _mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) == 0xff)
    {
        const __m256 low = _mm256_loadu_ps(ring + base), high = _mm256_loadu_ps(ring + base + 8);
        const __m256i at1 = _mm256_add_epi32(at0, _mm256_set1_epi32(1));
        const __m256i seven = _mm256_set1_epi32(7);
        b0 = (vec::Eight) _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, at0), _mm256_permutevar8x32_ps(high, at0),
                                           _mm256_castsi256_ps(_mm256_cmpgt_epi32(at0, seven)));
        b1 = (vec::Eight) _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, at1), _mm256_permutevar8x32_ps(high, at1),
                                           _mm256_castsi256_ps(_mm256_cmpgt_epi32(at1, seven)));
    }
    else
        fetch(ring, size, at, b0, b1);
}

// Sixteen positions and their neighbours within 32 values: two loads and two permutes.
SOLDRA_TARGET_SIXTEEN inline void fetchNear(const float* ring, int size, const Positions<vec::Sixteen>& at,
                                            vec::Sixteen& b0, vec::Sixteen& b1)
{
    const __m512i i0 = (__m512i) at.i0;
    const int base = _mm_cvtsi128_si32(_mm512_castsi512_si128(i0)) - 8;
    const __m512i at0 = _mm512_sub_epi32(i0, _mm512_set1_epi32(base));
    if (base >= 0 && base + 32 <= size && _mm512_cmple_epu32_mask(at0, _mm512_set1_epi32(30)) == (__mmask16) 0xffff)
    {
        const __m512 low = _mm512_loadu_ps(ring + base), high = _mm512_loadu_ps(ring + base + 16);
        b0 = (vec::Sixteen) _mm512_permutex2var_ps(low, at0, high);
        b1 = (vec::Sixteen) _mm512_permutex2var_ps(low, _mm512_add_epi32(at0, _mm512_set1_epi32(1)), high);
    }
    else
        fetch(ring, size, at, b0, b1);
}
#endif

// The taps: each lane `delay` behind its write position `atWrite`. Near: the lanes' positions
// lie close together (fetchNear).
template <bool near = false, typename V>
SOLDRA_INLINE inline V taps(const float* ring, int size, IntsOf<V> atWrite, V delay)
{
    const Positions<V> at = positions(size, atWrite, delay);
    V b0, b1;
    if constexpr (near)
        fetchNear(ring, size, at, b0, b1);
    else
        fetch(ring, size, at, b0, b1);
    return b0 + (b1 - b0) * at.f;
}
} // namespace soldra::tapRead
