#pragma once
// What this processor's vector units offer the engine, asked once when the engine is
// prepared: the audio path then only reads the lane width chosen from it.

#include "LaneDispatch.h"

#include <optional>

namespace soldra
{
struct CpuFeatures
{
    bool avx2 = false;   // eight lanes (x86-64)
    bool avx512 = false; // sixteen lanes: AVX-512 F with VL (its encoding of the narrower vectors)

    static CpuFeatures detect();

    // Whether the engine's kernels can run this wide here. Their portable forms run at any
    // width; their x86 forms need the instructions of theirs.
    bool runs(vec::LaneWidth width) const;

    // The widest on x86-64; elsewhere, and in the portable build, four.
    vec::LaneWidth automatic() const;

    // The width asked for (none: automatic()), narrowed until it runs here.
    vec::LaneWidth lanesUpTo(std::optional<vec::LaneWidth> asked) const;
};
} // namespace soldra
