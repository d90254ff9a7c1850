#pragma once
// Denormals flushed to zero for one block, as juce::ScopedNoDenormals does, but on x86 the
// control register is written only where the host has not set both flags already (most
// hosts have): each write costs about as much as the rest of a one-sample block's set-up.

#if defined(__SSE__)
#include <xmmintrin.h>

namespace emra
{
class FlushDenormals
{
public:
    FlushDenormals() noexcept : saved(_mm_getcsr())
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved | flushBits);
    }

    ~FlushDenormals()
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved);
    }

    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    static constexpr unsigned flushBits = 0x8040; // flush to zero (bit 15), denormals are zero (bit 6)
    const unsigned saved;
};
} // namespace emra
#else
#include <juce_audio_basics/juce_audio_basics.h>

namespace emra
{
using FlushDenormals = juce::ScopedNoDenormals;
} // namespace emra
#endif
