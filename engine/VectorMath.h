#pragma once
// The system maths library's single-precision functions, several lanes at a time: glibc's
// libmvec forms of tanhf, atanf, expf and sinf, four lanes on the x86-64 baseline (SSE2)
// and on aarch64 (Advanced SIMD, where glibc is 2.40 or newer: its aarch64 libmvec gained
// sinf and expf in 2.38, atanf in 2.39, tanhf in 2.40).
// They may round differently from the scalar functions in the last bits (a few ulps), so
// a value that two code paths must agree on bit for bit goes through the same form.
// glibc's math.h declares them only under -ffast-math, which would remove the NaN guards,
// so they are declared here. Other targets, and the portable build, run the scalar
// functions lane by lane.
// Every call works on a multiple of four floats; the `wide` forms run at the lane width the
// engine chose (CpuFeatures, asked at prepare time): libmvec's sixteen-lane forms with
// AVX-512 on a multiple of sixteen, its eight-lane forms with AVX2 on a multiple of eight.

#include "LaneDispatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if SOLDRA_X86_TARGETS
extern "C"
{
    __m128 _ZGVbN4v_tanhf(__m128);
    __m128 _ZGVbN4v_atanf(__m128);
    __m128 _ZGVbN4v_expf(__m128);
    __m128 _ZGVbN4v_sinf(__m128);
    // The eight- and sixteen-lane forms pass __m256 / __m512 in AVX registers: declared
    // for AVX2 / AVX-512 code only, so gcc and clang agree on the calling convention (only
    // functions built for that instruction set call them).
    __attribute__((target("avx2"))) __m256 _ZGVdN8v_tanhf(__m256);
    __attribute__((target("avx2"))) __m256 _ZGVdN8v_atanf(__m256);
    __attribute__((target("avx2"))) __m256 _ZGVdN8v_expf(__m256);
    __attribute__((target("avx2"))) __m256 _ZGVdN8v_sinf(__m256);
    __attribute__((target("avx512f"))) __m512 _ZGVeN16v_tanhf(__m512);
    __attribute__((target("avx512f"))) __m512 _ZGVeN16v_atanf(__m512);
    __attribute__((target("avx512f"))) __m512 _ZGVeN16v_expf(__m512);
    __attribute__((target("avx512f"))) __m512 _ZGVeN16v_sinf(__m512);
}
#elif defined(__aarch64__) && ! defined(SOLDRA_PORTABLE) && defined(__GLIBC__) && __GLIBC_PREREQ(2, 40)
#include <arm_neon.h>
#define SOLDRA_NEON_LIBMVEC 1

extern "C"
{
    // libmvec's Advanced SIMD forms keep more registers than a plain call does (the vector
    // procedure call standard); declared so, the caller need not save them.
    __attribute__((aarch64_vector_pcs)) float32x4_t _ZGVnN4v_tanhf(float32x4_t);
    __attribute__((aarch64_vector_pcs)) float32x4_t _ZGVnN4v_atanf(float32x4_t);
    __attribute__((aarch64_vector_pcs)) float32x4_t _ZGVnN4v_expf(float32x4_t);
    __attribute__((aarch64_vector_pcs)) float32x4_t _ZGVnN4v_sinf(float32x4_t);
}

namespace soldra::vec
{
// These Advanced SIMD forms of the odd functions give +0 for -0; the scalar ones keep the
// argument's zero, and so do these.
inline float32x4_t oddAtZero(float32x4_t x, float32x4_t y) { return vbslq_f32(vceqzq_f32(x), x, y); }
inline float32x4_t tanhNeon(float32x4_t x) { return oddAtZero(x, _ZGVnN4v_tanhf(x)); }
inline float32x4_t atanNeon(float32x4_t x) { return oddAtZero(x, _ZGVnN4v_atanf(x)); }
inline float32x4_t sinNeon(float32x4_t x) { return oddAtZero(x, _ZGVnN4v_sinf(x)); }
} // namespace soldra::vec
#endif

