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
    alignas(32) float lanes[2 * pendingLimit] = {};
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
    // The engine's tanh has the same bits at every lane width: eight lanes hold every value.
    vec::tanhRationalWide(lanes, lanes, 2 * pendingLimit, width);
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

// The six taps averaged: four lanes at a time in two reads; from eight lanes on, all six in
// one read.
template <typename V>
struct EnsembleTap
{
    static SOLDRA_INLINE float run(const float* buffer, int size, int atWrite, const vec::Lanes delays[2])
    {
        alignas(32) float taps[8];
        if constexpr (vec::lanesIn<V> == 4)
            for (int half = 0; half < 2; ++half)
                vec::store(taps + 4 * half, tapRead::taps(buffer, size, vec::LaneInts {} + atWrite, delays[half]));
        else
        {
            const vec::Eight delay = __builtin_shufflevector(delays[0], delays[1], 0, 1, 2, 3, 4, 5, 6, 7);
            vec::store(taps, tapRead::taps(buffer, size, vec::EightInts {} + atWrite, delay));
        }
        return averageOfSix(taps);
    }
};
} // namespace

float BbdRing::ensembleTap(int atWrite, const vec::Lanes delays[2], vec::LaneWidth width) const
{
    return vec::dispatch<EnsembleTap>(width, buffer.data(), size(), atWrite, delays);
}

} // namespace soldra
