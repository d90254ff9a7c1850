#pragma once
// The input stage in front of the line, both channels: the input level, an envelope
// that above 0.65 crossfades toward a darker, saturated copy.

#include "VectorMath.h"

namespace soldra
{
class InputStage
{
public:
    static constexpr int maxSamples = 64; // the most samples one call takes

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
    float envelopes[2] = { 0.0f, 0.0f };
    float lowpasses[2] = { 0.0f, 0.0f };
    float sampleRate = 48000.0f;
};

} // namespace soldra
