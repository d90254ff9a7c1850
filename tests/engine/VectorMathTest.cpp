// The vector maths against the scalar library: every lane width the processor offers,
// on a table of arguments that includes the edges (zero and its sign, the saturation and
// overflow points, the sine's quarter turns, huge arguments, infinities, NaN). libmvec may round differently from the scalar
// functions in the last bits, never by more than a few ulps, and it must treat the edges
// exactly as they do.

#include "engine/CpuFeatures.h"
#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace soldra::test
{
namespace
{
using Form = void (*)(const float*, float*, int, vec::LaneWidth);

struct Function
{
    const char* name;
    Form wide;
    void (*narrow)(const float*, float*, int);
    float (*scalar)(float);
};

const Function functions[] = {
    { "tanh", vec::tanhWide, vec::tanh, [](float x) { return std::tanh(x); } },
    { "atan", vec::atanWide, vec::atan, [](float x) { return std::atan(x); } },
    { "exp", vec::expWide, vec::exp, [](float x) { return std::exp(x); } },
    { "sin", vec::sinWide, vec::sin, [](float x) { return std::sin(x); } },
};

// A multiple of sixteen arguments, so every form runs over all of them.
std::vector<float> arguments()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x { 0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f, -3.0f, 9.0f, -9.0f,
                           10.0f, 20.0f, -20.0f, 87.0f, 88.7f, 89.0f, -87.0f, -103.0f, -104.0f, 1e6f, -1e6f,
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::denorm_min(), inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                           // the sine's quarter turns and the top of the modulation's turn
                           1.57079637f, 3.14159274f, -3.14159274f, 4.71238899f, 6.28318548f, 6.28318453f };
    for (int i = 0; x.size() % 16 != 0 || i < 64; ++i)
        x.push_back(-12.0f + 0.37f * (float) i);
    return x;
}

// Distance in units of the last place between two finite floats of the same sign.
int64_t ulps(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = std::numeric_limits<int32_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<int32_t>::min() - ib;
    return std::llabs((int64_t) ia - (int64_t) ib);
}

void expectCloseToScalar(const Function& f, const std::vector<float>& in, const std::vector<float>& out,
                         const std::string& form)
{
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float want = f.scalar(in[i]);
        const float got = out[i];
        SCOPED_TRACE(form + " " + f.name + "(" + std::to_string(in[i]) + ")");
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got));
        else if (std::isinf(want) || want == 0.0f)
            EXPECT_EQ(got, want) << "the edge case must be exact";
        else
            EXPECT_LE(ulps(got, want), 4) << "got " << got << ", scalar " << want;
        if (want == 0.0f)
        {
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << "the sign of zero";
        }
    }
}

TEST(VectorMath, EveryLaneWidthAgreesWithTheScalarLibrary)
{
    const std::vector<float> in = arguments();
    const int n = (int) in.size();
    const CpuFeatures cpu = CpuFeatures::detect();
    for (const Function& f : functions)
    {
        std::vector<float> out((size_t) n);
        f.narrow(in.data(), out.data(), n);
        expectCloseToScalar(f, in, out, "four lanes");
        for (vec::LaneWidth width : { vec::LaneWidth::four, vec::LaneWidth::eight, vec::LaneWidth::sixteen })
        {
            if (! cpu.runs(width))
                continue; // this processor cannot run that form
            std::fill(out.begin(), out.end(), -7.0f);
            f.wide(in.data(), out.data(), n, width);
            expectCloseToScalar(f, in, out, std::to_string((int) width) + " lanes");
        }
    }
}

// A call whose length the wide form cannot cover falls back to a narrower form and still
// computes every value.
TEST(VectorMath, LengthsTheWideFormCannotCoverFallBack)
{
    const std::vector<float> all = arguments();
    for (int n : { 4, 8, 12, 20, 24 })
        for (const Function& f : functions)
        {
            const std::vector<float> in(all.begin(), all.begin() + n);
            std::vector<float> out((size_t) n, -7.0f);
            f.wide(in.data(), out.data(), n, CpuFeatures::detect().automatic());
            expectCloseToScalar(f, in, out, std::to_string(n) + " values");
        }
}

// The valves' rational tanh: every lane width gives the same bits, within 6 ulps and 4e-7
// of the scalar tanhf over the table and every 613th float up to 10 (both signs), zero
// (and its sign) exact, NaN for NaN.
TEST(VectorMath, RationalTanhHoldsOverItsWholeRange)
{
    std::vector<float> in = arguments();
    for (uint32_t bits = 0; bits < 0x41200000u; bits += 613)
    {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        in.push_back(x);
        in.push_back(-x);
    }
    in.resize(in.size() / 16 * 16);
    const int n = (int) in.size();
    std::vector<float> four((size_t) n);
    vec::tanhRationalWide(in.data(), four.data(), n, vec::LaneWidth::four);
    const CpuFeatures cpu = CpuFeatures::detect();
    for (vec::LaneWidth width : { vec::LaneWidth::eight, vec::LaneWidth::sixteen })
        if (cpu.runs(width))
        {
            std::vector<float> out((size_t) n);
            vec::tanhRationalWide(in.data(), out.data(), n, width);
            EXPECT_EQ(std::memcmp(out.data(), four.data(), four.size() * sizeof(float)), 0) << (int) width;
        }
    int64_t worst = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[(size_t) i], want = std::tanh(x), got = four[(size_t) i];
        if (std::isnan(want))
        {
            EXPECT_TRUE(std::isnan(got)) << x;
            continue;
        }
        if (want == 0.0f)
        {
            EXPECT_TRUE(got == 0.0f && std::signbit(got) == std::signbit(want)) << x << ": " << got;
        }
        ASSERT_LE(std::fabs(got - want), 4e-7f) << "tanh(" << x << "): got " << got << ", scalar " << want;
        worst = std::max(worst, ulps(got, want));
    }
    EXPECT_LE(worst, 6);
}

TEST(VectorMath, WidestLanesMatchTheProcessor)
{
    const CpuFeatures cpu = CpuFeatures::detect();
    const vec::LaneWidth widest = cpu.automatic();
#if SOLDRA_X86_TARGETS
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    EXPECT_EQ(widest == vec::LaneWidth::sixteen, avx512);
    if (! avx512)
    {
        EXPECT_EQ(widest == vec::LaneWidth::eight, (bool) __builtin_cpu_supports("avx2"));
    }
    EXPECT_EQ(cpu.runs(vec::LaneWidth::eight), (bool) __builtin_cpu_supports("avx2"));
    EXPECT_EQ(cpu.runs(vec::LaneWidth::sixteen), avx512);
#else
    // The portable forms: four lanes unless asked, and every width runs.
    EXPECT_EQ(widest, vec::LaneWidth::four);
    for (vec::LaneWidth width : { vec::LaneWidth::four, vec::LaneWidth::eight, vec::LaneWidth::sixteen })
        EXPECT_TRUE(cpu.runs(width));
#endif
    // A width asked for is held to what runs here; none asked: the automatic one.
    EXPECT_EQ(cpu.lanesUpTo(std::nullopt), widest);
    EXPECT_EQ(cpu.lanesUpTo(vec::LaneWidth::four), vec::LaneWidth::four);
    EXPECT_TRUE(cpu.runs(cpu.lanesUpTo(vec::LaneWidth::sixteen)));
}

} // namespace
} // namespace soldra::test
