#pragma once
// The input stage in front of the line, both channels: the input level, an envelope
// that above 0.65 crossfades toward a darker, saturated copy.

#include "Chunk.h"
#include "VectorMath.h"

namespace soldra
{
class InputStage
{
public:
    static constexpr int maxSamples = chunkSize; // the most samples one call takes

    void prepare(float newSampleRate)
    {
        *this = InputStage();
        sampleRate = newSampleRate;
    }

    // n <= maxSamples samples of both channels at the given input levels.
    void process(const float* const in[2], const float* level, int n, float* const out[2], vec::LaneWidth width);

    float envelope(int channel) const { return envelopes[channel]; }
    float lowpass(int channel) const { return lowpasses[channel]; } // the darker copy's filter

private:
    // Samples per stretch: both channels of a stretch fill one pass of the widest exp and
    // tanh, so every value goes through the vector form it would go through in one call.
    static constexpr int stretch = vec::widestPass / 2;
    struct Rows;
    static vec::Lanes depth(int i, const Rows& rows);
    void corners(int i, Rows& rows) const;
    static bool quietStretch(int at, const Rows& rows);
    bool loudCorners(int at, Rows& rows, vec::LaneWidth width) const;
    static void saturate(int at, int n, Rows& rows, float* const out[2], vec::LaneWidth width);
    void prepareQuietCorner(vec::LaneWidth width);

    float envelopes[2] = { 0.0f, 0.0f };
    float lowpasses[2] = { 0.0f, 0.0f };
    float sampleRate = 48000.0f;
    // The exp of a quiet stretch's corner, at the lane width it was worked out for.
    float quietExp = 0.0f;
    vec::LaneWidth quietWidth = vec::LaneWidth::four;
    bool quietReady = false;
};

} // namespace soldra
