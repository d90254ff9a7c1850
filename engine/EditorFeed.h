#pragma once
// What the audio thread publishes for the editor: two lock-free scope rings and a
// handful of atomics. One writer (the audio thread), any number of readers on the
// message thread, no locks and no allocation.

#include "VectorMath.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace soldra
{
// 256 min/max columns, each packed into one word: bits 0..15 the minimum, bits 16..31
// the maximum, as signed 16-bit values of full scale 32767.
struct ScopeRing
{
    static constexpr int size = 256;

    std::array<std::atomic<uint32_t>, size> slots {};
    std::atomic<int> writeIndex { 0 }; // columns written so far; wraps as a 32-bit int
    int decimation = 1;                // input samples per column
    int count = 0;
    float runMin = 1.0f;
    float runMax = -1.0f;

    // Audio thread, from prepareToPlay: clear the ring for a new column period.
    void reset(int samplesPerColumn)
    {
        count = 0;
        runMin = 1.0f;
        runMax = -1.0f;
        decimation = samplesPerColumn < 1 ? 1 : samplesPerColumn;
        for (auto& s : slots)
            s.store(0, std::memory_order_relaxed);
        writeIndex.store(0, std::memory_order_release);
    }

    // Audio thread: the next n values, one column per decimation values.
    void push(const float* values, int n)
    {
        while (n > 0)
        {
            const int take = n < decimation - count ? n : decimation - count;
            fold(values, take);
            values += take;
            n -= take;
            count += take;
            if (count == decimation)
                publish();
        }
    }

    void push(float v) { push(&v, 1); }

    static int16_t encode(float x)
    {
        if (x < -1.0f)
            return -32767;
        if (x > 1.0f)
            return 32767;
        return (int16_t) (int) (x * 32767.0f);
    }

    static float decode(uint16_t bits) { return (float) (int16_t) bits / 32767.0f; }

    struct Column
    {
        float minimum, maximum;
    };

    // Message thread: the 256 columns, oldest first.
    template <typename Visit>
    void read(Visit&& visit) const
    {
        const uint32_t start = (uint32_t) writeIndex.load(std::memory_order_acquire);
        for (uint32_t k = 0; k < (uint32_t) size; ++k)
        {
            const uint32_t word = slots[(size_t) ((start + k) % size)].load(std::memory_order_relaxed);
            visit((int) k, Column { decode((uint16_t) (word & 0xffffu)), decode((uint16_t) (word >> 16)) });
        }
    }

private:
    // n values into the column's minimum and maximum, four at a time where they can. The
    // minimum and maximum do not hang on the order the values come in, save for which of
    // two values that compare equal is kept (0 and -0, or 0 and a flushed denormal), and
    // those encode alike.
    void fold(const float* values, int n)
    {
        using vec::Lanes;
        int i = 0;
        if (n >= 4)
        {
            Lanes low = { runMin, runMin, runMin, runMin }, high = { runMax, runMax, runMax, runMax };
            for (; i + 4 <= n; i += 4)
            {
                Lanes v;
                std::memcpy(&v, values + i, sizeof v);
                v = vec::select(vec::magnitude(v) <= 3.402823466e38f, v, Lanes {}); // std::isfinite
                low = vec::select(v < low, v, low);
                high = vec::select(v > high, v, high);
            }
            for (int k = 0; k < 4; ++k)
                foldOne(low[k], high[k]);
        }
        for (; i < n; ++i)
        {
            const float v = std::isfinite(values[i]) ? values[i] : 0.0f;
            foldOne(v, v);
        }
    }

    void foldOne(float low, float high)
    {
        runMin = low < runMin ? low : runMin; // both finite: fmin and fmax without the calls
        runMax = high > runMax ? high : runMax;
    }

    // The finished column to the ring, and a new one started.
    void publish()
    {
        const int index = writeIndex.load(std::memory_order_relaxed);
        const uint32_t word = (uint32_t) (uint16_t) encode(runMin) | ((uint32_t) (uint16_t) encode(runMax) << 16);
        slots[(size_t) ((uint32_t) index % size)].store(word, std::memory_order_relaxed);
        writeIndex.store((int) ((uint32_t) index + 1u), std::memory_order_release);
        count = 0;
        runMin = 1.0f;
        runMax = -1.0f;
    }
};

struct EditorFeed
{
    ScopeRing audioScope;             // output channel 0, about 48 ms across the ring
    ScopeRing modScope;               // channel 0's modulation value, about 2 s
    std::atomic<float> glow { 0.0f }; // valve glow, 0..1
    std::atomic<float> modValue { 0.0f };
    std::array<std::atomic<float>, 4> meters {}; // decaying peaks: input, CV, out 0, out 1
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> correlation { 0.0f };
    std::atomic<float> sideAmount { 0.0f };
    std::atomic<bool> cvConnected { false };
    std::atomic<float> delayMs { 0.0f };
};

} // namespace soldra
