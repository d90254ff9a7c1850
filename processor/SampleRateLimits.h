#pragma once
// The sample rates EMRA runs at. Below 8 kHz the line's clock and filters leave the audio
// band (NaN output under about 20 Hz); far above 768 kHz the delay rings would take
// gigabytes. Every way in (the LV2 and VST3 entry points, the offline host) refuses a rate
// outside this range with a clear error instead of running.

namespace emra
{
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 768000.0;

inline constexpr bool isSupportedSampleRate(double rate)
{
    return rate >= minSampleRate && rate <= maxSampleRate; // false for NaN too
}
} // namespace emra
