/*
 * Detects the processor's vector extensions and turns them into a lane width: the widest that runs
 * here, or a requested one narrowed until it does.
 */
#include "CpuFeatures.h"

namespace soldra
{
CpuFeatures CpuFeatures::detect()
{
    CpuFeatures cpu;
#if SOLDRA_X86_TARGETS
    __builtin_cpu_init();
    cpu.avx2 = __builtin_cpu_supports("avx2");
    cpu.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
    return cpu;
}

bool CpuFeatures::runs(vec::LaneWidth width) const
{
#if SOLDRA_X86_TARGETS
    switch (width)
    {
        case vec::LaneWidth::four: return true;
        case vec::LaneWidth::eight: return avx2;
        case vec::LaneWidth::sixteen: return avx512;
    }
    // Reached only by a value outside the three widths, which lanesUpTo() then turns into four.
    return false;
#else
    (void) width;
    return true;
#endif
}

vec::LaneWidth CpuFeatures::automatic() const
{
#if SOLDRA_X86_TARGETS
    if (avx512)
        return vec::LaneWidth::sixteen;
    if (avx2)
        return vec::LaneWidth::eight;
#endif
    return vec::LaneWidth::four;
}

vec::LaneWidth CpuFeatures::lanesUpTo(std::optional<vec::LaneWidth> asked) const
{
    vec::LaneWidth width = asked.value_or(automatic());
    // Ends at four at the latest, since runs() accepts four in every build; with AVX2 alone,
    // sixteen fails once and settles at eight.
    while (! runs(width))
        width = width == vec::LaneWidth::sixteen ? vec::LaneWidth::eight : vec::LaneWidth::four;
    return width;
}
} // namespace soldra
