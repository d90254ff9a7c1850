#pragma once
// Every filter of the engine is a one-pole low-pass, s += (input - s) x coefficient, with
// the coefficient of a corner at `cutoffOverRate` = cutoff / sample rate.

#include <cmath>

namespace soldra
{
inline constexpr float twoPi = 6.28318530718f;

inline float onePoleCoefficient(float cutoffOverRate) { return 1.0f - std::exp(-twoPi * cutoffOverRate); }
} // namespace soldra