namespace soldra::vec
{
// Each of these works on the lanes of any width (Lanes, Eight, Sixteen).
template <typename V>
SOLDRA_INLINE inline V magnitude(V x)
{
    return (V) ((IntsOf<V>) x & 0x7fffffff);
}

// Lane by lane: a where the mask lane is all ones, b where it is zero.
template <typename V>
SOLDRA_INLINE inline V select(IntsOf<V> mask, V a, V b)
{
    return (V) (((IntsOf<V>) a & mask) | ((IntsOf<V>) b & ~mask));
}

template <typename I>
SOLDRA_INLINE inline I selectInts(I mask, I a, I b)
{
    return (a & mask) | (b & ~mask);
}

// x - floor(x) lane by lane, bit for bit as the scalar expression with std::floor: the
// truncated value, one lower where that lies above x, the sign of x kept for -0, and x
// itself from 2^23 up (it is whole there).
template <typename V>
SOLDRA_INLINE inline V frac(V x)
{
    using I = IntsOf<V>;
    V t = __builtin_convertvector(__builtin_convertvector(x, I), V);
    t = select(t > x, t - 1.0f, t);
    t = (V) ((I) t | ((I) x & (-0x7fffffff - 1)));
    return x - select(magnitude(x) < 8388608.0f, t, x);
}

// Every lane of the mask is all ones.
inline bool allSet(LaneInts mask)
{
#if SOLDRA_X86_TARGETS
    return _mm_movemask_ps((__m128) mask) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) == -1;
#endif
}

// Lanes 0 and 1 of the mask are all ones (the two channels of a pair).
inline bool pairSet(LaneInts mask)
{
#if SOLDRA_X86_TARGETS
    return (_mm_movemask_ps((__m128) mask) & 3) == 3;
#else
    return (mask[0] & mask[1]) == -1;
#endif
}

// The two channels' values p[0] and p[1] in lanes 0 and 1, lanes 2 and 3 zero (on x86-64
// one 8-byte load).
inline Lanes pair(const float* p)
{
#if SOLDRA_X86_TARGETS
    return (Lanes) _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
#else
    return Lanes { p[0], p[1], 0.0f, 0.0f };
#endif
}
// 1 <= count <= 4 floats from p and zeros after them, and back. A short count moves its
// floats one by one: a loop would become a call to memcpy, and a vector written a lane at a
// time in memory and read back whole would wait for the writes.
SOLDRA_INLINE inline Lanes loadUpToFour(const float* p, int count)
{
    Lanes x = {};
    if (count == 4)
        std::memcpy(&x, p, sizeof x);
    else
    {
        x[0] = p[0];
        if (count > 1)
            x[1] = p[1];
        if (count > 2)
            x[2] = p[2];
    }
    return x;
}

SOLDRA_INLINE inline void storeUpToFour(float* p, Lanes x, int count)
{
    if (count == 4)
        std::memcpy(p, &x, sizeof x);
    else
    {
        p[0] = x[0];
        if (count > 1)
            p[1] = x[1];
        if (count > 2)
            p[2] = x[2];
    }
}

inline Lanes pair(float left, float right)
{
#if SOLDRA_X86_TARGETS
    return (Lanes) _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right));
#else
    return Lanes { left, right, 0.0f, 0.0f };
#endif
}

// std::clamp(x, low, high) lane by lane, for low < high: x held within the bounds, a NaN
// passed through (minps and maxps return their second operand unless the comparison
// holds, as std::min and std::max return their first).
inline Lanes clamp(Lanes x, float low, float high)
{
    const Lanes lows = { low, low, low, low }, highs = { high, high, high, high };
#if SOLDRA_X86_TARGETS
    return (Lanes) _mm_max_ps((__m128) lows, _mm_min_ps((__m128) highs, (__m128) x));
#else
    return select(x < lows, lows, select(highs < x, highs, x));
#endif
}

// The maths run through a vector library (libmvec) rather than the scalar functions lane by
// lane.
#if SOLDRA_X86_TARGETS || defined(SOLDRA_NEON_LIBMVEC)
constexpr bool vectorLibrary = true;
#else
constexpr bool vectorLibrary = false;
#endif

