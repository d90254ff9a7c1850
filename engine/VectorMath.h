#pragma once
// The system maths library's single-precision functions, several lanes at a time: glibc's
// libmvec forms of tanhf, atanf, expf and sinf, four lanes on the x86-64 baseline (SSE2)
// and on aarch64 (Advanced SIMD, where glibc is 2.40 or newer: its aarch64 libmvec gained
// sinf and expf in 2.38, atanf in 2.39, tanhf in 2.40).
// They may round differently from the scalar functions in the last bits (a few ulps), so
// a value that two code paths must agree on bit for bit goes through the same form.
// glibc's math.h declares them only under -ffast-math, which would remove the NaN guards,
// so they are declared here. Other targets run the scalar functions lane by lane.
// Every call works on a multiple of four floats; the `wide` forms run as wide as the
// processor allows (CpuFeatures, which the engine asks at prepare time): libmvec's
// sixteen-lane forms with AVX-512 on a multiple of sixteen, its eight-lane forms with AVX2
// on a multiple of eight.

#include "LaneDispatch.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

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
#elif defined(__aarch64__) && defined(__GLIBC__) && __GLIBC_PREREQ(2, 40)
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
inline Lanes magnitude(Lanes x) { return (Lanes) ((LaneInts) x & 0x7fffffff); }

// Lane by lane: a where the mask lane is all ones, b where it is zero.
inline Lanes select(LaneInts mask, Lanes a, Lanes b)
{
    return (Lanes) (((LaneInts) a & mask) | ((LaneInts) b & ~mask));
}

// x - floor(x) lane by lane, bit for bit as the scalar expression with std::floor: the
// truncated value, one lower where that lies above x, the sign of x kept for -0, and x
// itself from 2^23 up (it is whole there).
inline Lanes frac(Lanes x)
{
    Lanes t = __builtin_convertvector(__builtin_convertvector(x, LaneInts), Lanes);
    t = select(t > x, t - 1.0f, t);
    t = (Lanes) ((LaneInts) t | ((LaneInts) x & (-0x7fffffff - 1)));
    return x - select(magnitude(x) < 8388608.0f, t, x);
}

// Every lane of the mask is all ones.
inline bool allSet(LaneInts mask)
{
#if defined(__x86_64__)
    return _mm_movemask_ps((__m128) mask) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) == -1;
#endif
}

// Lanes 0 and 1 of the mask are all ones (the two channels of a pair).
inline bool pairSet(LaneInts mask)
{
#if defined(__x86_64__)
    return (_mm_movemask_ps((__m128) mask) & 3) == 3;
#else
    return (mask[0] & mask[1]) == -1;
#endif
}

// The two channels' values p[0] and p[1] in lanes 0 and 1, lanes 2 and 3 zero (on x86-64
// one 8-byte load).
inline Lanes pair(const float* p)
{
#if defined(__x86_64__)
    return (Lanes) _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
#else
    return Lanes { p[0], p[1], 0.0f, 0.0f };
#endif
}
inline Lanes pair(float left, float right)
{
#if defined(__x86_64__)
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
#if defined(__x86_64__)
    return (Lanes) _mm_max_ps((__m128) lows, _mm_min_ps((__m128) highs, (__m128) x));
#else
    return select(x < lows, lows, select(highs < x, highs, x));
#endif
}

inline LaneInts selectInts(LaneInts mask, LaneInts a, LaneInts b) { return (a & mask) | (b & ~mask); }

// The maths run through a vector library (libmvec) rather than the scalar functions lane by
// lane.
#if defined(__x86_64__) || defined(SOLDRA_NEON_LIBMVEC)
constexpr bool vectorLibrary = true;
#else
constexpr bool vectorLibrary = false;
#endif

#if defined(__x86_64__)
#define SOLDRA_LANES(name, vector, scalar)                        \
    inline void name(const float* in, float* out, int n)          \
    {                                                             \
        for (int i = 0; i < n; i += 4)                            \
            _mm_storeu_ps(out + i, vector(_mm_loadu_ps(in + i))); \
    }
#elif defined(SOLDRA_NEON_LIBMVEC)
#define SOLDRA_LANES(name, vector, scalar)                  \
    inline void name(const float* in, float* out, int n)    \
    {                                                       \
        for (int i = 0; i < n; i += 4)                      \
            vst1q_f32(out + i, vector(vld1q_f32(in + i)));  \
    }
#else
#define SOLDRA_LANES(name, vector, scalar)               \
    inline void name(const float* in, float* out, int n) \
    {                                                    \
        for (int i = 0; i < n; ++i)                      \
            out[i] = scalar(in[i]);                      \
    }
#endif

#if defined(SOLDRA_NEON_LIBMVEC)
SOLDRA_LANES(tanh, tanhNeon, std::tanh)
SOLDRA_LANES(atan, atanNeon, std::atan)
SOLDRA_LANES(exp, _ZGVnN4v_expf, std::exp)
SOLDRA_LANES(sin, sinNeon, std::sin)
#else
SOLDRA_LANES(tanh, _ZGVbN4v_tanhf, std::tanh)
SOLDRA_LANES(atan, _ZGVbN4v_atanf, std::atan)
SOLDRA_LANES(exp, _ZGVbN4v_expf, std::exp)
SOLDRA_LANES(sin, _ZGVbN4v_sinf, std::sin)
#endif
#undef SOLDRA_LANES

#if defined(__x86_64__)
#define SOLDRA_WIDE_LANES(name, vector8, vector16, narrow)                                          \
    __attribute__((target("avx2"))) inline void name##Avx2(const float* in, float* out, int n)      \
    {                                                                                               \
        for (int i = 0; i < n; i += 8)                                                              \
            _mm256_storeu_ps(out + i, vector8(_mm256_loadu_ps(in + i)));                            \
    }                                                                                               \
    __attribute__((target("avx512f"))) inline void name##Avx512(const float* in, float* out, int n) \
    {                                                                                               \
        for (int i = 0; i < n; i += 16)                                                             \
            _mm512_storeu_ps(out + i, vector16(_mm512_loadu_ps(in + i)));                           \
    }                                                                                               \
    inline void name(const float* in, float* out, int n, LaneWidth width)                           \
    {                                                                                               \
        if (width == LaneWidth::sixteen && n % 16 == 0)                                             \
            name##Avx512(in, out, n);                                                               \
        else if (width != LaneWidth::four && n % 8 == 0)                                            \
            name##Avx2(in, out, n);                                                                 \
        else                                                                                        \
            narrow(in, out, n);                                                                     \
    }
#else
#define SOLDRA_WIDE_LANES(name, vector8, vector16, narrow) \
    inline void name(const float* in, float* out, int n, LaneWidth) { narrow(in, out, n); }
#endif

SOLDRA_WIDE_LANES(tanhWide, _ZGVdN8v_tanhf, _ZGVeN16v_tanhf, tanh)
SOLDRA_WIDE_LANES(atanWide, _ZGVdN8v_atanf, _ZGVeN16v_atanf, atan)
SOLDRA_WIDE_LANES(expWide, _ZGVdN8v_expf, _ZGVeN16v_expf, exp)
SOLDRA_WIDE_LANES(sinWide, _ZGVdN8v_sinf, _ZGVeN16v_sinf, sin)
#undef SOLDRA_WIDE_LANES

// n rounded up to whole passes of the widest form: a wide call on that many values puts
// every value through the one form of its lane width, however many of them are needed.
constexpr int widestPass = 16;
constexpr int wholePasses(int n) { return (n + widestPass - 1) / widestPass * widestPass; }

} // namespace soldra::vec
