#include "BbdRing.h"
#include "EnsembleTaps.h"

#include <cstring>

namespace soldra
{
void BbdRing::saturatePending(BbdRing& left, BbdRing& right, vec::LaneWidth width)
{
    static_assert(pendingLimit == 4, "four values of each channel in the first eight lanes");
    // The staged pass and every block's end find nothing waiting, most of the time.
    if (left.pendingWrites == 0 && right.pendingWrites == 0)
        return;
    constexpr int lanesInPass = 16; // lanes 8..15 spare
    alignas(64) float lanes[lanesInPass] = {};
    BbdRing* const rings[2] = { &left, &right };
    for (int c = 0; c < 2; ++c)
    {
        const BbdRing& ring = *rings[c];
        const int size = ring.size();
        for (int j = 0, i = ring.writeIndex; j < ring.pendingWrites; ++j)
        {
            i = i == 0 ? size - 1 : i - 1;
            lanes[c * pendingLimit + j] = ring.buffer[(size_t) i];
        }
    }
    // Below sixteen lanes the first eight hold every value: one pass of the eight-lane form.
    vec::tanhWide(lanes, lanes, width == vec::LaneWidth::sixteen ? lanesInPass : 8, width);
    for (int c = 0; c < 2; ++c)
    {
        BbdRing& ring = *rings[c];
        const int size = ring.size();
        for (int j = 0, i = ring.writeIndex; j < ring.pendingWrites; ++j)
        {
            i = i == 0 ? size - 1 : i - 1;
            ring.buffer[(size_t) i] = lanes[c * pendingLimit + j];
        }
        ring.pendingWrites = 0;
    }
}

namespace
{
float averageOfSix(const float* taps)
{
    float sum = 0.0f;
    for (int k = 0; k < ensemble::taps; ++k)
        sum += taps[k];
    return sum / 6.0f;
}

#if defined(__x86_64__)
// readTaps' arithmetic on all eight lanes at once, the ring read by two gathers.
__attribute__((target("avx2"))) float ensembleTapAvx2(const float* buffer, int size, int writeIndex,
                                                      const vec::Lanes delays[2])
{
    const __m256 delay = _mm256_set_m128((__m128) delays[1], (__m128) delays[0]);
    const __m256 one = _mm256_set1_ps(1.0f), top = _mm256_set1_ps((float) (size - 2));
    const __m256 below = _mm256_cmp_ps(delay, one, _CMP_LT_OQ), above = _mm256_cmp_ps(top, delay, _CMP_LT_OQ);
    const __m256 d = _mm256_blendv_ps(_mm256_blendv_ps(delay, top, above), one, below);
    __m256 rp = _mm256_sub_ps(_mm256_set1_ps((float) writeIndex), d);
    const __m256 wrapped = _mm256_add_ps(rp, _mm256_set1_ps((float) size));
    rp = _mm256_blendv_ps(rp, wrapped, _mm256_cmp_ps(rp, _mm256_setzero_ps(), _CMP_LT_OQ));
    const __m256i whole = _mm256_cvttps_epi32(rp);
    const __m256i sizes = _mm256_set1_epi32(size), last = _mm256_set1_epi32(size - 1);
    const __m256i i0 = _mm256_blendv_epi8(whole, _mm256_sub_epi32(whole, sizes), _mm256_cmpgt_epi32(whole, last));
    const __m256i next = _mm256_add_epi32(i0, _mm256_set1_epi32(1));
    const __m256i i1 = _mm256_blendv_epi8(next, _mm256_sub_epi32(next, sizes), _mm256_cmpgt_epi32(next, last));
    const __m256 f = _mm256_sub_ps(rp, _mm256_cvtepi32_ps(whole));
    const __m256 b0 = _mm256_i32gather_ps(buffer, i0, 4), b1 = _mm256_i32gather_ps(buffer, i1, 4);
    alignas(32) float taps[8];
    _mm256_store_ps(taps, _mm256_add_ps(b0, _mm256_mul_ps(_mm256_sub_ps(b1, b0), f)));
    return averageOfSix(taps);
}
#endif
} // namespace

float BbdRing::ensembleTap(int atWrite, const vec::Lanes delays[2], vec::LaneWidth width) const
{
#if defined(__x86_64__)
    if (width != vec::LaneWidth::four)
        return ensembleTapAvx2(buffer.data(), size(), atWrite, delays);
#endif
    (void) width;
    const vec::Lanes lanes[2] = { readTaps(atWrite, delays[0]), readTaps(atWrite, delays[1]) };
    float taps[8];
    std::memcpy(taps, lanes, sizeof taps);
    return averageOfSix(taps);
}

} // namespace soldra