// Each function on the values of one vector of each width (four, eight, sixteen): libmvec's
// form of that width where the build has one, else the scalar function lane by lane. The
// wider forms are built for their instruction sets and take their values by address, so
// only code built for the same set inlines them.
#if SOLDRA_X86_TARGETS
#define SOLDRA_MATHS(name, four, eight, sixteen, scalar)                                   \
    struct name                                                                            \
    {                                                                                      \
        static SOLDRA_INLINE void fourLanes(const float* in, float* out)                   \
        {                                                                                  \
            _mm_storeu_ps(out, four(_mm_loadu_ps(in)));                                    \
        }                                                                                  \
        SOLDRA_TARGET_EIGHT static inline void eightLanes(const float* in, float* out)     \
        {                                                                                  \
            _mm256_storeu_ps(out, eight(_mm256_loadu_ps(in)));                             \
        }                                                                                  \
        SOLDRA_TARGET_SIXTEEN static inline void sixteenLanes(const float* in, float* out) \
        {                                                                                  \
            _mm512_storeu_ps(out, sixteen(_mm512_loadu_ps(in)));                           \
        }                                                                                  \
    };
#else
template <int lanes, float (*scalar)(float)>
SOLDRA_INLINE inline void laneByLane(const float* in, float* out)
{
    for (int k = 0; k < lanes; ++k)
        out[k] = scalar(in[k]);
}
#if defined(SOLDRA_NEON_LIBMVEC)
#define SOLDRA_FOUR_LANES(four, scalar) vst1q_f32(out, four(vld1q_f32(in)))
#else
#define SOLDRA_FOUR_LANES(four, scalar) laneByLane<4, scalar>(in, out)
#endif
#define SOLDRA_MATHS(name, four, eight, sixteen, scalar)                                                         \
    struct name                                                                                                  \
    {                                                                                                            \
        static SOLDRA_INLINE void fourLanes(const float* in, float* out) { SOLDRA_FOUR_LANES(four, scalar); }    \
        static SOLDRA_INLINE void eightLanes(const float* in, float* out) { laneByLane<8, scalar>(in, out); }    \
        static SOLDRA_INLINE void sixteenLanes(const float* in, float* out) { laneByLane<16, scalar>(in, out); } \
    };
#endif

inline float tanhScalar(float x) { return std::tanh(x); }
inline float atanScalar(float x) { return std::atan(x); }
inline float expScalar(float x) { return std::exp(x); }
inline float sinScalar(float x) { return std::sin(x); }

namespace maths
{
#if defined(SOLDRA_NEON_LIBMVEC)
SOLDRA_MATHS(Tanh, tanhNeon, _, _, tanhScalar)
SOLDRA_MATHS(Atan, atanNeon, _, _, atanScalar)
SOLDRA_MATHS(Exp, _ZGVnN4v_expf, _, _, expScalar)
SOLDRA_MATHS(Sin, sinNeon, _, _, sinScalar)
#else
SOLDRA_MATHS(Tanh, _ZGVbN4v_tanhf, _ZGVdN8v_tanhf, _ZGVeN16v_tanhf, tanhScalar)
SOLDRA_MATHS(Atan, _ZGVbN4v_atanf, _ZGVdN8v_atanf, _ZGVeN16v_atanf, atanScalar)
SOLDRA_MATHS(Exp, _ZGVbN4v_expf, _ZGVdN8v_expf, _ZGVeN16v_expf, expScalar)
SOLDRA_MATHS(Sin, _ZGVbN4v_sinf, _ZGVdN8v_sinf, _ZGVeN16v_sinf, sinScalar)
#endif
} // namespace maths
#undef SOLDRA_MATHS
#undef SOLDRA_FOUR_LANES

template <typename V>
SOLDRA_INLINE inline V load(const float* p)
{
    V x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
}

template <typename V>
SOLDRA_INLINE inline void store(float* p, V x)
{
    __builtin_memcpy(p, &x, sizeof x);
}

