#pragma once
// The bucket-brigade line's memory, one channel's ring: the write position, the newest
// values still waiting for their tanh, and the interpolated taps that read it.
//
// A value enters before its saturation; saturatePending applies the tanh to up to
// `pendingLimit` values of both channels in one vector pass, always before a tap can
// reach them (tapClearsNewest). The staged pass stores a chunk already saturated.

#include "TapRead.h"
#include "VectorMath.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace soldra
{
// The rule both audio schedules share. A tap at a delay of d samples, read after its own
// sample's write, interpolates ring positions at least d - 2 samples behind the newest
// write (one nearer where its position rounds up), so it reads none of the newest
// `writes` values while d > writes + 2. The sample-by-sample pass saturates pending ring
// values only when a tap may reach them; a chunk of n samples may run stage by stage,
// every tap reading the ring as it stood before the chunk, when its shortest tap clears
// all n of the chunk's own writes.
constexpr float tapReach(int writes) { return (float) (writes + 2); }
inline bool tapClearsNewest(float delay, int writes) { return delay > tapReach(writes); }

class BbdRing
{
public:
    static constexpr int pendingLimit = 4;

    // Zeroes `size` values (reusing the allocation where it is large enough) and rewinds.
    void reset(size_t size)
    {
        buffer.assign(size, 0.0f);
        writeIndex = 0;
        pendingWrites = 0;
    }

    int size() const { return (int) buffer.size(); }
    const std::vector<float>& values() const { return buffer; }
    int position() const { return writeIndex; } // where the next value goes
    int pending() const { return pendingWrites; }

    // Stores one value before its tanh.
    void write(float raw)
    {
        buffer[(size_t) writeIndex] = raw;
        advance(writeIndex);
        ++pendingWrites;
    }

    // Stores n values already saturated (no value may be pending), n at most the ring's
    // size: the same stores as one value at a time, as two copies around the wrap.
    void writeSaturated(const float* values, int n)
    {
        const int beforeWrap = std::min(n, size() - writeIndex);
        std::copy(values, values + beforeWrap, buffer.begin() + writeIndex);
        std::copy(values + beforeWrap, values + n, buffer.begin());
        writeIndex += n;
        if (writeIndex >= size())
            writeIndex -= size();
    }

    // at[i] = the write position after the next i + 1 writes, for n at most the ring's
    // size: advance's positions, each wrapped once on its own so the loop vectorises.
    void positionsAfterWrites(int* at, int n) const
    {
        const int size = this->size();
        for (int i = 0; i < n; ++i)
        {
            const int p = writeIndex + 1 + i;
            at[i] = p >= size ? p - size : p;
        }
    }

    // The next write position after `index`.
    void advance(int& index) const
    {
        if (++index >= size())
            index = 0;
    }

    // Both channels' pending values through one pass of the engine's tanh (tanhRational),
    // the form the staged pass takes, so every ring value has the same bits either way.
    static void saturatePending(BbdRing& left, BbdRing& right, vec::LaneWidth width);

    // Reads `delay` samples behind the write position, after this sample's write: a delay
    // of 1 returns the sample just written.
    float readTap(float delay) const { return readTap(writeIndex, delay); }
    float readTap(int atWrite, float delay) const
    {
        const int size = this->size();
        const float d = delay < 1.0f ? 1.0f : std::min(delay, (float) (size - 2));
        float rp = (float) atWrite - d;
        if (rp < 0.0f)
            rp += (float) size;
        // rp is in [0, size] (a position a hair below 0 rounds up to size when wrapped) and
        // is never negative, so truncation is its floor and one subtraction its wrap.
        const int whole = (int) rp;
        const int i0 = whole >= size ? whole - size : whole;
        const int i1 = i0 + 1 >= size ? i0 + 1 - size : i0 + 1;
        const float f = rp - (float) whole;
        return buffer[(size_t) i0] + (buffer[(size_t) i1] - buffer[(size_t) i0]) * f;
    }

    // readTap for four delays at once, each lane the same arithmetic.
    vec::Lanes readTaps(vec::Lanes delay) const { return readTaps(writeIndex, delay); }
    vec::Lanes readTaps(int atWrite, vec::Lanes delay) const
    {
        return readTaps(vec::LaneInts { atWrite, atWrite, atWrite, atWrite }, delay);
    }
    // The same, each lane after the write at its own position (four samples in a row).
    vec::Lanes readTaps(vec::LaneInts atWrite, vec::Lanes delay) const
    {
        return tapRead::taps(buffer.data(), size(), atWrite, delay);
    }

    // The ensemble's six taps averaged, as the ring stood after the write at `atWrite`:
    // delays[0] holds taps 0..3, delays[1] taps 4 and 5 (lanes 2 and 3 spare).
    float ensembleTap(int atWrite, const vec::Lanes delays[2], vec::LaneWidth width) const;

private:
    friend struct EngineProbe; // fills rings for the tests

    std::vector<float> buffer;
    int writeIndex = 0;
    int pendingWrites = 0; // the newest values, still waiting for their tanh
};

} // namespace soldra
