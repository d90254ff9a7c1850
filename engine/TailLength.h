#pragma once
// How long the effect keeps sounding after its input falls silent.

#include "Parameters.h"

namespace soldra
{
// The level below which the tail counts as over (-60 dB).
inline constexpr float tailFloor = 1.0e-3f;

// Seconds until the output stays below tailFloor once the input is silent, for these
// values (in the parameters' own units), whatever the modulation, tempo and input did
// before; infinity where the feedback loop can sustain itself. Cheap and pure: any
// thread may ask at any time.
double tailSeconds(const BlockValues& values);
} // namespace soldra
