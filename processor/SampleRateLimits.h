#pragma once
// The sample rates EMRA runs at. Below 8 kHz the line's clock and filters leave the audio
// band (NaN output under about 20 Hz); far above 768 kHz the delay rings would take
// gigabytes. Every way in (the LV2 and VST3 entry points, the offline host) refuses a rate
// outside this range with a clear error instead of running.

// As plain macros too, for the offline host, which is written in C.
#define EMRA_MIN_SAMPLE_RATE 8000.0
#define EMRA_MAX_SAMPLE_RATE 768000.0

#ifdef __cplusplus
namespace emra
{
inline constexpr double minSampleRate = EMRA_MIN_SAMPLE_RATE;
inline constexpr double maxSampleRate = EMRA_MAX_SAMPLE_RATE;

inline constexpr bool isSupportedSampleRate(double rate)
{
    return rate >= minSampleRate && rate <= maxSampleRate; // false for NaN too
}
} // namespace emra
#endif