// The engine's tanh as a rational function (the valves take most of it, the line's input
// and the input stage's saturation the rest): a few multiplies, adds and one division, with none of a library call's set-up, so several
// of them overlap; the same bits at every lane width and on every target. x P(x^2) / Q(x^2)
// fitted to tanh over [-9.1, 9.1] (P of degree 5, Q of degree 4, relative error 2e-8 as
// fitted); in single precision within 6 ulps of the scalar tanhf and 4e-7 absolute (checked
// over every float). Beyond +-9.1 the argument is held there, where the result has
// rounded to 1 (this form is within 3 ulps of it, either side). Odd, so -0 stays -0; a NaN
// passes through.
template <typename V>
SOLDRA_INLINE inline V tanhRational(V x)
{
    const V bound = V {} + 9.1f;
    V held = select(x > bound, bound, x);
    held = select(held < -bound, -bound, held);
    const V s = held * held, s2 = s * s;
    // Both polynomials by pairs of terms (Estrin's scheme): fewer steps wait on each other.
    const V p01 = s * 0.13677990436553955f + 1.0f;
    const V p23 = s * 2.795653199427761e-05f + 0.0038658876437693834f;
    const V p45 = s * -1.2101874190262318e-11f + 3.0455904465043204e-08f;
    const V p = (p45 * s2 + p23) * s2 + p01;
    const V q01 = s * 0.47011324763298035f + 1.0f;
    const V q23 = s * 0.0003934268606826663f + 0.027236981317400932f;
    const V q = (s2 * 1.2837190297432244e-06f + q23) * s2 + q01;
    return held * p / q;
}

namespace maths
{
// A function written once over the lane type, in the form the passes take (a template, so
// each width's form is built only where that width's instruction set is).
template <typename Function>
struct Inlined
{
    static SOLDRA_INLINE void fourLanes(const float* in, float* out) { store(out, Function::of(load<Lanes>(in))); }
    static SOLDRA_INLINE void eightLanes(const float* in, float* out) { store(out, Function::of(load<Eight>(in))); }
    static SOLDRA_INLINE void sixteenLanes(const float* in, float* out) { store(out, Function::of(load<Sixteen>(in))); }
};
struct TanhRationalOf
{
    template <typename V>
    static SOLDRA_INLINE V of(V x)
    {
        return tanhRational(x);
    }
};
using TanhRational = Inlined<TanhRationalOf>;
} // namespace maths

// n values (a multiple of four) through Function, as wide as V where n allows: sixteen
// lanes on a multiple of sixteen, eight on a multiple of eight, else four.
template <typename Function>
struct Pass
{
    template <int lanes>
    static SOLDRA_INLINE void each(const float* in, float* out, int n)
    {
        for (int i = 0; i < n; i += lanes)
            if constexpr (lanes == 16)
                Function::sixteenLanes(in + i, out + i);
            else if constexpr (lanes == 8)
                Function::eightLanes(in + i, out + i);
            else
                Function::fourLanes(in + i, out + i);
    }

    template <typename V>
    struct Kernel
    {
        static SOLDRA_INLINE void run(const float* in, float* out, int n)
        {
            if constexpr (lanesIn<V> == 16)
                if (n % 16 == 0)
                    return each<16>(in, out, n);
            if constexpr (lanesIn<V> >= 8)
                if (n % 8 == 0)
                    return each<8>(in, out, n);
            each<4>(in, out, n);
        }
    };
};

// Four lanes at a time.
inline void tanh(const float* in, float* out, int n) { Pass<maths::Tanh>::each<4>(in, out, n); }
inline void atan(const float* in, float* out, int n) { Pass<maths::Atan>::each<4>(in, out, n); }
inline void exp(const float* in, float* out, int n) { Pass<maths::Exp>::each<4>(in, out, n); }
inline void sin(const float* in, float* out, int n) { Pass<maths::Sin>::each<4>(in, out, n); }

// At the given lane width.
inline void tanhWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::Tanh>::Kernel>(width, in, out, n);
}
// tanhRational over n values at the given lane width (VectorMath.cpp; the valves run its
// pass inline): the line's ring values and the input stage's saturated copy.
void tanhRationalWide(const float* in, float* out, int n, LaneWidth width);
inline void atanWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::Atan>::Kernel>(width, in, out, n);
}
inline void expWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::Exp>::Kernel>(width, in, out, n);
}
inline void sinWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::Sin>::Kernel>(width, in, out, n);
}

// n rounded up to whole passes of the widest form: a wide call on that many values puts
// every value through the one form of its lane width, however many of them are needed.
constexpr int widestPass = 16;
constexpr int wholePasses(int n) { return (n + widestPass - 1) / widestPass * widestPass; }
// n rounded up to whole passes of the widest form at `width` alone: the same forms for
// every value as wholePasses(n), with no pass that only pads.
constexpr int wholePasses(int n, LaneWidth width) { return (n + (int) width - 1) / (int) width * (int) width; }

} // namespace soldra::vec
