#pragma once
// The engine's vector kernels are written once over a lane type and run at the lane width
// the engine chose when it was prepared (CpuFeatures): dispatch() runs the kernel's form
// for that width, built on x86-64 for the instructions the width needs (AVX2 for eight
// lanes, AVX-512 for sixteen) and plain everywhere else.

#include <cstdint>
#include <utility>

// The x86-64 forms for the wider instruction sets, beside the portable ones. The portable
// build (SOLDRA_PORTABLE) compiles the portable forms alone: no x86 target, no libmvec.
#if defined(__x86_64__) && ! defined(SOLDRA_PORTABLE)
#define SOLDRA_X86_TARGETS 1
#include <immintrin.h>
#else
#define SOLDRA_X86_TARGETS 0
#endif

// Always inlined (functions, lambdas): a kernel's helpers, so they are built for its
// instruction set and keep its vectors in registers, and steps that must move as one vector.
#define SOLDRA_INLINE __attribute__((always_inline))

namespace soldra::vec
{
// How many floats the engine's vector kernels work on at once.
enum class LaneWidth
{
    four = 4,
    eight = 8,
    sixteen = 16
};

// Four, eight and sixteen floats (or ints) with element-wise arithmetic (GCC/Clang vector
// extension): each lane computes exactly what the same scalar expression computes.
using Lanes = float __attribute__((vector_size(16)));
using LaneInts = int32_t __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));
using EightInts = int32_t __attribute__((vector_size(32)));
using Sixteen = float __attribute__((vector_size(64)));
using SixteenInts = int32_t __attribute__((vector_size(64)));

template <typename V>
struct IntsFor;
template <>
struct IntsFor<Lanes>
{
    using type = LaneInts;
};
template <>
struct IntsFor<Eight>
{
    using type = EightInts;
};
template <>
struct IntsFor<Sixteen>
{
    using type = SixteenInts;
};
template <typename V>
using IntsOf = typename IntsFor<V>::type;

template <typename V>
constexpr int lanesIn = (int) (sizeof(V) / sizeof(float));

namespace detail
{
template <template <typename> class Kernel, typename... Args>
decltype(auto) runFour(Args&&... args)
{
    return Kernel<Lanes>::run(std::forward<Args>(args)...);
}

#if SOLDRA_X86_TARGETS
#define SOLDRA_TARGET_EIGHT __attribute__((target("avx2")))
#define SOLDRA_TARGET_SIXTEEN __attribute__((target("avx512f,avx512vl")))
#else
#define SOLDRA_TARGET_EIGHT
#define SOLDRA_TARGET_SIXTEEN
#endif

template <template <typename> class Kernel, typename... Args>
SOLDRA_TARGET_EIGHT decltype(auto) runEight(Args&&... args)
{
    return Kernel<Eight>::run(std::forward<Args>(args)...);
}

template <template <typename> class Kernel, typename... Args>
SOLDRA_TARGET_SIXTEEN decltype(auto) runSixteen(Args&&... args)
{
    return Kernel<Sixteen>::run(std::forward<Args>(args)...);
}
} // namespace detail

// Kernel<V>::run(args...) with V the lanes of `width` (Lanes, Eight or Sixteen), built for
// the instructions that width needs. The width comes from CpuFeatures at prepare time, so
// it always runs here. Kernel<V>::run and everything it calls are always inlined.
template <template <typename> class Kernel, typename... Args>
SOLDRA_INLINE inline decltype(auto) dispatch(LaneWidth width, Args&&... args)
{
    if (width == LaneWidth::sixteen)
        return detail::runSixteen<Kernel>(std::forward<Args>(args)...);
    if (width == LaneWidth::eight)
        return detail::runEight<Kernel>(std::forward<Args>(args)...);
    return detail::runFour<Kernel>(std::forward<Args>(args)...);
}
} // namespace soldra::vec
