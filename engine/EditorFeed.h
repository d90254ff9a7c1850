#pragma once
// What the audio thread publishes for the editor: two lock-free scope rings and a
// handful of atomics. One writer (the audio thread), any number of readers on the
// message thread, no locks and no allocation.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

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

    // Audio thread, once per sample.
    void push(float v)
    {
        if (! std::isfinite(v))
            v = 0.0f;
        runMin = v < runMin ? v : runMin; // both finite: fmin and fmax without the calls
        runMax = v > runMax ? v : runMax;
        if (++count < decimation)
            return;
        const int index = writeIndex.load(std::memory_order_relaxed);
        const uint32_t word = (uint32_t) (uint16_t) encode(runMin) | ((uint32_t) (uint16_t) encode(runMax) << 16);
        slots[(size_t) ((uint32_t) index % size)].store(word, std::memory_order_relaxed);
        writeIndex.store((int) ((uint32_t) index + 1u), std::memory_order_release);
        count = 0;
        runMin = 1.0f;
        runMax = -1.0f;
    }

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
