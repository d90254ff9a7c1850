#pragma once
// The clocked sampling of the line's input, both channels side by side: anti-alias
// filters, a sample held from one clock edge to the next with clock noise, and the
// reconstruction filter. Lane c of every vector is channel c; lanes 2 and 3 are spare
// (their inputs zero, so they stay at zero).
//
// Each lane computes exactly what one channel's scalar expressions compute: a choice
// between two values is a select of the same two values, and a value only one side of a
// choice needs (the held sample at a clock edge) is worked out in every lane and dropped
// where the choice falls the other way (in a spare lane its division is 0 / 0, never
// kept).

#include "VectorMath.h"

namespace soldra
{
class LineSampling
{
public:
    // One sample of the line's input w, up to the value before its tanh, with the clock's
    // filter coefficient a and step, and the clock noise, per lane.
    vec::Lanes sample(vec::Lanes w, vec::Lanes a, vec::Lanes step, vec::Lanes noise)
    {
        using vec::select;
        const vec::Lanes level = vec::magnitude(w);
        // The noise fades out on quiet signals.
        const vec::Lanes n = select(4.0f * level < 1.0f, noise * 4.0f * level, noise);

        aa1 += (w - aa1) * a;
        aa2 += (aa1 - aa2) * a;

        // Sample the filtered input at the clock edge, interpolated within this sample. A
        // clock at or above the sample rate steps by exactly 1, and x / 1 is x to the bit.
        clockPhase += step;
        const vec::LaneInts edge = clockPhase >= 1.0f;
        clockPhase = select(edge, clockPhase - 1.0f, clockPhase);
        const vec::Lanes late = (aa2Prev - aa2) * clockPhase;
        heldSample = select(edge, aa2 + late / step, heldSample);
        aa2Prev = aa2;

        reconstruct += (heldSample - reconstruct) * a;

        return reconstruct + (clockPhase - 0.5f) * n; // saturated by tanh on the way in
    }

private:
    vec::Lanes aa1 {}, aa2 {}, aa2Prev {};
    vec::Lanes clockPhase {};
    vec::Lanes heldSample {};
    vec::Lanes reconstruct {};
};

} // namespace soldra
